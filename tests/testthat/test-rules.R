fixture <- c(
  "// a small list",
  "top",
  "// ===BEGIN ICANN DOMAINS===",
  "test",
  "CO.test   trailing words are ignored",
  "*.wild.test",
  "!keep.wild.test",
  "// ===END ICANN DOMAINS===",
  "",
  "// ===BEGIN PRIVATE DOMAINS===",
  "host.test",
  "*.users.host.test",
  "co.test",
  "// ===END PRIVATE DOMAINS===",
  "after"
)

test_that("rules are parsed with their kind, key and section", {
  rules <- psl_rules(text = fixture)
  expect_identical(rules$rule, c("top", "test", "CO.test", "*.wild.test", "!keep.wild.test",
                                 "host.test", "*.users.host.test", "co.test", "after"))
  expect_identical(rules$key, c("top", "test", "co.test", "wild.test", "keep.wild.test",
                                "host.test", "users.host.test", "co.test", "after"))
  expect_identical(rules$kind, c("normal", "normal", "normal", "wildcard", "exception",
                                 "normal", "wildcard", "normal", "normal"))
  expect_identical(rules$section, c("icann", "icann", "icann", "icann", "icann",
                                    "private", "private", "private", "icann"))
  # CRLF line ends, a byte-order mark and one string holding every line.
  file <- tempfile()
  writeBin(charToRaw(paste0("\ufeff", paste(fixture, collapse = "\r\n"), "\r\n")), file)
  expect_identical(psl_rules(file)[names(rules)], rules[names(rules)])
  expect_identical(psl_rules(text = paste(fixture, collapse = "\n"))$key, rules$key)
  expect_identical(nrow(psl_rules(text = character())), 0L)
  # Whitespace ends a rule, so a line that starts with it holds none.
  expect_identical(psl_rules(text = c(" lead", "\tx.y", "ok\tz", "a.B \t c"))$key, c("ok", "a.b"))
  expect_error(psl_rules(text = c("ok", "a..b trailing")), "text:2: invalid rule 'a..b': empty label",
               fixed = TRUE)
  expect_identical(public_suffix("a.b", matcher = psl_matcher(psl_rules(text = ""))), "b")
})

test_that("sections and kinds interplay under each section filter", {
  m <- psl_matcher(psl_rules(text = fixture))
  hosts <- c("a.b.co.test", "x.y.wild.test", "keep.wild.test", "a.b.users.host.test",
             "blog.host.test")
  expect_identical(registrable_domain(hosts, matcher = m),
                   c("b.co.test", "x.y.wild.test", "keep.wild.test",
                     "a.b.users.host.test", "blog.host.test"))
  expect_identical(host_parts(hosts, matcher = m)$section,
                   c("icann", "icann", "icann", "private", "private"))
  expect_identical(registrable_domain(hosts, "icann", matcher = m),
                   c("b.co.test", "x.y.wild.test", "keep.wild.test", "host.test", "host.test"))
  expect_identical(host_parts(hosts, "private", matcher = m)$public_suffix,
                   c("co.test", "test", "test", "b.users.host.test", "host.test"))
  expect_identical(host_parts(hosts, "private", matcher = m)$section,
                   c("private", NA, NA, "private", "private"))
})

test_that("Unicode rules also match in their punycode form", {
  rules <- psl_rules(text = c("\u516c\u53f8.cn", "*.\u98df\u72ee", "!www.\u98df\u72ee"))
  expect_identical(rules$rule, c("\u516c\u53f8.cn", "*.\u98df\u72ee", "!www.\u98df\u72ee",
                                 "xn--55qx5d.cn", "*.xn--85x722f", "!www.xn--85x722f"))
  expect_identical(rules$kind, rep(c("normal", "wildcard", "exception"), 2))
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
  both <- rbind(psl_rules(text = fixture), psl_rules(text = "// ===BEGIN PRIVATE DOMAINS===\nmy.top"))
  expect_identical(registrable_domain("a.b.my.top", matcher = psl_matcher(both)), "b.my.top")
  expect_snapshot(print(psl_matcher(psl_rules(text = fixture))))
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
  expect_identical(unname(known), domain_to_ascii(names(known)))
  # Keys it does not know are encoded.
  expect_identical(ascii_forms(c(names(known)[1], "b\u00fccher.example")),
                   c(unname(known[1]), "xn--bcher-kva.example"))
})

test_that("rule text that is not valid UTF-8 is refused; Latin-1 text is read", {
  expect_error(psl_rules(text = c("com", "a\xffb.com")),
               "`text` must be UTF-8 text; element 2 is not")
  latin <- iconv("m\u00fcnchen.de", "UTF-8", "latin1")
  expect_identical(psl_rules(text = latin)$key, c("m\u00fcnchen.de", "xn--mnchen-3ya.de"))
})
