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

test_that("xn-- labels of ASCII names are matched decoded where they decode", {
  ascii <- c("www.xn--85x722f.xn--55qx5d.cn", "xn--bcher-kva.example", "xn--fiqs8scnybw8a",
             "example.com")
  expect_identical(unicode_form(ascii), c("www.\u98df\u72ee.\u516c\u53f8.cn",
                                          "b\u00fccher.example", "\u98df\u72ee\u4e2d\u56fd",
                                          "example.com"))
  # Undecodable, decoding to plain ASCII (which would alias "abc"), or to a
  # label UTS #46 refuses (a capital): left as they are.
  kept <- c("xn--9.com", "xn--.cn", "www.xn--99999z.cn", "xn--abc-.com", "xn--tda.com",
            "xn--a-ecp.ru")
  expect_identical(unicode_form(kept), replace(kept, 5, "\u00fc.com"))
})

# A plain reading of RFC 3492, one label and one code point at a time, to
# check the vectorised code against. Like the package, it takes integers
# up to 2^48 only.
ref_adapt <- function(delta, numpoints, first) {
  delta <- if (first) delta %/% 700 else delta %/% 2
  delta <- delta + delta %/% numpoints
  k <- 0
  while (delta > 455) {
    delta <- delta %/% 35
    k <- k + 36
  }
  k + (36 * delta) %/% (delta + 38)
}

ref_threshold <- function(k, bias) min(max(k - bias, 1), 26)

ref_digit <- function(d) if (d < 26) d + 97 else d + 22

ref_encode <- function(label) {
  input <- utf8ToInt(label)
  out <- input[input < 128]
  b <- h <- length(out)
  if (b > 0) out <- c(out, 45)
  n <- 128
  delta <- 0
  bias <- 72
  while (h < length(input)) {
    m <- min(input[input >= n])
    delta <- delta + (m - n) * (h + 1)
    n <- m
    for (c in input) {
      if (c < n) delta <- delta + 1
      if (c == n) {
        q <- delta
        k <- 36
        repeat {
          t <- ref_threshold(k, bias)
          if (q < t) break
          out <- c(out, ref_digit(t + (q - t) %% (36 - t)))
          q <- (q - t) %/% (36 - t)
          k <- k + 36
        }
        out <- c(out, ref_digit(q))
        bias <- ref_adapt(delta, h + 1, h == b)
        delta <- 0
        h <- h + 1
      }
    }
    delta <- delta + 1
    n <- n + 1
  }
  intToUtf8(out)
}

ref_decode <- function(label) {
  if (is.na(label)) return(NA_character_)
  input <- utf8ToInt(label)
  if (any(input >= 128)) return(NA_character_)
  # Code points before the last hyphen are basic; with none before it,
  # the hyphen is read as a (bad) digit.
  b <- max(c(0, which(input == 45))) - 1
  if (b < 1) b <- 0
  out <- input[seq_len(b)]
  p <- if (b > 0) b + 2 else 1
  n <- 128
  i <- 0
  bias <- 72
  while (p <= length(input)) {
    old <- i
    w <- 1
    k <- 36
    repeat {
      if (p > length(input)) return(NA_character_)
      c <- input[p]
      d <- if (c >= 48 && c <= 57) c - 22 else
        if (c >= 65 && c <= 90) c - 65 else
          if (c >= 97 && c <= 122) c - 97 else return(NA_character_)
      p <- p + 1
      i <- i + d * w
      if (i > 2^48) return(NA_character_)
      t <- ref_threshold(k, bias)
      if (d < t) break
      w <- w * (36 - t)
      if (w > 2^48) return(NA_character_)
      k <- k + 36
    }
    size <- length(out) + 1
    bias <- ref_adapt(i - old, size, old == 0)
    n <- n + i %/% size
    i <- i %% size
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return(NA_character_)
    out <- append(out, n, after = i)
    i <- i + 1
  }
  intToUtf8(out)
}

# Random labels: basic code points (letters of both cases, digits,
# hyphens), and others from a few blocks, astral ones included.
random_labels <- function(n, lengths) {
  pools <- list(
    c(utf8ToInt("abcxyzABCXYZ0189"), 45, 45),
    0x80:0x17f, 0x430:0x44f, 0x4e00:0x4fff,
    c(0x1f600:0x1f64f, 0x10000:0x10010, 0x10fff0:0x10ffff)
  )
  vapply(seq_len(n), function(i) {
    pool <- unlist(pools[sample(length(pools), sample(1:3, 1))])
    intToUtf8(sample(pool, sample(lengths, 1), replace = TRUE))
  }, character(1))
}

