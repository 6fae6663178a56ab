mini_file <- test_path("fixtures", "mini.dat")

test_that("rules are parsed with their kind, key and section", {
  rules <- psl_rules(mini_file)
  want <- cases_table("
rule                key                 kind      section
test                test                normal    icann
co.test             co.test             normal    icann
*.wild.test         wild.test           wildcard  icann
!keep.wild.test     keep.wild.test      exception icann
!solo               solo                exception icann
host.test           host.test           normal    private
*.users.host.test   users.host.test     wildcard  private
a.wild.test         a.wild.test         normal    private
deep.keep.wild.test deep.keep.wild.test normal    private
app.co.test         app.co.test         normal    private
")
  expect_identical(as.list(rules[names(want)]), as.list(want))
  # CRLF line ends, a byte-order mark and one string holding every line.
  lines <- readLines(mini_file)
  file <- tempfile()
  writeBin(charToRaw(paste0("\ufeff", paste(lines, collapse = "\r\n"), "\r\n")), file)
  # (Only the source tells the copies apart.)
  cols <- c("rule", "key", "kind", "section")
  expect_identical(psl_rules(file)[cols], rules[cols])
  expect_identical(psl_rules(text = paste(lines, collapse = "\n"))$key, rules$key)
  # Rules outside the section markers are ICANN rules; a rule's key is
  # lower-cased; in a list file, words after a rule are ignored.
  as_file <- function(lines) {
    path <- tempfile()
    writeLines(lines, path)
    path
  }
  outside <- psl_rules(as_file(c("top", "// ===BEGIN PRIVATE DOMAINS===",
                                 "CO.test   trailing words are ignored",
                                 "// ===END PRIVATE DOMAINS===", "after")))
  expect_identical(outside$rule, c("top", "CO.test", "after"))
  expect_identical(outside$key, c("top", "co.test", "after"))
  expect_identical(outside$section, c("icann", "private", "icann"))
  # Whitespace ends a rule, so a line that starts with it holds none.
  expect_identical(psl_rules(as_file(c(" lead", "\tx.y", "ok\tz", "a.B \t c")))$key, c("ok", "a.b"))
  # Typed in R, words after a rule are a slip that would change the rule.
  expect_error(psl_rules(text = c("top", "CO.test   trailing words")),
               "`text` line 2 holds whitespace inside a rule: 'CO.test   trailing words'",
               fixed = TRUE, class = "vorn_error_list")
  expect_identical(psl_rules(text = c(" lead", "\tx.y", "a.B \t "))$key, "a.b")
  expect_error(psl_rules(text = c("ok", "a..b trailing")), "text:2: invalid rule 'a..b': empty label",
               fixed = TRUE)
  expect_error(psl_rules(text = ""), "holds no rules")
})

test_that("`section` sets the section of rules outside the markers", {
  lines <- c("a", "// ===BEGIN PRIVATE DOMAINS===", "b", "// ===END PRIVATE DOMAINS===",
             "c", "// ===BEGIN ICANN DOMAINS===", "d", "// ===END ICANN DOMAINS===", "e")
  # section given, sections of rules a to e
  cases <- cases_table("
given   a       b       c       d     e
icann   icann   private icann   icann icann
private private private private icann private
")
  file <- tempfile(fileext = ".dat")
  writeLines(lines, file)
  for (i in seq_len(nrow(cases))) {
    want <- unlist(cases[i, c("a", "b", "c", "d", "e")], use.names = FALSE)
    given <- cases$given[i]
    expect_identical(psl_rules(text = lines, section = given)$section, want, label = given)
    expect_identical(psl_rules(file, section = given)$section, want, label = given)
    expect_identical(psl_rules(file(file), section = given)$section, want, label = given)
  }
  expect_identical(psl_rules(text = lines)$section, unlist(cases[1, -1], use.names = FALSE))
  # Own suffixes in the PRIVATE section, beside the list.
  own <- psl_rules(text = c("corp.example", "*.dev.corp.example"), section = "private")
  m <- psl_matcher(rbind(psl_rules(), own))
  hosts <- c("www.team.corp.example", "a.b.dev.corp.example")
  expect_identical(host_parts(hosts, matcher = m)$section, c("private", "private"))
  expect_identical(registrable_domain(hosts, "private", matcher = m),
                   c("team.corp.example", "a.b.dev.corp.example"))
  # No ICANN rule: the default rule's answer.
  expect_identical(registrable_domain(hosts, "icann", matcher = m),
                   c("corp.example", "corp.example"))
  for (bad in list(NA_character_, "ICANN", "all", c("icann", "private"), 1, NULL)) {
    expect_error(psl_rules(text = "a", section = bad),
                 "`section` must be \"icann\" or \"private\"", class = "vorn_error_input",
                 label = deparse(bad))
  }
})

# What each section choice answers under the rules of fixtures/mini.dat:
#
#   ICANN    test  co.test  *.wild.test  !keep.wild.test  !solo
#   PRIVATE  host.test  *.users.host.test  a.wild.test  deep.keep.wild.test
#            app.co.test
#
# `decided` is the section of the rule that decided, NA where no rule of
# the chosen sections matched and the default rule (the top label) applied.
answers <- cases_table("
host                  choice  public_suffix       registrable_domain    decided
a.b.co.test           all     co.test             b.co.test             icann
a.b.co.test           icann   co.test             b.co.test             icann
a.b.co.test           private test                co.test               NA
x.y.wild.test         all     y.wild.test         x.y.wild.test         icann
x.y.wild.test         icann   y.wild.test         x.y.wild.test         icann
x.y.wild.test         private test                wild.test             NA
keep.wild.test        all     wild.test           keep.wild.test        icann
keep.wild.test        icann   wild.test           keep.wild.test        icann
keep.wild.test        private test                wild.test             NA
a.b.users.host.test   all     b.users.host.test   a.b.users.host.test   private
a.b.users.host.test   icann   test                host.test             icann
a.b.users.host.test   private b.users.host.test   a.b.users.host.test   private
blog.host.test        all     host.test           blog.host.test        private
blog.host.test        icann   test                host.test             icann
blog.host.test        private host.test           blog.host.test        private
my.app.co.test        all     app.co.test         my.app.co.test        private
my.app.co.test        icann   co.test             app.co.test           icann
my.app.co.test        private app.co.test         my.app.co.test        private
x.a.wild.test         all     a.wild.test         x.a.wild.test         private
x.a.wild.test         icann   a.wild.test         x.a.wild.test         icann
x.a.wild.test         private a.wild.test         x.a.wild.test         private
z.deep.keep.wild.test all     wild.test           keep.wild.test        icann
z.deep.keep.wild.test icann   wild.test           keep.wild.test        icann
z.deep.keep.wild.test private deep.keep.wild.test z.deep.keep.wild.test private
")

test_that("sections and kinds interplay under each section choice", {
  m <- psl_matcher(psl_rules(mini_file))
  for (choice in c("all", "icann", "private")) {
    rows <- answers[answers$choice == choice, ]
    parts <- host_parts(rows$host, choice, matcher = m)
    expect_identical(parts$public_suffix, rows$public_suffix, label = choice)
    expect_identical(parts$registrable_domain, rows$registrable_domain, label = choice)
    expect_identical(parts$section, rows$decided, label = choice)
    expect_identical(public_suffix(rows$host, choice, matcher = m), rows$public_suffix)
    expect_identical(registrable_domain(rows$host, choice, matcher = m),
                     rows$registrable_domain)
  }
})

test_that("an exception with no rule above it leaves an empty suffix, in every answer", {
  m <- psl_matcher(psl_rules(text = c("!com", "uk", "!\u00e9x")))
  # The exception takes its one label off: no public suffix, and the
  # registrable domain is that label. Where it takes no part (the PRIVATE
  # section alone), the default rule answers.
  want <- rbind(cases_table("
host    section public_suffix registrable_domain domain_without_suffix subdomain is_public_suffix
com     all     NA            com                com                   <empty>   FALSE
a.com   all     NA            com                com                   a         FALSE
b.a.COM all     NA            com                com                   b.a       FALSE
com.    icann   NA            com                com                   <empty>   FALSE
com     private com           NA                 NA                    NA        TRUE
a.com   private com           a.com              a                     <empty>   FALSE
a.uk    all     uk            a.uk               a                     <empty>   FALSE
"), data.frame(
    host = c("a.\u00e9x", "xn--9ca.\u00e9x", "a.xn--x-9fa"),
    section = "all", public_suffix = NA_character_,
    registrable_domain = c("\u00e9x", "\u00e9x", "xn--x-9fa"),
    domain_without_suffix = c("\u00e9x", "\u00e9x", "xn--x-9fa"),
    subdomain = c("a", "xn--9ca", "a"), is_public_suffix = "FALSE"
  ))
  for (s in unique(want$section)) {
    rows <- want[want$section == s, ]
    parts <- host_parts(rows$host, s, matcher = m)
    for (col in c("public_suffix", "registrable_domain", "domain_without_suffix", "subdomain")) {
      expect_identical(parts[[col]], rows[[col]], label = paste(s, col))
    }
    expect_identical(public_suffix(rows$host, s, matcher = m), rows$public_suffix, label = s)
    expect_identical(registrable_domain(rows$host, s, matcher = m), rows$registrable_domain,
                     label = s)
    expect_identical(is_public_suffix(rows$host, s, matcher = m),
                     as.logical(rows$is_public_suffix), label = s)
    # The exception is a rule of the list: known-only answers are the same.
    listed <- !is.na(parts$section)
    known <- host_parts(rows$host, s, matcher = m, default_rule = FALSE)
    expect_identical(known$domain_without_suffix[listed], rows$domain_without_suffix[listed],
                     label = s)
  }
})

test_that("Unicode rules also match in their punycode form", {
  rules <- psl_rules(text = c("\u516c\u53f8.cn", "*.\u98df\u72ee", "!www.\u98df\u72ee"))
  # One row per rule, as written: the matcher makes the other form.
  expect_identical(rules$rule, c("\u516c\u53f8.cn", "*.\u98df\u72ee", "!www.\u98df\u72ee"))
  expect_identical(rules$kind, c("normal", "wildcard", "exception"))
  m <- psl_matcher(rules)
  expect_identical(
    registrable_domain(c("a.b.xn--55qx5d.cn", "a.b.c.\u98df\u72ee", "a.b.c.xn--85x722f",
                         "www.xn--85x722f"), matcher = m),
    c("b.xn--55qx5d.cn", "b.c.\u98df\u72ee", "b.c.xn--85x722f", "www.xn--85x722f")
  )
})

test_that("invalid rules stop parsing with the file and line", {
  bad <- c("a.*.b", "*", "!", "!!a", "!*.a", "a..b", ".a", "a.", "*.", "x*")
  for (rule in bad) {
    err <- tryCatch(psl_rules(text = c("// head", "ok", rule)), error = identity)
    expect_s3_class(err, "error")
    expect_match(conditionMessage(err), paste0("^text:3: invalid rule '",
                                               gsub("([.*!])", "\\\\\\1", rule), "'"))
  }
  file <- tempfile(fileext = ".dat")
  writeLines(c("com", "", "// x", "a..com"), file)
  expect_error(psl_rules(file), paste0(basename(file), ":4: invalid rule 'a..com': empty label"),
               fixed = TRUE)
  # U+FFFF is no character: mapping the key must not stop with R's own error.
  # (The C locale shows the rule's non-ASCII character escaped.)
  expect_error(psl_rules(text = c("com", "A\uffff.com")),
               "^text:2: invalid rule 'A.+\\.com': no host name can hold it\\.$")
  expect_snapshot(error = TRUE, {
    psl_rules(text = "!*.x")
    psl_rules(text = 1)
    psl_rules(file = "no/such/file.dat")
    psl_rules(file = tempdir())
    psl_rules(file = "a", text = "b")
  }, transform = function(x) gsub(tempdir(), "<tmp>", x, fixed = TRUE))
})

test_that("matchers check their rules and print a summary", {
  expect_error(psl_matcher(1), "`rules` must be a data frame")
  expect_error(psl_matcher(data.frame(key = "a")), "lacks the columns 'kind', 'section'")
  expect_error(psl_matcher(data.frame(key = "a", kind = "normal", section = "other")),
               "`rules$section`", fixed = TRUE)
  expect_error(psl_matcher(data.frame(key = "a", kind = "odd", section = "icann")),
               "`rules$kind`", fixed = TRUE)
  # Own rules combine with a list by rbind().
  both <- rbind(psl_rules(mini_file), psl_rules(text = "// ===BEGIN PRIVATE DOMAINS===\nmy.top"))
  expect_identical(registrable_domain("a.b.my.top", matcher = psl_matcher(both)), "b.my.top")
  expect_snapshot(print(psl_matcher(psl_rules(text = readLines(mini_file)))))
})

test_that("a matcher prints each list its rules came from, with its date", {
  bundled <- normalizePath(bundled_file())
  bundled_date <- unname(read.dcf(sub("dat$", "date", bundled_file()))[1, "date"])
  own_file <- tempfile(fileext = ".dat")
  writeLines(c("// VERSION: 2025-06-30_12-00-00_UTC", "corp.example", "*.dev.corp.example"),
             own_file)
  own_file <- normalizePath(own_file)
  # Downloaded elsewhere than the cache: no contest for the default.
  fetched <- file.path(tempfile(), "list.dat")
  src <- tempfile(fileext = ".dat")
  writeLines(c("// ===BEGIN ICANN DOMAINS===", "com", "// ===END ICANN DOMAINS===",
               "// ===BEGIN PRIVATE DOMAINS===", "a.com", "// ===END PRIVATE DOMAINS==="), src)
  psl_download(paste0("file://", src), fetched, force = TRUE)
  fetched <- normalizePath(fetched)
  today <- format(Sys.time(), "%Y-%m-%d", tz = "UTC")
  list <- psl_rules()
  own_text <- psl_rules(text = c("corp.example", "co.uk"), section = "private")
  n <- format(nrow(list), big.mark = ",")
  cases <- list(
    list(list, c(paste("  source:", bundled), paste("  date:  ", bundled_date))),
    list(rbind(list, own_text),
         c(paste0("  sources: ", bundled, ", ", bundled_date, ": ", n, " rules"),
           "           text, undated: 2 rules")),
    list(rbind(psl_rules(own_file), list[1:5, ]),
         c(paste0("  sources: ", own_file, ", 2025-06-30: 2 rules"),
           paste0("           ", bundled, ", ", bundled_date, ": 5 rules"))),
    list(psl_rules(fetched),
         c(paste("  source:", fetched), paste0("  date:   undated (downloaded ", today, ")"))),
    list(rbind(psl_rules(fetched), psl_rules(text = "com")),
         c(paste0("  sources: ", fetched, ", undated (downloaded ", today, "): 2 rules"),
           "           text, undated: 1 rule")),
    list(data.frame(key = "corp", kind = "normal", section = "icann"),
         c("  source: unknown", "  date:   unknown"))
  )
  for (case in cases) {
    printed <- capture.output(print(psl_matcher(case[[1]])))
    expect_identical(printed[seq_along(case[[2]]) + 1L], case[[2]])
  }
  # The rules keep their list through subsetting and rbind().
  both <- rbind(own_text, list)
  expect_identical(unique(both$source), c("text", bundled))
  expect_identical(unique(both$date), c(NA, bundled_date))
  expect_identical(unique(both[both$key == "co.uk", "source"]), c("text", bundled))
})

test_that("a matcher counts each rule once, however often it is given", {
  lines <- readLines(bundled_file(), encoding = "UTF-8")
  written <- sum(nzchar(lines) & !startsWith(lines, "//"))
  list <- psl_rules()
  header <- function(rules) capture.output(print(psl_matcher(rules)))[1]
  count <- function(n, repeats = 0) {
    paste0("<vorn_matcher> ", format(n, big.mark = ","), if (n == 1) " rule" else " rules",
           if (repeats) paste0(" (", repeats, " repeat", if (repeats > 1) "s", ", counted once)"))
  }
  # rules, rules counted, repeats
  cases <- list(
    list(list, written, 0),
    list(rbind(list, psl_rules(text = "co.uk")), written, 1),
    list(rbind(list, list[1:5, ]), written, 5),
    # A new rule, and one already there in the other section: both count.
    list(rbind(list, psl_rules(text = c("new.example", "// ===BEGIN PRIVATE DOMAINS===",
                                        "co.uk"))), written + 2, 0),
    # One rule in its two spellings, and in two letter cases.
    list(psl_rules(text = c("\u516c\u53f8.cn", "xn--55qx5d.cn", "XN--55QX5D.CN")), 1, 2),
    list(psl_rules(text = c("*.kawasaki.jp", "kawasaki.jp", "!city.kawasaki.jp")), 3, 0)
  )
  for (case in cases) {
    expect_identical(header(case[[1]]), count(case[[2]], case[[3]]))
  }
  # The counts by section and kind are those of the list alone.
  counts <- function(rules) grep("^  (icann|private):", capture.output(print(psl_matcher(rules))),
                                 value = TRUE)
  expect_identical(counts(rbind(list, psl_rules(text = "co.uk"))), counts(list))
})

test_that("the bundled list ships parsed exactly as its file reads", {
  shipped <- bundled_rules()
  parsed <- psl_rules(bundled_file())
  expect_identical(as.list(shipped), as.list(parsed))
  expect_identical(attr(shipped, "date"), attr(parsed, "date"))
  expect_gt(nrow(shipped), 5000)
  # Parsing takes the ASCII forms of the bundled Unicode keys from the
  # shipped rules: they must be what the encoder gives.
  known <- known_ascii_forms()
  expect_gt(length(known), 100)
  expect_identical(unname(known), ascii_labels(names(known)))
  # Keys it does not know are encoded.
  expect_identical(ascii_forms(c(names(known)[1], "b\u00fccher.example")),
                   c(unname(known[1]), "xn--bcher-kva.example"))
})

test_that("rule text that is not valid UTF-8 is refused; Latin-1 text is read", {
  expect_error(psl_rules(text = c("com", "a\xffb.com")),
               "`text` must be UTF-8 text; element 2 is not")
  latin <- iconv("m\u00fcnchen.de", "UTF-8", "latin1")
  expect_identical(psl_rules(text = latin)$key, "m\u00fcnchen.de")
})

test_that("matcher keys are folded as lists fold them, or refused naming the row", {
  rules <- function(key, kind = "normal") data.frame(key = key, kind = kind, section = "icann")
  m <- psl_matcher(rules(c("Corp.Example", "COM")))
  expect_identical(m$rules$key, c("corp.example", "com"))
  expect_identical(registrable_domain("www.team.corp.example", matcher = m), "team.corp.example")
  # key, what is wrong with it
  refused <- cases_table("
key         problem
.x          an<sp>empty<sp>label
a..b        an<sp>empty<sp>label
<empty>     it<sp>is<sp>empty
x<sp>y      whitespace
x<tab>y     whitespace
com.        a<sp>trailing<sp>dot
*.x         '\\*'<sp>in<sp>a<sp>key
a.*.b       '\\*'<sp>in<sp>a<sp>key
a<b.com     a<sp>character<sp>no<sp>host<sp>name<sp>holds
")
  for (i in seq_len(nrow(refused))) {
    expect_error(psl_matcher(rules(c("ok", refused$key[i]))),
                 paste0("`rules\\$key` row 2 .* can never match: ", refused$problem[i]),
                 class = "vorn_error_input", label = refused$key[i])
  }
  expect_error(psl_matcher(rules("com")[0, ]), "`rules` holds no rules")
  # Keys that read as IP addresses, or that hold what reading a host takes
  # away, can never match: refused by lists and matchers alike, as rules of
  # every kind.
  number <- "a name whose last label is a number is read as an IPv4 address"
  percent <- "'%': names are percent-decoded before they are matched"
  never <- data.frame(
    key = c("123", "1.2.3.4", "a.0x1f", "a.0X", "x.09", "\uff11\uff12\uff13",
            "\u00e9.123", "%41.com", "a%2e.com"),
    problem = c(rep(number, 7), rep(percent, 2)),
    stringsAsFactors = FALSE
  )
  for (i in seq_len(nrow(never))) {
    key <- never$key[i]
    expect_error(psl_matcher(rules(c("ok", key))),
                 paste0("`rules\\$key` row 2 .* can never match: ", never$problem[i]),
                 class = "vorn_error_input", label = key)
    for (rule in paste0(c("", "*.", "!"), key)) {
      expect_error(psl_rules(text = c("ok", rule)),
                   paste0("^text:2: invalid rule '.*': (no host name can hold it: )?",
                          never$problem[i]),
                   class = "vorn_error_list", label = rule)
    }
  }
  # A number that is not the last label, or a last label that is no number.
  ok <- psl_matcher(rules(c("123.com", "a.0x1g", "1e5")))
  expect_identical(registrable_domain(c("x.123.com", "x.a.0x1g", "x.1e5"), matcher = ok),
                   c("x.123.com", "x.a.0x1g", "x.1e5"))
  # Keys in latin1 are text like any other.
  latin <- iconv("m\u00fcnchen.de", "UTF-8", "latin1")
  expect_identical(psl_matcher(rules(latin))$rules$key, "m\u00fcnchen.de")
  expect_error(psl_rules(text = c("com", NA)), "`text` must not hold NA; element 2 does")
})
