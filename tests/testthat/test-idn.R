test_that("domain_to_ascii() and domain_to_unicode() map as browsers do, then convert", {
  # Expected values from the URL Standard's reference implementation
  # (whatwg-url 17.3.2); an all-ASCII host is only lower-cased ("xn--zz").
  x <- c("m\u00fcnchen.de", "xn--mnchen-3ya.de", "M\u00dcNCHEN.DE", "www.\u98df\u72ee.\u516c\u53f8.cn",
         "\uff25\uff58\uff41\uff4d\uff50\uff4c\uff45\uff0ecom", "example.com", NA, "a..b", "xn--zz")
  expect_identical(domain_to_ascii(x),
                   c("xn--mnchen-3ya.de", "xn--mnchen-3ya.de", "xn--mnchen-3ya.de",
                     "www.xn--85x722f.xn--55qx5d.cn", "example.com", "example.com", NA, NA, "xn--zz"))
  expect_identical(domain_to_unicode(x),
                   c("m\u00fcnchen.de", "m\u00fcnchen.de", "m\u00fcnchen.de",
                     "www.\u98df\u72ee.\u516c\u53f8.cn", "example.com", "example.com", NA, NA, "xn--zz"))
  # The recipe: one site, whatever form it came in.
  sites <- registrable_domain(c("www.m\u00fcnchen.de", "xn--mnchen-3ya.de", "M\u00dcNCHEN.de"),
                              matcher = bundled_matcher())
  expect_length(unique(sites), 2L)
  expect_length(unique(domain_to_ascii(sites)), 1L)
  expect_length(unique(domain_to_unicode(sites)), 1L)
  expect_identical(domain_to_ascii(c(NA, NA)), c(NA_character_, NA_character_))
  expect_error(domain_to_ascii(1), "`x` must be a character vector", class = "vorn_error_input")
})

