# Every exported function against hostile arguments: a clear error naming
# the argument, or NA where the input is a name that can't have an answer.
# Never a crash, never a wrong non-NA answer.

odd_strings <- function() {
  latin <- iconv("caf\u00e9.example.com", "UTF-8", "latin1")
  bytes <- "b\xffd.example.com"
  Encoding(bytes) <- "bytes"
  invalid <- "b\xffd.example.com"
  Encoding(invalid) <- "UTF-8"
  list(
    na = NA_character_, empty = "", space = " ", invalid_utf8 = invalid,
    bytes = bytes, control = "a\001b.example.com", newline = "a.example.com\n",
    nul_like = "a\\0.example.com", huge = strrep("a", 1e6),
    deep = paste(rep("a", 1e5), collapse = "."), latin1 = latin
  )
}

test_that("odd names give NA or a right answer, never a crash", {
  m <- bundled_matcher()
  s <- odd_strings()
  got <- host_parts(unlist(s, use.names = FALSE), matcher = m)
  expect_identical(nrow(got), length(s))
  rownames(got) <- names(s)
  for (nm in c("na", "empty", "space", "invalid_utf8", "bytes", "control")) {
    expect_true(all(is.na(unlist(got[nm, ]))), label = nm)
  }
  # A line end goes, as browsers drop it from URLs.
  expect_identical(got["newline", "registrable_domain"], "example.com")
  # A backslash ends the host, as in browsers' URLs: the rest is a path.
  expect_identical(got["nul_like", "host"], "a")
  expect_identical(got["huge", "public_suffix"], strrep("a", 1e6))
  expect_identical(got["deep", "registrable_domain"], "a.a")
  expect_identical(got["deep", "public_suffix"], "a")
  expect_identical(got["latin1", "registrable_domain"], "example.com")
  expect_identical(got["latin1", "subdomain"], "caf\u00e9")
  for (f in list(public_suffix, registrable_domain, is_public_suffix)) {
    expect_length(f(unlist(s, use.names = FALSE), matcher = m), length(s))
  }
})

test_that("every argument of every function rejects the wrong kind of value", {
  m <- bundled_matcher()
  bad_x <- list(NULL, 1, 1L, TRUE, list("a.com"), data.frame(x = "a.com"), sum)
  bad_section <- list(NULL, 1, NA, NA_character_, "", " ", "ALL", c("all", "icann"),
                      list("all"), factor("all"))
  bad_matcher <- list(1, "m", list(), data.frame(), TRUE, new.env(),
                      structure(list(), class = "other_matcher"))
  lookups <- list(public_suffix = public_suffix, registrable_domain = registrable_domain,
                  is_public_suffix = is_public_suffix, host_parts = host_parts)
  for (fname in names(lookups)) {
    f <- lookups[[fname]]
    for (x in bad_x) {
      expect_error(f(x, matcher = m), "`x` must be a character vector or factor",
                   label = fname)
    }
    for (section in bad_section) {
      expect_error(f("a.com", section = section, matcher = m), "`section` must be one of",
                   label = fname)
    }
    for (matcher in bad_matcher) {
      expect_error(f("a.com", matcher = matcher), "`matcher` must be a vorn_matcher",
                   label = fname)
    }
  }
  for (rules in list(NULL, 1, "a", list(), data.frame(), data.frame(key = NA, kind = "normal",
                                                                      section = "icann"))) {
    expect_error(psl_matcher(rules), "`rules", label = deparse(rules))
  }
  for (file in list(1, NA_character_, c("a", "b"), TRUE)) {
    expect_error(psl_rules(file = file), "`file` must be a single file path")
  }
  for (text in list(1, TRUE, list("a"))) {
    expect_error(psl_rules(text = text), "`text` must be a character vector")
  }
  for (url in list(NULL, 1, NA_character_, c("a", "b"), "")) {
    expect_error(psl_download(url = url, dest = tempfile()), "`url` must be a single string")
  }
})