test_that("encoding and decoding agree with the reference on random labels", {
  set.seed(1)
  x <- c(random_labels(250, 0:20), random_labels(40, 21:100),
         random_labels(10, 101:300))
  expected <- vapply(x, ref_encode, character(1), USE.NAMES = FALSE)
  expect_identical(punycode_encode(x), expected)
  expect_identical(punycode_decode(expected), x)
})

# Strings of digits (in either case), hyphens and a stray "!", and valid
# Punycode with one digit changed: much of it fails (too short, too large,
# out of range, a bad character), and the rest decodes to something.
random_input <- function(n) {
  chars <- c(letters, LETTERS[1:6], 0:9, "-", "-", "!")
  made <- vapply(seq_len(n), function(i) {
    paste(sample(chars, sample(c(1:12, 60, 300), 1), replace = TRUE),
          collapse = "")
  }, character(1))
  good <- punycode_encode(random_labels(n, 1:40))
  at <- sample(nchar(good), n, replace = TRUE)
  substr(good, at, at) <- sample(c(letters, 0:9), n, replace = TRUE)
  c(made, good, "", "-", "--", "a-", "-a", "9", "99999999999999")
}

test_that("decoding agrees with the reference on arbitrary input", {
  set.seed(2)
  x <- random_input(300)
  expected <- vapply(x, ref_decode, character(1), USE.NAMES = FALSE)
  expect_identical(punycode_decode(x), expected)
  # Alone, too: a call may have no label with digits, or none that decodes.
  for (i in c(1:5, length(x) - 0:6)) {
    expect_identical(punycode_decode(x[i]), expected[i])
  }
  expect_identical(punycode_decode(character()), character())
  expect_identical(punycode_encode(character()), character())
})

test_that("labels read as many short blocks, joined, decode the same", {
  # Long labels are read in blocks of digits from many points at once;
  # tiny blocks make modest labels take that path, joins and all.
  set.seed(3)
  x <- random_labels(60, 20:200)
  encoded <- punycode_encode(x)
  input <- random_input(100)
  expected <- vapply(input, ref_decode, character(1), USE.NAMES = FALSE)
  for (block in c(1, 3, 16)) {
    expect_identical(puny_decode_all(encoded, block = block), x)
    expect_identical(puny_decode_all(input, block = block), expected)
  }
})

test_that("smaller earlier values are counted alike pair by pair and by halves", {
  set.seed(6)
  size <- c(sample(0:12, 200, replace = TRUE), 40, 1)
  group <- rep(seq_along(size), size)
  x <- sample(5, length(group), replace = TRUE)
  naive <- unlist(lapply(split(x, factor(group, seq_along(size))), function(v) {
    vapply(seq_along(v), function(i) sum(v[seq_len(i - 1L)] < v[i]), 0L)
  }), use.names = FALSE)
  expect_identical(puny_dominance(x, group, length(size), pairs = Inf), naive)
  expect_identical(puny_dominance(x, group, length(size), pairs = 0), naive)
})

test_that("a label of 30,000 characters round-trips", {
  # The first one's delta is 0xFC - 0x80 = 124, written "tda"; each one
  # after it is the very next state, delta 0, written "a".
  long <- strrep("\u00fc", 30000)
  expect_identical(punycode_encode(long), paste0("td", strrep("a", 30000)))
  set.seed(4)
  mixed <- intToUtf8(sample(
    c(utf8ToInt("ab-9"), 0xe0:0x17f, 0x4e00:0x9fff, 0x1f600:0x1f64f),
    30000, replace = TRUE
  ))
  x <- c(long, mixed)
  expect_identical(punycode_decode(punycode_encode(x)), x)
})

test_that("names are mapped label by label, as the reference maps them", {
  set.seed(5)
  labels <- c(random_labels(200, 0:12), "", "", "xn-", "a-b")
  labels <- labels[!grepl("^xn--", labels, ignore.case = TRUE)]
  sizes <- sample(1:5, 150, replace = TRUE)
  parts <- split(sample(labels, sum(sizes), replace = TRUE),
                 rep(seq_along(sizes), sizes))
  x <- vapply(parts, paste, character(1), collapse = ".", USE.NAMES = FALSE)
  ascii <- vapply(parts, function(part) {
    wide <- has_non_ascii(part)
    part[wide] <- paste0("xn--", vapply(part[wide], ref_encode, character(1)))
    paste(part, collapse = ".")
  }, character(1), USE.NAMES = FALSE)
  expect_identical(ascii_labels(x), ascii)
})