test_that("domain_to_unicode() decodes a name whole where that is a host, else keeps it", {
  # Each name with its Unicode form: decoded where every "xn--" label is
  # the punycode of a valid label and the name so written is a host;
  # otherwise the ASCII form, which reads back the same.
  cases <- cases_table('
input                     unicode                   why
xn--mnchen-3ya.de         m\\u00fcnchen.de          valid
XN--MNCHEN-3YA.DE         m\\u00fcnchen.de          capitals
xn--0ca.xn--4db           \\u00e0.\\u05d0           bidi_kept_across_labels
xn--4dbc.com              \\u05d0\\u05d1.com        right_to_left_beside_ascii
xn--zca.com               \\u00df.com               deviation_stays
xn--11b2ezcw70k.com       \\u0915\\u094d\\u200d\\u0937.com joiner_after_virama
http://xn--0ca.xn--4db/   \\u00e0.\\u05d0           url
\\u05d0.xn--0ca           \\u05d0.\\u00e0           mixed_forms
m\\u00fcnchen.xn--4db     m\\u00fcnchen.\\u05d0     mixed_forms
0a.xn--4db                0a.xn--4db                digit_first_beside_hebrew
xn--1-0hc.xn--4db         xn--1-0hc.xn--4db         rtl_label_starts_with_digit
xn--0ca.xn--0-zhcb98c     xn--0ca.xn--0-zhcb98c     labels_valid_alone_only
xn--ab-j1t.com            xn--ab-j1t.com            joiner_between_latin_letters
xn--a-xbb.com             xn--a-xbb.com             not_nfc
xn--a-wbb.com             xn--a-wbb.com             mark_first
xn--a-ecp.ru              xn--a-ecp.ru              invalid_label
xn--a.xn--0ca.com         xn--a.xn--0ca.com         one_label_no_punycode
xn--ss-.com               xn--ss-.com               decodes_to_ascii
xn--zz                    xn--zz                    no_punycode
10.0.0.1                  10.0.0.1                  address
0a.\\u05d0                NA                        no_host
NA                        NA                        missing
')
  x <- stringi::stri_unescape_unicode(cases$input)
  want <- stringi::stri_unescape_unicode(cases$unicode)
  got <- domain_to_unicode(x)
  expect_identical(setNames(got, cases$why), setNames(want, cases$why))
  # Alone, in a batch, as a factor and over repeats alike.
  expect_identical(vapply(x, domain_to_unicode, "", USE.NAMES = FALSE), got)
  expect_identical(domain_to_unicode(factor(rep(x, 3))), rep(got, 3))
  expect_identical(domain_to_ascii(got), domain_to_ascii(x))
  expect_identical(is.na(got), is.na(domain_to_ascii(x)))
})

test_that("the Unicode version is the data's wherever it is shown", {
  version <- unicode_version()
  expect_match(version, "^[0-9]+\\.[0-9]+$")
  expect_identical(version, sub("\\.[0-9]+$", "", uts46$unicode))
  # Help pages, from the data when they are made; every "Unicode N.N" in
  # them is the data's.
  rd <- tools::Rd_db("vorn")
  text <- unlist(lapply(rd, function(page) paste(as.character(page), collapse = "")))
  shown <- unlist(regmatches(text, gregexpr("Unicode [0-9]+\\.[0-9]+", text)))
  expect_gt(length(shown), 1)
  expect_identical(unique(shown), paste("Unicode", version))
  # README, where the sources are at hand.
  readme <- test_path("..", "..", "README.md")
  skip_if_not(file.exists(readme), "README.md is not at hand")
  lines <- readLines(readme, encoding = "UTF-8")
  shown <- unlist(regmatches(lines, gregexpr("Unicode [0-9]+\\.[0-9]+", lines)))
  expect_gt(length(shown), 0)
  expect_identical(unique(shown), paste("Unicode", version))
  # The recipe it gives replaces the data with that of the release it holds.
  tr46 <- sub("^npm tr46 ", "", uts46$source)
  expect_true(any(grepl(paste0("tools/unicode-data.sh ", tr46, " "), lines, fixed = TRUE)))
})

test_that("domain_to_unicode() reads back as domain_to_ascii() on random names", {
  # Labels of letters of both directions, digits, marks, joiners and
  # new code points, in punycode and as written, a few to a name: most
  # are valid alone, and many not beside each other.
  set.seed(7)
  pieces <- c("a", "0", "1", "-", "\u00e0", "\u05d0", "\u0627", "\u0661", "\u200c", "\u200d",
              "\u0915\u094d", "\u0301", "\u00df", "\u03c2", "\u4e2d", "A", "x", "\u06f1",
              "\u0308", "\U0003d610", "\u1b42", "\u0558")
  labels <- unique(vapply(sample(4, 5000, replace = TRUE),
                          function(n) paste(sample(pieces, n, replace = TRUE), collapse = ""), ""))
  ace <- paste0("xn--", punycode_encode(labels))
  pool <- enc2utf8(c(ace, "com", "0a", "a", "xn--a", "b1", labels[1:100]))
  x <- vapply(sample(3, 8000, replace = TRUE),
              function(n) paste(sample(pool, n, replace = TRUE), collapse = "."), "")
  ascii <- domain_to_ascii(x)
  unicode <- domain_to_unicode(x)
  expect_gt(sum(!is.na(ascii)), 5000)
  expect_gt(sum(has_non_ascii(unicode[!is.na(unicode)])), 500)
  expect_gt(sum(!has_non_ascii(unicode[!is.na(unicode)]) &
                  grepl("xn--", unicode[!is.na(unicode)], fixed = TRUE)), 500)
  expect_identical(is.na(unicode), is.na(ascii))
  expect_identical(domain_to_ascii(unicode), ascii)
  some <- sample(length(x), 200)
  expect_identical(vapply(x[some], domain_to_unicode, "", USE.NAMES = FALSE), unicode[some])
})