test_that("list files that are not lists are refused clearly", {
  empty <- tempfile()
  file.create(empty)
  expect_error(psl_rules(empty), "holds no rules")
  garbage <- tempfile()
  writeBin(as.raw(c(0x00, 0xff, 0xfe, 0x10, 0x80)), garbage)
  expect_error(psl_rules(garbage), "not a text file")
  latin <- tempfile()
  writeBin(c(charToRaw("com\ncaf"), as.raw(0xe9), charToRaw(".fr\n")), latin)
  expect_error(psl_rules(latin), ":2: the list is not valid UTF-8 text")
  expect_error(psl_rules(tempdir()), "is a directory")
  expect_error(psl_rules(file.path(tempdir(), "none.dat")), "does not exist")
})

test_that("options are checked when used, and errors name them", {
  old <- options(vorn.chunk_size = NULL, vorn.progress = NULL)
  on.exit(options(old), add = TRUE)
  names <- c("a.example.com", "b.co.uk", "c.github.io", "d.org", "e.net")
  expected <- c("example.com", "b.co.uk", "c.github.io", "d.org", "e.net")
  for (size in list(1, 2L, 4, Inf, 1e5)) {
    options(vorn.chunk_size = size)
    expect_identical(registrable_domain(names), expected, label = format(size))
  }
  for (size in list(1.5, 0.5, 0, -1, NA, "2", c(1, 2), NULL)) {
    options(vorn.chunk_size = size)
    if (is.null(size)) next
    expect_error(registrable_domain(names), "Option `vorn.chunk_size` must be a whole number",
                 class = "vorn_error_input", label = format(size))
  }
  options(vorn.chunk_size = 2)
  for (progress in list("yes", NA, 1)) {
    options(vorn.progress = progress)
    expect_error(registrable_domain(names), "Option `vorn.progress` must be TRUE or FALSE",
                 label = format(progress))
  }
  options(vorn.progress = FALSE)
  expect_identical(registrable_domain(names), expected)
})

test_that("a bad value is shown where its content is checked, its type where the type is", {
  m <- bundled_matcher()
  dest <- tempfile()
  one_of <- "`section` must be one of \"all\", \"icann\" or \"private\", not "
  outside <- paste("`section` must be \"icann\" or \"private\" (the section of rules outside",
                   "the section markers), not ")
  # The argument or option, the call with its bad value, the message expected.
  cases <- list(
    list("section", quote(public_suffix("a.com", section = NA_character_, matcher = m)),
         paste0(one_of, "NA.")),
    list("section", quote(public_suffix("a.com", section = NA, matcher = m)), paste0(one_of, "NA.")),
    list("section", quote(public_suffix("a.com", section = 1, matcher = m)), paste0(one_of, "1.")),
    list("section", quote(public_suffix("a.com", section = factor("all"), matcher = m)),
         paste0(one_of, "a factor value.")),
    list("section", quote(public_suffix("a.com", section = "a\"b\n", matcher = m)),
         paste0(one_of, "\"a\\\"b\\n\".")),
    list("section", quote(psl_rules(text = "a", section = NA)), paste0(outside, "NA.")),
    list("section", quote(psl_rules(text = "a", section = 2)), paste0(outside, "2.")),
    list("section", quote(psl_rules(text = "a", section = "ICANN")), paste0(outside, "\"ICANN\".")),
    list("default_rule", quote(registrable_domain("a.com", default_rule = NA, matcher = m)),
         "`default_rule` must be TRUE or FALSE, not NA."),
    list("default_rule", quote(registrable_domain("a.com", default_rule = "yes", matcher = m)),
         "`default_rule` must be TRUE or FALSE, not \"yes\"."),
    list("default_rule", quote(registrable_domain("a.com", default_rule = c(TRUE, NA), matcher = m)),
         "`default_rule` must be TRUE or FALSE, not a logical vector of length 2."),
    list("force", quote(psl_download(dest = dest, force = NA)),
         "`force` must be TRUE or FALSE, not NA."),
    list("url", quote(psl_download(url = "", dest = dest)), "`url` must be a single string, not \"\"."),
    list("url", quote(psl_download(url = NA_character_, dest = dest)),
         "`url` must be a single string, not NA."),
    list("url", quote(psl_download(url = 1, dest = dest)), "`url` must be a single string, not 1."),
    list("file", quote(psl_rules(file = NA_character_)),
         "`file` must be a single file path or a connection, not NA."),
    list("rules$section", quote(psl_matcher(data.frame(key = "a", kind = "normal", section = "ICANN"))),
         "`rules$section` must be \"icann\" or \"private\"; row 1 holds \"ICANN\"."),
    list("rules$kind", quote(psl_matcher(data.frame(key = "a", kind = NA, section = "icann"))),
         "`rules$kind` must be \"normal\", \"wildcard\" or \"exception\"; row 1 holds NA."),
    list("text", quote(psl_rules(text = 1)), "`text` must be a character vector, not a numeric value."),
    list("matcher", quote(public_suffix("a.com", matcher = "default")),
         "`matcher` must be a vorn_matcher from psl_matcher(), not a character value."),
    list("vorn.psl_file", list(vorn.psl_file = ""),
         "Option `vorn.psl_file` must be the path of a list file, not \"\"."),
    list("vorn.psl_file", list(vorn.psl_file = NA),
         "Option `vorn.psl_file` must be the path of a list file, not NA."),
    list("vorn.chunk_size", list(vorn.chunk_size = 1.0000001),
         "Option `vorn.chunk_size` must be a whole number of at least 1, or Inf, not 1.0000001."),
    list("vorn.chunk_size", list(vorn.chunk_size = factor("2")),
         "Option `vorn.chunk_size` must be a whole number of at least 1, or Inf, not a factor value."),
    list("vorn.progress", list(vorn.progress = "yes"),
         "Option `vorn.progress` must be TRUE or FALSE, not \"yes\".")
  )
  for (case in cases) {
    err <- if (is.call(case[[2]])) {
      error_of(eval(case[[2]]))
    } else {
      old <- options(case[[2]])
      e <- error_of(public_suffix("a.com"))
      options(old)
      e
    }
    expect_true(inherits(err, "vorn_error_input"), label = case[[1]])
    expect_identical(if (is.null(err)) "no error" else conditionMessage(err), case[[3]],
                     label = case[[1]])
  }
})

