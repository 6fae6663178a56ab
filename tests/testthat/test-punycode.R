# Labels and their Punycode forms, from RFC 3492 section 7.1 (A, B, C, D, L,
# M, R, S), well-known IDN TLDs, and common German examples.
known <- data.frame(
  unicode = c(
    "\u516c\u53f8",
    "\u4e2d\u56fd",
    "\u98df\u72ee",
    "b\u00fccher",
    "m\u00fcnchen",
    "\U0001F600",
    paste0(
      "\u0644\u064a\u0647\u0645\u0627\u0628\u062a\u0643\u0644\u0645\u0648",
      "\u0634\u0639\u0631\u0628\u064a\u061f"
    ),
    "\u4ed6\u4eec\u4e3a\u4ec0\u4e48\u4e0d\u8bf4\u4e2d\u6587",
    "\u4ed6\u5011\u7232\u4ec0\u9ebd\u4e0d\u8aaa\u4e2d\u6587",
    "Pro\u010dprost\u011bnemluv\u00ed\u010desky",
    "3\u5e74B\u7d44\u91d1\u516b\u5148\u751f",
    "\u5b89\u5ba4\u5948\u7f8e\u6075-with-SUPER-MONKEYS",
    "\u305d\u306e\u30b9\u30d4\u30fc\u30c9\u3067",
    "-> $1.00 <-"
  ),
  puny = c(
    "55qx5d",
    "fiqs8s",
    "85x722f",
    "bcher-kva",
    "mnchen-3ya",
    "e28h",
    "egbpdaj6bu4bxfgehfvwxn",
    "ihqwcrb4cv8a8dqg056pqjye",
    "ihqwctvzc91f659drss3x8bo0yb",
    "Proprostnemluvesky-uyb24dma41a",
    "3B-ww4c5e180e575a65lsy2b",
    "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n",
    "d9juau41awczczp",
    "-> $1.00 <--"
  ),
  stringsAsFactors = FALSE
)

# Names and their ASCII forms: labels are mapped one by one, with empty
# labels and a trailing dot kept where they are.
names <- data.frame(
  unicode = c(
    "www.\u98df\u72ee.\u516c\u53f8.cn",
    "\u4e2d\u56fd.",
    "a..\u516c\u53f8",
    ".\u4e2d\u56fd",
    "b\u00fccher.example",
    "\u98df\u72ee\u4e2d\u56fd",
    "example.com",
    NA
  ),
  ascii = c(
    "www.xn--85x722f.xn--55qx5d.cn",
    "xn--fiqs8s.",
    "a..xn--55qx5d",
    ".xn--fiqs8s",
    "xn--bcher-kva.example",
    "xn--fiqs8scnybw8a",
    "example.com",
    NA
  ),
  stringsAsFactors = FALSE
)

plain <- c("example.com", "a.b.", "", "..", NA, "xn-.test", "co.uk")

test_that("encoding gives the known Punycode forms", {
  expect_identical(punycode_encode(known$unicode), known$puny)
  expect_identical(punycode_encode(c(NA, "\u4e2d\u56fd")), c(NA, "fiqs8s"))
})

test_that("decoding gives the known labels, whatever the digits' case", {
  expect_identical(punycode_decode(known$puny), known$unicode)
  expect_identical(
    punycode_decode(c("55QX5D", "Proprostnemluvesky-UYB24DMA41A")),
    c("\u516c\u53f8", "Pro\u010dprost\u011bnemluv\u00ed\u010desky")
  )
})

test_that("decoding answers NA, not an error, for input that is not Punycode", {
  bad <- c(
    NA,
    "ab!c",           # not a digit
    "\u00fc",         # not ASCII
    "9",              # ends inside a number
    "0000001",        # ends inside a number
    "wu0c",           # a surrogate
    "99999z",         # past U+10FFFF
    "99999999999999"  # overflows
  )
  expect_identical(punycode_decode(bad), rep(NA_character_, length(bad)))
})

test_that("decoding undoes encoding on random mixed labels", {
  set.seed(3492)
  pool <- c(utf8ToInt("abcxyz09-"), 0xc0:0xff, 0x4e00:0x4fff, 0x1f600)
  x <- vapply(seq_len(300), function(i) {
    intToUtf8(sample(pool, sample(1:15, 1), replace = TRUE))
  }, character(1))
  encoded <- punycode_encode(x)
  expect_true(all(grepl("^[a-z0-9-]*$", encoded)))
  expect_identical(punycode_decode(encoded), x)
})

test_that("ascii_labels maps non-ASCII labels only", {
  expect_identical(ascii_labels(names$unicode), names$ascii)
  latin1 <- iconv("m\u00fcnchen.de", "UTF-8", "latin1")
  expect_identical(ascii_labels(latin1), "xn--mnchen-3ya.de")
  expect_identical(ascii_labels(plain), plain)
})

test_that("unicode_labels maps xn-- labels back", {
  expect_identical(unicode_labels(names$ascii), names$unicode)
  expect_identical(unicode_labels(plain), plain)
  expect_identical(
    unicode_labels(c("XN--55QX5D.cn", "a.Xn--Fiqs8s")),
    c("\u516c\u53f8.cn", "a.\u4e2d\u56fd")
  )
})

test_that("unicode_labels leaves labels alone that do not decode", {
  # Undecodable, or decoding to plain ASCII, which would alias "abc".
  kept <- c("xn--9.com", "xn--.cn", "www.xn--99999z.cn", "xn--abc-.com")
  expect_identical(unicode_labels(kept), kept)
})
