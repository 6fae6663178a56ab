test_that("URLs and odd input give the expected host", {
  cases <- cases_table("
input                                            host
https://user:pw@Sub.Example.co.uk:8080/p?q=1#f     sub.example.co.uk
http://example.com                               example.com
HTTP://EXAMPLE.COM/                              example.com
//cdn.example.com/x.js                           cdn.example.com
example.com:443                                  example.com
example.com/path/to                              example.com
example.com?x=1                                  example.com
example.com#top                                  example.com
ftp://files.example.org./pub                     files.example.org
user@mail.example.net                            mail.example.net
http://[2001:db8::1]:80/                         [2001:db8::1]
[::1]                                            [::1]
2001:db8::1                                      NA
192.168.1.1                                      192.168.1.1
http://10.0.0.1:8080/                            10.0.0.1
1.2.3                                            1.2.0.3
0x7f.1                                           127.0.0.1
0X7F.1                                           127.0.0.1
WWW.1.2.3                                        NA
HTTP://0X7F.0.0.1:80/X                           127.0.0.1
Mail.Live.COM.                                   mail.live.com
XN--55QX5D.Cn:8080                               xn--55qx5d.cn
example.com:abc                                  NA
<empty>                                          NA
.                                                NA
..                                               NA
.example.com                                     NA
a..example.com                                   NA
example.com..                                    NA
a<tab>b.com                                      ab.com
example<sp>com                                    NA
xn--55qx5d.cn                                    xn--55qx5d.cn
http://a.example.com\\x                          a.example.com
a'b{c}.example.com                               a'b{c}.example.com
a^b.com                                          NA
a%41.example.com                                 aa.example.com
a%4.example.com                                  NA
https:/www.example.com/path                      www.example.com
http:\\\\news.bbc.co.uk                            news.bbc.co.uk
https:www.example.com                            www.example.com
HTTPS:\\/\\www.example.com                         www.example.com
http:///www.example.com                          www.example.com
ftp:files.example.org                            files.example.org
http://example.com:65535/                        example.com
http://example.com:0000000000080/                example.com
http://example.com:0/                            example.com
https://example.com:00                           example.com
http://example.com:65536/                        NA
example.com:99999                                NA
https://0000000000000000000000000000000000000000177.0.0.1 127.0.0.1
")
  # ("a\tb.com" is read as browsers read it, and said.)
  expect_warning(got <- host_parts(cases$input, matcher = bundled_matcher())$host,
                 class = "vorn_warning_input")
  expect_identical(got, cases$host)
  urls <- c("http://a.example.com:8080:90/", "http://u@v@b.example.com/", "http:////c.example.com",
            "mailto:me@d.example.com", "http://e.example.com/p<sp>q", "http://f.example.com/x\ny",
            "https://M\u00dcNCHEN.de/\u00fc?q=\u00e9", "http://\u00fc:pw@g.example.com:/",
            "https://h.\u516c\u53f8.cn:443", "http://[::1]x.com/", "http://i.example.com]:80/")
  expect_warning(got <- host_parts(gsub("<sp>", " ", urls), matcher = bundled_matcher())$host,
                 "http://f.example.com/x\\ny", fixed = TRUE, class = "vorn_warning_input")
  expect_identical(got,
                   c(NA, "b.example.com", "c.example.com", "d.example.com", "e.example.com",
                     "f.example.com",
                     "m\u00fcnchen.de", "g.example.com", "h.\u516c\u53f8.cn", NA, NA))
  expect_identical(host_parts("M\u00dcNCHEN.de", matcher = bundled_matcher())$host,
                   "m\u00fcnchen.de")
  # Empty labels in names that need lower-casing or hold non-ASCII text.
  odd <- c("A..B.com", "\u00e9..com", ".\u00c9.com", "\u00e9.com..", "Ex.COM.", "\u00e9.")
  expect_identical(host_parts(odd, matcher = bundled_matcher())$host,
                   c(NA, NA, NA, NA, "ex.com", "\u00e9"))
})

test_that("URL hosts agree with a step-by-step model on random strings", {
  # The model takes the URL apart one piece at a time; the package does it
  # in one pass that must never read a string another way.
  model <- function(x) {
    special <- "^(?i:https?|wss?|ftp):"
    if (grepl(special, x, perl = TRUE)) {
      x <- sub("^[/\\\\]*", "", sub(special, "", x, perl = TRUE))
    } else {
      x <- sub("^[A-Za-z][A-Za-z0-9+.-]*://", "", x)
      x <- sub("^//", "", x)
    }
    x <- sub("[/\\\\?#].*$", "", x)
    x <- sub("^.*@", "", x)
    port_ok <- function(p) {
      grepl("^[0-9]*$", p) && (!nzchar(p) || as.numeric(sub("^0+", "0", p)) <= 65535)
    }
    if (startsWith(x, "[")) {
      host <- sub("\\].*$", "]", x)
      rest <- substring(x, nchar(host) + 1L)
      ok <- grepl("^\\[[^]]*\\]$", host) && (!nzchar(rest) ||
        (startsWith(rest, ":") && port_ok(substring(rest, 2L))))
      return(if (ok) host else NA_character_)
    }
    if (grepl(":", x, fixed = TRUE)) {
      if (!port_ok(sub("^[^:]*:", "", x))) return(NA_character_)
      x <- sub(":.*$", "", x)
    }
    if (grepl("[\\[\\] \\x00-\\x1f\\x7f]", x, perl = TRUE)) return(NA_character_)
    # Empty labels: all but one trailing dot.
    if (!grepl("^[^.]+(\\.[^.]+)*\\.?$", x)) NA_character_ else x
  }
  # "%" and two hex digits stand for a byte; a NUL is no text.
  percent_decoded <- function(s) {
    b <- charToRaw(s)
    out <- raw()
    i <- 1L
    while (i <= length(b)) {
      hex <- if (i + 2L <= length(b)) rawToChar(b[i + 1:2]) else ""
      if (b[i] == charToRaw("%") && grepl("^[0-9A-Fa-f]{2}$", hex)) {
        out <- c(out, as.raw(strtoi(hex, 16L)))
        i <- i + 3L
      } else {
        out <- c(out, b[i])
        i <- i + 1L
      }
    }
    if (any(out == as.raw(0L))) NA_character_ else rawToChar(out)
  }
  # Then the host: percent-decoded, mapped, one trailing dot dropped, and
  # checked for what no mapped host may hold; IP addresses are hosts too.
  host_model <- function(x) {
    # Browsers first trim C0 controls and spaces, and drop tabs and line
    # breaks anywhere.
    x <- gsub("^[\\x01-\\x20]+|[\\x01-\\x20]+$", "", x, perl = TRUE)
    x <- gsub("[\t\n\r]", "", x)
    x <- model(x)
    if (is.na(x) || startsWith(x, "[")) return(NA_character_)
    x <- percent_decoded(x)
    if (is.na(x) || !validUTF8(x)) return(NA_character_)
    Encoding(x) <- "UTF-8"
    x
  }
  set.seed(11)
  alphabet <- c("a", "B", ".", ":", "/", "?", "#", "@", "[", "]", "1", "8", " ", "\t",
                "\n", "\r", "-", "+", "\u00fc", "\u516c", "//", "://", "http://", "x@",
                "\\", "%41", "%2e", "%", "\uff21", "\u3002", "\u00ad", "\u00a0", "xn--", "0x",
                "https:", "HTTP:/", "ws:\\", ":65536", ":080", ":0", "<", "\u0338")
  x <- vapply(sample(0:12, 20000, replace = TRUE),
              function(n) paste(sample(alphabet, n, replace = TRUE), collapse = ""), "")
  # And strings near the commonest URLs, whose hosts the URL step cuts out
  # in one pass of its own.
  near <- c("http://", "https://", "a", "b1", ".", "-", "_", "0", "0x", "9", "/", ":80", ":0",
            ":65536", "?", "#", "@", "\\", "xn--", "A", "\u00fc")
  x <- c(x, vapply(sample(6, 2000, replace = TRUE), function(n) {
    paste0(sample(c("http://", "https://"), 1), paste(sample(near, n, replace = TRUE),
                                                     collapse = ""))
  }, ""))
  x <- enc2utf8(x)
  # Empty labels are refused by the domain steps; the URL pattern may leave
  # them to those.
  labelled <- function(h) replace(h, !grepl("^[^.]+(\\.[^.]+)*\\.?$", h), NA)
  u <- url_hosts(trim_input(x), has_non_ascii(x))
  expect_identical(labelled(u$host),
                   labelled(vapply(trim_input(x), model, "", USE.NAMES = FALSE)))
  # The hosts the URL step calls clean skip the other steps.
  expect_gt(length(u$clean), 100)
  expect_true(all(grepl(clean_host_re, u$host[u$clean], perl = TRUE)))
  # Bracketed hosts are told apart by the IPv6 reader, which the model
  # leaves alone.
  got <- vorn:::hosts(x)$host
  got[startsWith(got, "[")] <- NA
  # The domain steps, checked against Unicode's and the URL Standard's
  # tables elsewhere, take the model's hosts all at once, and for a sample
  # one at a time: no row's answer may depend on the others.
  modelled <- vapply(x, host_model, "", USE.NAMES = FALSE)
  expected <- read_names(modelled)$host
  expect_identical(got, expected)
  some <- sample(length(x), 1000)
  expect_identical(vapply(modelled[some], function(h) read_names(h)$host, "", USE.NAMES = FALSE),
                   expected[some])
})

# The table: names as people write them, with the answers a browser's host
# gets under the list (made by tools/host-table.js from node's URL parser
# and libpsl; the same under the bundled list and its successor).
browser_hosts <- function() {
  t <- utils::read.delim(test_path("fixtures", "browser-hosts.tsv"), quote = "",
                         na.strings = "NA", colClasses = "character", comment.char = "",
                         encoding = "UTF-8")
  unescape <- function(v) {
    vapply(v, function(s) {
      if (is.na(s)) s else eval(parse(text = paste0('"', s, '"'), keep.source = FALSE))
    }, "", USE.NAMES = FALSE)
  }
  t[1:3] <- lapply(t[1:3], unescape)
  t
}

test_that("the clean-name screen passes only names the full steps keep as they are", {
  set.seed(3)
  parts <- c("a", "b", "f", "x", "n", "-", "_", "0", "1", "9", ".", "..", "xn--", "0x", "A")
  x <- vapply(sample(1:8, 20000, replace = TRUE),
              function(n) paste(sample(parts, n, replace = TRUE), collapse = ""), "")
  clean <- grepl(vorn:::clean_host_re, x, perl = TRUE)
  expect_gt(sum(clean), 1000)
  slow <- read_hosts(x[clean])
  expect_identical(slow$host, x[clean])
  expect_length(slow$ip, 0)
  expect_length(slow$recast$rows, 0)
})

test_that("a batch's hosts are its names rewritten only where the steps change them", {
  u <- enc2utf8("www.m\u00fcnchen.de")
  latin <- iconv(u, "UTF-8", "latin1")
  unmarked <- u
  Encoding(unmarked) <- "unknown"
  # input, host (its bytes as UTF-8), whether the host is the input itself
  cases <- list(
    list(u, u, TRUE), list(latin, u, FALSE), list(unmarked, u, FALSE),
    list("a.b1", "a.b1", TRUE), list("WWW.Example.COM", "www.example.com", FALSE),
    list("a..b", NA_character_, FALSE), list(NA_character_, NA_character_, TRUE)
  )
  x <- c("clean.example.com", vapply(cases, `[[`, "", 1L), "x.com")
  h <- vorn:::hosts(x)
  for (i in seq_along(cases)) {
    got <- h$host[i + 1L]
    want <- cases[[i]][[2L]]
    label <- encodeString(x[i + 1L])
    if (is.na(want)) {
      expect_true(is.na(got), label = label)
      next
    }
    expect_identical(charToRaw(got), charToRaw(want), label = label)
    expect_identical(Encoding(got), Encoding(want), label = label)
    expect_identical(Encoding(got) == Encoding(x[i + 1L]) && got == x[i + 1L], cases[[i]][[3L]],
                     label = label)
    # Alone, the same host.
    expect_identical(vorn:::hosts(x[i + 1L])$host, got, label = label)
  }
  expect_identical(h$host[c(1L, length(x))], x[c(1L, length(x))])
})

test_that("names get the answers a browser's host gets", {
  t <- browser_hosts()
  m <- bundled_matcher()
  expect_gt(nrow(t), 70)
  got <- host_parts(t$input, matcher = m)
  for (i in seq_len(nrow(t))) {
    expect_identical(got$public_suffix[i], t$public_suffix[i], label = t$note[i])
    expect_identical(got$registrable_domain[i], t$registrable_domain[i], label = t$note[i])
  }
  # The same, one name at a time and with repeats (other paths through the
  # de-duplication and the cut).
  expect_identical(vapply(t$input, registrable_domain, "", matcher = m, USE.NAMES = FALSE),
                   t$registrable_domain)
  many <- rep(t$input, length.out = 5e4)
  expect_identical(public_suffix(many, matcher = m),
                   rep(t$public_suffix, length.out = 5e4))
})

test_that("the table holds in the C, C.UTF-8 and Turkish locales", {
  skip_on_cran()
  skip_in_locale_run()
  locales <- test_locales()
  rscript <- file.path(R.home("bin"), "Rscript")
  script <- tempfile(fileext = ".R")
  out <- tempfile()
  writeLines(c(
    "args <- commandArgs(TRUE)",
    "t <- readRDS(args[1])",
    "m <- vorn::psl_matcher(vorn::psl_rules(args[3]))",
    "saveRDS(list(locale = Sys.getlocale('LC_CTYPE'),",
    "             parts = vorn::host_parts(t$input, matcher = m),",
    "             tolower_i = tolower('I')), args[2])"
  ), script)
  table <- tempfile(fileext = ".rds")
  saveRDS(browser_hosts(), table)
  for (loc in locales) {
    env <- c(paste0("LC_ALL=", loc), "LANGUAGE=en")
    unlink(out)
    said <- suppressWarnings(system2(rscript, c(script, table, out, bundled_file()), env = env,
                                     stdout = TRUE, stderr = TRUE))
    status <- attr(said, "status") %||% 0L
    expect(identical(status, 0L), paste0(loc, ": the child failed:\n",
                                         paste(said, collapse = "\n")))
    if (!identical(status, 0L)) next
    # In a C-locale session R says the UTF-8 strings it reads stay UTF-8.
    res <- withCallingHandlers(readRDS(out), warning = function(w) {
      if (grepl("not representable in native encoding", conditionMessage(w))) {
        invokeRestart("muffleWarning")
      }
    })
    expect_identical(res$locale, loc)
    if (loc == "tr_TR.UTF-8") expect_identical(res$tolower_i, "\u0131")
    t <- readRDS(table)
    expect_identical(res$parts$public_suffix, t$public_suffix, label = loc)
    expect_identical(res$parts$registrable_domain, t$registrable_domain, label = loc)
  }
})

test_that("a C-locale session reads unmarked UTF-8 names as UTF-8", {
  skip_on_cran()
  # Rscript under cron: no LANG, and readLines() without `encoding =`.
  file <- tempfile(fileext = ".txt")
  writeLines(enc2utf8(c("www.m\u00fcnchen.de", "www.\u98df\u72ee.\u516c\u53f8.cn", "x.com")), file,
             useBytes = TRUE)
  script <- tempfile(fileext = ".R")
  out <- tempfile(fileext = ".rds")
  writeLines(c("args <- commandArgs(TRUE)", "x <- readLines(args[1])",
               "saveRDS(list(enc = Encoding(x), rd = vorn::registrable_domain(x)), args[2])"),
             script)
  status <- system2(file.path(R.home("bin"), "Rscript"), c(script, file, out),
                    env = c("LC_ALL=C", "LANGUAGE=en"), stdout = FALSE, stderr = FALSE)
  expect_identical(status, 0L)
  res <- suppressWarnings(readRDS(out))
  expect_identical(res$enc, c("unknown", "unknown", "unknown"))
  expect_identical(res$rd, c("m\u00fcnchen.de", "\u98df\u72ee.\u516c\u53f8.cn", "x.com"))
})

test_that("IP addresses are told from names before any rule is consulted", {
  # No rule can name an address: numeric keys are refused, naming the row.
  for (key in c("1", "0x10", "1.2.3.4", "*.0.1")) {
    expect_error(psl_rules(text = c("com", key)), "^text:2: invalid rule .*: no host name can hold it",
                 class = "vorn_error_list", label = key)
  }
  m <- psl_matcher(psl_rules(text = "com"))
  x <- c("10.0.0.1", "1.2.3.0x10", "0x7f.1", "[::1]", "a.1", "x.com", "1.com")
  expect_identical(registrable_domain(x, matcher = m),
                   c(NA, NA, NA, NA, NA, "x.com", "1.com"))
  h <- vorn:::hosts(c("10.0.0.1", "a.1", "[::1]", "[1:2]", "0x", "1.", "999.1.1.1",
                      "[::ffff:1.2.3.4]", "[1:2:3:4:5:6:7::]", "[1:2:3:4:5:6:7:8:9]",
                      "4294967295", "4294967296", "\uff11.2.3.4", "x.com"))
  # Which are addresses (as node's URL parser reads them), which are no host.
  expect_identical(h$ip, c(1L, 3L, 5L, 6L, 8L, 9L, 11L, 13L))
  expect_identical(which(is.na(h$host)), c(2L, 4L, 7L, 10L, 12L))
})

test_that("rules in either form, even mixed, serve names in either form", {
  ascii_only <- psl_matcher(psl_rules(text = c("xn--j6w193g", "xn--od0alg.xn--j6w193g")))
  unicode_only <- psl_matcher(psl_rules(text = c("\u9999\u6e2f", "\u7db2\u7d61.\u9999\u6e2f")))
  mixed <- psl_matcher(psl_rules(text = c("\u9999\u6e2f", "xn--od0alg.\u9999\u6e2f")))
  x <- c("a.b.\u7db2\u7d61.\u9999\u6e2f", "a.b.xn--od0alg.xn--j6w193g",
         "a.b.\u7db2\u7d61.xn--j6w193g", "a.b.XN--OD0ALG.\u9999\u6e2f", "a.b.\u9999\u6e2f")
  want <- c("b.\u7db2\u7d61.\u9999\u6e2f", "b.xn--od0alg.xn--j6w193g",
            "b.\u7db2\u7d61.xn--j6w193g", "b.xn--od0alg.\u9999\u6e2f", "b.\u9999\u6e2f")
  for (m in list(ascii_only, unicode_only, mixed)) {
    expect_identical(registrable_domain(x, matcher = m), want)
    parts <- host_parts(x, matcher = m)
    expect_identical(parts$subdomain, rep("a", 5))
    expect_identical(parts$section, rep("icann", 5))
  }
})

test_that("rule keys are mapped as host names are, in every locale", {
  rules <- psl_rules(text = c("\u00d6BB.at", "\uff25\uff38.example", "STRASSE.de",
                              "stra\u00dfe.de", "\u0130.tr", "XN--55QX5D.cn"))
  expect_identical(rules$key[1:6], c("\u00f6bb.at", "ex.example", "strasse.de",
                                     "stra\u00dfe.de", "i\u0307.tr", "xn--55qx5d.cn"))
  # (The C locale shows the rule's non-ASCII character escaped.)
  expect_error(psl_rules(text = c("com", "a\u00a0b.com")),
               "^text:2: invalid rule 'a.+b\\.com': no host name can hold it\\.$")
  # An all-ASCII key is read as an all-ASCII host is: lower-cased, not
  # decoded, so "xn--" keys that don't decode still meet their hosts.
  bad_puny <- psl_matcher(psl_rules(text = "XN--A.com"))
  expect_identical(registrable_domain(c("www.xn--a.com", "a.b.XN--A.COM"), matcher = bad_puny),
                   c("www.xn--a.com", "b.xn--a.com"))
  expect_error(psl_rules(text = "\u00e0.xn--a.com"), "invalid rule", class = "vorn_error_list")
  m <- psl_matcher(rules)
  expect_identical(public_suffix(c("x.\u00d6BB.AT", "x.ex.example", "x.STRASSE.DE"), matcher = m),
                   c("\u00f6bb.at", "ex.example", "strasse.de"))
})

test_that("non-ASCII names load the Unicode library, ASCII names do not", {
  skip_on_cran()
  rscript <- file.path(R.home("bin"), "Rscript")
  loaded <- function(expr) {
    system2(rscript, c("-e", shQuote(paste0(
      "invisible(", expr, "); cat(isNamespaceLoaded('stringi'))"))), stdout = TRUE)
  }
  expect_identical(loaded("vorn::registrable_domain(c('WWW.EXAMPLE.COM', 'a.com'))"),
                   "FALSE")
  expect_identical(loaded("vorn::registrable_domain('www.\\u00e9.com')"), "TRUE")
})

test_that("the record of distinct hosts is the record of those hosts read alone", {
  # Repeats of every kind of row the record marks: IP addresses, non-ASCII
  # hosts, hosts matched in another form, hosts with an ASCII form, none.
  kinds <- c("www.example.com", "WWW.Example.COM", "https://www.example.com/x", "10.0.0.1",
             "0x0a.0.0.1", "[::1]", "m\u00fcnchen.de", "https://M\u00dcNCHEN.de/",
             "xn--mnchen-3ya.\u98df\u72ee.cn", "a.xn--mnchen-3ya.de", "a..b", NA,
             sprintf("w%d.example.org", 1:200), sprintf("%d.\u00fc.de", 1:200))
  set.seed(5)
  x <- sample(kinds, 5e4, replace = TRUE)
  h <- hosts(x, read_opts(ascii = TRUE))
  d <- distinct_hosts(h)
  expect_false(is.null(d$index))
  expect_identical(d$host[d$index], h$host)
  # The distinct hosts are hosts already: reading them again keeps each row.
  alone <- hosts(d$host, read_opts(ascii = TRUE))
  expect_identical(alone$host, d$host)
  expect_identical(d$ip, alone$ip)
  expect_identical(d$non_ascii, alone$non_ascii)
  by_row <- function(part, text) part[[text]][order(part$rows)]
  expect_identical(sort(d$recast$rows), sort(alone$recast$rows))
  expect_identical(by_row(d$recast, "key"), by_row(alone$recast, "key"))
  expect_identical(sort(d$ascii$rows), sort(alone$ascii$rows))
  expect_identical(by_row(d$ascii, "text"), by_row(alone$ascii, "text"))
  expect_gt(length(d$recast$rows), 0)
  expect_setequal(d$host[d$ip], c("10.0.0.1", "[::1]"))
})