test_that("errors name the exported function the user called", {
  m <- bundled_matcher()
  calls <- list(
    public_suffix = quote(public_suffix(1, matcher = m)),
    registrable_domain = quote(registrable_domain("a.com", section = "privat", matcher = m)),
    is_public_suffix = quote(is_public_suffix("a.com", default_rule = NA, matcher = m)),
    host_parts = quote(host_parts("a.com", matcher = "m")),
    site = quote(site(data.frame(url = "a.com"), matcher = m)),
    same_site = quote(same_site("a.com", 1, matcher = m)),
    is_cookie_domain_acceptable = quote(is_cookie_domain_acceptable(c("a", "b"), c("a", "b", "c"),
                                                                    matcher = m)),
    domain_to_ascii = quote(domain_to_ascii(1)),
    domain_to_unicode = quote(domain_to_unicode(list("a.com"))),
    psl_rules = quote(psl_rules(text = c("corp", "corp example"))),
    psl_matcher = quote(psl_matcher(1)),
    psl_download = quote(psl_download(url = 1))
  )
  for (name in names(calls)) {
    err <- error_of(eval(calls[[name]]))
    expect_s3_class(err, "vorn_error")
    expect_identical(conditionCall(err), call(name), label = name)
  }
  # Deep in the user's own code, and from vorn's helpers, the call is the
  # vorn function called.
  err <- error_of(lapply("x", function(i) site(i, section = 1)))
  expect_identical(conditionCall(err), quote(site()))
  old <- options(vorn.chunk_size = -1)
  on.exit(options(old))
  expect_identical(conditionCall(error_of(registrable_domain("a.com", matcher = m))),
                   quote(registrable_domain()))
})

test_that("errors point to the fix: a column, the closest section, one rule a line", {
  m <- bundled_matcher()
  logs <- data.frame(n = 1:2, url = c("https://a.com/", "b.org"), stringsAsFactors = FALSE)
  for (f in list(registrable_domain, site, host_parts)) {
    expect_error(f(logs, matcher = m), "not a data frame: pass one of its columns, such as `df$url`",
                 fixed = TRUE, class = "vorn_error_input")
  }
  expect_error(is_cookie_domain_acceptable(logs, "a.com", matcher = m), "`host` must be .* `df\\$url`")
  sections <- c(privat = "private", ICANN = "icann", Al = "all", pivate = "private")
  for (typo in names(sections)) {
    expect_error(public_suffix("a.com", section = typo, matcher = m),
                 sprintf("not \"%s\". Did you mean \"%s\"?", typo, sections[[typo]]), fixed = TRUE)
  }
  # No suggestion for what is near nothing.
  err <- error_of(public_suffix("a.com", section = "registry", matcher = m))
  expect_no_match(conditionMessage(err), "Did you mean")
  # A rule typed in R with whitespace inside would silently be its first word.
  for (text in list(c("corp", "corp example"), "corp\ncorp\texample", c("corp", "corp  example "))) {
    expect_error(psl_rules(text = text), "`text` line 2 holds whitespace inside a rule",
                 class = "vorn_error_list")
  }
  rules <- psl_rules(text = c("// a comment, with spaces", "corp  ", "  "))
  expect_identical(rules$key, "corp")
})

test_that("a percent-encoded byte fails at most its own row, as the URL Standard reads it", {
  m <- bundled_matcher()
  # Each byte %00-%ff in the host, the user info and the path, with the
  # host the URL Standard gives (tools/percent-table.js).
  t <- utils::read.delim(test_path("fixtures", "percent-hosts.tsv"), quote = "",
                         na.strings = "NA", colClasses = "character")
  expect_identical(nrow(t), 768L)
  upper <- gsub("%([0-9a-f]{2})", "%\\U\\1", t$input, perl = TRUE)
  for (x in list(t$input, upper)) {
    expect_identical(domain_to_ascii(x), t$host)
    # The hosts are ASCII: each input gets the answers of its host, and
    # the good names between them theirs.
    mixed <- c(rbind(x, "www.example.co.uk"))
    hosts <- c(rbind(t$host, "www.example.co.uk"))
    for (f in list(public_suffix, registrable_domain, is_public_suffix, host_parts)) {
      expect_identical(f(mixed, matcher = m), f(hosts, matcher = m))
    }
    expect_identical(domain_to_unicode(mixed), hosts)
    expect_identical(site(mixed, matcher = m), site(hosts, matcher = m))
    expect_identical(same_site(mixed, hosts, matcher = m), same_site(hosts, hosts, matcher = m))
    expect_identical(is_cookie_domain_acceptable(mixed, "example.co.uk", matcher = m),
                     is_cookie_domain_acceptable(hosts, "example.co.uk", matcher = m))
  }
  expect_identical(unname(vapply(t$input, registrable_domain, "", matcher = m)),
                   registrable_domain(t$input, matcher = m))
  expect_identical(registrable_domain(c("www.example.com", "http://a%00b.com/", "http://hello%00",
                                        "http://ho%00st/", "%00", "a%00.com"), matcher = m),
                   c("example.com", NA, NA, NA, NA, NA))
})

test_that("random bytes give answers or NA, row for row, marked or not", {
  m <- bundled_matcher()
  set.seed(35)
  hex <- c(0:9, letters[1:6], LETTERS[1:6])
  pieces <- c(vapply(1:255, function(b) rawToChar(as.raw(b)), ""), "a", "b", ".", "com", "@",
              "/", ":", "%", "xn--")
  x <- vapply(seq_len(400), function(i) {
    body <- vapply(seq_len(sample(8, 1)), function(j) {
      if (runif(1) < 0.3) paste0("%", paste(sample(hex, 2, replace = TRUE), collapse = ""))
      else sample(pieces, 1)
    }, "")
    paste0(sample(c("", "http://", "https://u@", "ftp://a."), 1), paste(body, collapse = ""),
           sample(c("", ".com", "/p"), 1))
  }, "")
  marked <- x
  Encoding(marked) <- "UTF-8"
  mixed <- c(rbind(x, "www.example.co.uk"))
  good <- seq(2L, length(mixed), 2L)
  quietly <- function(expr) {
    withCallingHandlers(expr, vorn_warning_input = function(w) invokeRestart("muffleWarning"))
  }
  for (f in list(public_suffix, registrable_domain, is_public_suffix, host_parts)) {
    got <- quietly(f(mixed, matcher = m))
    expect_identical(quietly(f(c(rbind(marked, "www.example.co.uk")), matcher = m)), got)
    rows <- if (is.data.frame(got)) got[good, ] else got[good]
    want <- f(rep("www.example.co.uk", length(good)), matcher = m)
    if (is.data.frame(got)) rownames(rows) <- NULL
    expect_identical(rows, want)
  }
  for (f in list(domain_to_ascii, domain_to_unicode)) {
    got <- quietly(f(mixed))
    expect_identical(quietly(f(c(rbind(marked, "www.example.co.uk")))), got)
    expect_identical(got[good], rep("www.example.co.uk", length(good)))
  }
  alone <- quietly(vapply(x, registrable_domain, "", matcher = m, USE.NAMES = FALSE))
  expect_identical(alone, quietly(registrable_domain(x, matcher = m)))
})

test_that("bytes that are not UTF-8 give one answer, marked or not: NA where they touch the host", {
  m <- bundled_matcher()
  # As a browser reads them, each bad sequence a U+FFFD: no part of the
  # host in user info, a path or a query, and an invalid host in it.
  cases <- cases_table("
    input                          registrable_domain
    \\xff@www.example.com          example.com
    http://u\\xc3@a.b.co.uk:80/    b.co.uk
    http://www.example.com/\\xff   example.com
    http://a.com/?q=\\xe9#\\xff    a.com
    \\xff.com                      NA
    b\\xffd.example.com            NA
    www.example.com\\xe2\\x82      NA
    a.com:\\xff/                   NA
    h\\xfftp://a.com/              NA
    www.m\\xc3\\xbcnchen.de        m\\xc3\\xbcnchen.de
    http://a.com/\\xf7\\x9a\\x9e\\x84  a.com
    http://u\\xed\\xa0\\x80@a.com/   a.com
    http://a.com/\\xe2\\x82         a.com
    \\xc0\\xaf.example.com          NA
    www.\\xf4\\x90\\x80\\x80.com     NA
  ")
  unescape <- function(s) {
    vapply(s, function(v) {
      if (is.na(v)) return(NA_character_)
      rawToChar(charToRaw(eval(parse(text = paste0('"', v, '"'), keep.source = FALSE))))
    }, "", USE.NAMES = FALSE)
  }
  x <- unescape(cases$input)
  want <- unescape(cases$registrable_domain)
  Encoding(want) <- "UTF-8"
  marked <- x
  Encoding(marked) <- "UTF-8"
  expect_identical(Encoding(x)[1], "unknown")
  expect_identical(registrable_domain(x, matcher = m), want)
  expect_identical(registrable_domain(marked, matcher = m), want)
  for (f in list(public_suffix, is_public_suffix, host_parts)) {
    expect_identical(f(marked, matcher = m), f(x, matcher = m))
  }
  for (f in list(domain_to_ascii, domain_to_unicode)) expect_identical(f(marked), f(x))
  # Raw bytes are no text at all.
  bytes <- x
  Encoding(bytes) <- "bytes"
  expect_identical(registrable_domain(bytes[!is.na(want)], matcher = m),
                   rep(NA_character_, sum(!is.na(want))))
})

test_that("a tab or line break inside a name is dropped, as URLs drop it, and said once", {
  m <- bundled_matcher()
  cases <- cases_table("
    input                         registrable_domain  inside
    www.bbc.co.uk<tab>200         co.uk200            TRUE
    example.com<tab>42            example.com42       TRUE
    ex<lf>ample.com               example.com         TRUE
    a.example<cr><lf>.com         example.com         TRUE
    http://a.com/x<tab>y          a.com               TRUE
    <tab>www.example.com<lf>      example.com         FALSE
    <sp>www.example.com<sp><tab>  example.com         FALSE
    <cr><lf>m\u00fcnchen.de<sp>   m\u00fcnchen.de     FALSE
    www.example.com               example.com         FALSE
    http://m\u00fcnchen.de<tab>/  m\u00fcnchen.de     TRUE
  ")
  x <- gsub("<cr>", "\r", gsub("<lf>", "\n", cases$input, fixed = TRUE), fixed = TRUE)
  x <- enc2utf8(gsub("\\\\u00fc", "\u00fc", x, fixed = TRUE))
  want <- enc2utf8(gsub("\\\\u00fc", "\u00fc", cases$registrable_domain, fixed = TRUE))
  inside <- as.logical(cases$inside)
  said <- function(expr) {
    w <- list()
    value <- withCallingHandlers(expr, warning = function(c) {
      w[[length(w) + 1L]] <<- c
      invokeRestart("muffleWarning")
    })
    list(value = value, warnings = w)
  }
  for (i in seq_along(x)) {
    r <- said(registrable_domain(x[i], matcher = m))
    expect_identical(r$value, want[i], label = x[i])
    expect_length(r$warnings, as.integer(inside[i]))
    if (inside[i]) {
      w <- r$warnings[[1]]
      expect_true(all(inherits(w, c("vorn_warning_input", "vorn_warning", "warning"), TRUE) > 0))
      expect_identical(w[c("count", "first", "read")],
                       list(count = 1L, first = x[i], read = trimws(gsub("[\t\r\n]", "", x[i]))))
      expect_match(conditionMessage(w), encodeString(x[i]), fixed = TRUE)
    }
  }
  # One warning per call however the names are answered: the count of rows,
  # the first of them.
  old <- options(vorn.chunk_size = NULL)
  on.exit(options(old))
  first <- x[which(inside)[1]]
  many <- rep(x, 5e3)
  calls <- list(
    public_suffix = function(v) public_suffix(v, matcher = m),
    registrable_domain = function(v) registrable_domain(v, matcher = m),
    is_public_suffix = function(v) is_public_suffix(v, matcher = m),
    host_parts = function(v) host_parts(v, matcher = m),
    site = function(v) site(v, matcher = m),
    domain_to_ascii = domain_to_ascii, domain_to_unicode = domain_to_unicode)
  for (fname in names(calls)) {
    f <- calls[[fname]]
    for (size in c(1, 1e6)) {
      options(vorn.chunk_size = size)
      r <- said(f(x))
      expect_length(r$warnings, 1L)
      expect_identical(r$warnings[[1]][c("count", "first")], list(count = sum(inside), first = first),
                       label = paste(fname, size))
    }
    options(vorn.chunk_size = NULL)
    for (v in list(many, factor(many, levels = rev(unique(x))))) {
      r <- said(f(v))
      expect_length(r$warnings, 1L)
      expect_identical(r$warnings[[1]][c("count", "first")],
                       list(count = 5e3L * sum(inside), first = first), label = fname)
    }
    expect_silent(f(x[!inside]))
  }
  # Two hosts or URLs side by side: one warning for both sides. (A cookie's
  # Domain attribute is a host, not a URL: it is not said.)
  r <- said(same_site(x, rev(x), matcher = m))
  expect_length(r$warnings, 1L)
  expect_identical(r$warnings[[1]][c("count", "first")], list(count = 2L * sum(inside), first = first))
  r <- said(same_site("www.example.com", x, matcher = m))
  expect_length(r$warnings, 1L)
  expect_identical(r$warnings[[1]][c("count", "first")], list(count = sum(inside), first = first))
  r <- said(is_cookie_domain_acceptable(x, "example.com", matcher = m))
  expect_length(r$warnings, 1L)
  expect_identical(r$warnings[[1]][c("count", "first")], list(count = sum(inside), first = first))
  r <- said(is_cookie_domain_acceptable(x, x, matcher = m))
  expect_length(r$warnings, 1L)
  expect_identical(r$warnings[[1]][c("count", "first")], list(count = sum(inside), first = first))
  expect_length(said(is_cookie_domain_acceptable("www.example.com", x, matcher = m))$warnings, 0L)
  # The warning is all a caller's handlers see.
  expect_s3_class(tryCatch(registrable_domain(x, matcher = m), condition = identity),
                  "vorn_warning_input")
})
