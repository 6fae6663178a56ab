# Unicode's conformance file for UTS #46 (IdnaTestV2.txt, 17.0.0), every
# line, under the URL Standard's profile: nontransitional, CheckHyphens,
# UseSTD3ASCIIRules and VerifyDnsLength off, so the status codes V2, V3,
# U1, A4_1, A4_2 and X4_2 do not apply. Where the URL Standard or vorn
# reads a host otherwise, the expected answer says so, with its reason.
# vorn's data is of a later Unicode version than the file (no file of that
# version can be had here): the lines that hold a code point whose data
# changed since (idna_changes()) no longer hold as written, and are left
# out of the file's tests and checked on their own.
idna_lines <- function(changed = FALSE) {
  con <- gzfile(test_path("fixtures", "IdnaTestV2.txt.gz"), encoding = "UTF-8")
  on.exit(close(con))
  lines <- readLines(con, encoding = "UTF-8")
  line <- seq_along(lines)
  keep <- nzchar(lines) & !startsWith(lines, "#")
  # Two lines hold a lone surrogate, which no R string can.
  keep <- keep & !grepl("\\\\u[Dd][89ABab]", lines)
  if (!changed) keep <- keep & !line %in% idna_changes()$line
  line <- line[keep]
  lines <- lines[keep]
  cols <- do.call(rbind, strsplit(lines, ";", fixed = TRUE))[, 1:5]
  cols <- trimws(cols)
  unescape <- function(v) {
    v <- stringi::stri_unescape_unicode(v)
    v[v == "\"\""] <- ""
    v
  }
  t <- data.frame(source = unescape(cols[, 1]), unicode = unescape(cols[, 2]),
                  unicode_status = cols[, 3], ascii = unescape(cols[, 4]),
                  ascii_status = cols[, 5], line = line, stringsAsFactors = FALSE)
  t$unicode[!nzchar(cols[, 2])] <- t$source[!nzchar(cols[, 2])]
  t$ascii[!nzchar(cols[, 4])] <- t$unicode[!nzchar(cols[, 4])]
  t$ascii_status[!nzchar(t$ascii_status)] <- t$unicode_status[!nzchar(t$ascii_status)]
  codes <- function(s) {
    s <- strsplit(gsub("[][ ]", "", s), ",", fixed = TRUE)
    vapply(s, function(c) any(!c %in% c("V2", "V3", "U1", "A4_1", "A4_2", "X4_2")), TRUE)
  }
  t$error <- codes(t$unicode_status) | codes(t$ascii_status)
  t
}

# The lines of the conformance file that hold a code point whose UTS #46
# data changed between the file's Unicode version and vorn's (status,
# mapping or character classes), with the change and the answers of the
# URL Standard's reference implementation on vorn's version: the host
# (whatwg-url) and the Unicode form (its tr46); NA where either fails.
# Made by tools/idna-changes.sh from the two versions' data.
idna_changes <- function() {
  t <- utils::read.delim(test_path("fixtures", "idna-changes.tsv"), quote = "", na.strings = "NA",
                         colClasses = c("integer", rep("character", 4)), encoding = "UTF-8")
  for (col in c("source", "ref_host", "ref_unicode")) {
    t[[col]] <- stringi::stri_unescape_unicode(t[[col]])
  }
  t
}

# What the URL Standard's host parser makes of a domain that UTS #46 has
# processed (`value`, NA on error), and then vorn: a forbidden domain code
# point fails; a name ending in a number must be an IPv4 address; one
# trailing dot goes and empty labels fail.
url_host_of <- function(value) {
  value <- sub("\\.$", "", value)
  bad <- grepl("[ \\x00-\\x1f\\x7f#/:<>?@\\[\\\\\\]^|%]", value, perl = TRUE) |
    !grepl("^[^.]+(\\.[^.]+)*$", value)
  value[bad] <- NA
  # (No such name in the file is a valid address.)
  value[grepl("(^|\\.)([0-9]+|0x[0-9a-f]*)$", value)] <- NA
  value
}

test_that("domain_to_ascii() and domain_to_unicode() pass Unicode's conformance file", {
  t <- idna_lines()
  expect_gt(nrow(t), 6000)
  ascii_source <- !grepl("[^\\x01-\\x7f]", t$source, perl = TRUE)
  # Characters a URL reads as syntax (and "%", which it decodes): those
  # sources are read as hosts, past the URL steps.
  url_syntax <- grepl("[/?#@:%\\[\\]\\\\]", t$source, perl = TRUE)
  got_ascii <- domain_to_ascii(t$source)
  got_unicode <- domain_to_unicode(t$source)
  inner <- read_names(t$source[url_syntax])$host
  got_ascii[url_syntax] <- domain_to_ascii(inner)
  got_unicode[url_syntax] <- domain_to_unicode(inner)

  # An all-ASCII host is only lower-cased by the URL Standard, errors or not.
  lower <- chartr(paste(LETTERS, collapse = ""), paste(letters, collapse = ""), t$source)
  want_ascii <- ifelse(ascii_source, lower, ifelse(t$error, NA, t$ascii))
  want_ascii <- url_host_of(want_ascii)
  expect_identical(got_ascii, want_ascii)

  # In Unicode form, an all-ASCII host shows each "xn--" label that decodes
  # to a valid label decoded; that is the conformance file's answer where
  # the name has no error.
  want_unicode <- ifelse(t$error, NA, t$unicode)
  want_unicode <- url_host_of(ifelse(is.na(want_unicode), NA, want_unicode))
  plain <- !ascii_source | !t$error
  expect_identical(got_unicode[plain], want_unicode[plain])
  # Where it has one, each label is the source's or the file's decoded one.
  rest <- which(!plain & !is.na(got_unicode))
  expect_gt(length(rest), 100)
  label_ok <- vapply(rest, function(i) {
    g <- strsplit(got_unicode[i], ".", fixed = TRUE)[[1]]
    a <- strsplit(sub("\\.$", "", lower[i]), ".", fixed = TRUE)[[1]]
    u <- strsplit(sub("\\.$", "", t$unicode[i]), ".", fixed = TRUE)[[1]]
    length(g) == length(a) && all(g == a | g == u[seq_along(a)])
  }, TRUE)
  expect_identical(t$source[rest[!label_ok]], character())
})

test_that("domain_to_unicode() reads back as domain_to_ascii() for every source", {
  # Whatever it decodes or keeps, the ASCII form is the same, and every
  # name answered in one form is answered in the other.
  t <- idna_lines(changed = TRUE)
  ascii <- domain_to_ascii(t$source)
  unicode <- domain_to_unicode(t$source)
  expect_gt(sum(!is.na(unicode)), 2500)
  expect_identical(is.na(unicode), is.na(ascii))
  expect_identical(domain_to_ascii(unicode), ascii)
  # All-ASCII sources with "xn--" labels: many shown decoded, many kept.
  ace <- !has_non_ascii(t$source) & grepl("(^|\\.)xn--", ascii) & !is.na(ascii)
  expect_gt(sum(ace & has_non_ascii(unicode)), 100)
  expect_gt(sum(ace & !has_non_ascii(unicode)), 500)
})

test_that("lines whose code points changed since the file read as the reference does now", {
  # Code points the file's version left unassigned and refuses, which vorn's
  # Unicode assigns (CJK ideographs, Arabic letters), and a mark whose bidi
  # class changed (U+1B42): the file's answers for these lines do not hold,
  # and each is checked against the reference implementation on vorn's data.
  ch <- idna_changes()
  every <- idna_lines(changed = TRUE)
  expect_gt(nrow(ch), 50)
  expect_identical(ch$source, every$source[match(ch$line, every$line)])
  expect_identical(nrow(idna_lines()) + nrow(ch), nrow(every))
  # The table was made for the data vorn holds: each status change ends in
  # the status vorn's table gives.
  m <- regmatches(ch$changed, gregexpr("U\\+[0-9A-F]+ [a-z]+(?: to [0-9a-f ]+)? -> [a-z]+",
                                        ch$changed, perl = TRUE))
  m <- unique(unlist(m))
  expect_gt(length(m), 10)
  cp <- strtoi(sub("^U\\+([0-9A-F]+) .*", "\\1", m), 16L)
  now <- sub(".* -> ", "", m)
  expect_identical(as.character(uts46$status[findInterval(cp, uts46$start)]), now)
  # vorn drops one trailing dot and refuses empty labels; an all-ASCII host
  # the reference cannot show in Unicode stays in its ASCII form.
  want <- function(h) {
    h <- sub("\\.$", "", h)
    h[grepl("^\\.|\\.\\.|^$", h)] <- NA
    h
  }
  expect_identical(domain_to_ascii(ch$source), want(ch$ref_host))
  kept <- is.na(ch$ref_unicode) & !has_non_ascii(ch$source)
  want_unicode <- ifelse(kept, ch$ref_host, ch$ref_unicode)
  want_unicode[is.na(ch$ref_host)] <- NA
  expect_gt(sum(!is.na(want_unicode) & has_non_ascii(want_unicode)), 2)
  expect_identical(domain_to_unicode(ch$source), want(want_unicode))
})

test_that("code points read as the URL Standard's reference implementation reads them", {
  # Every 37th code point below U+30000 and every 1009th, as "a?b.com" and
  # "?.com", with the hosts whatwg-url 17.3.2 (Unicode 18.0) gives them
  # (tools/test-fixtures.sh; tools/sweep.R compares every code point).
  ref <- utils::read.delim(gzfile(test_path("fixtures", "code-points.tsv.gz")), header = FALSE,
                           quote = "", na.strings = "NA", encoding = "UTF-8",
                           colClasses = c("integer", "character", "character"))
  ch <- intToUtf8(ref[[1]], multiple = TRUE)
  Encoding(ch) <- "UTF-8"
  # vorn drops one trailing dot and refuses empty labels.
  want <- function(h) {
    h <- sub("\\.$", "", h)
    h[grepl("^\\.|\\.\\.|^$", h)] <- NA
    h
  }
  expect_identical(domain_to_ascii(paste0("a", ch, "b.com")), want(ref[[2]]))
  expect_identical(domain_to_ascii(paste0(ch, ".com")), want(ref[[3]]))
})

test_that("code points taken as ones NFC leaves are, by ICU", {
  # Only names holding another are handed to ICU's NFC.
  cp <- c(0:0xD7FF, 0xE000:0x10FFFF)
  stable <- bitwAnd(uts46_info(cp), nfc_bit) == 0L
  expect_gt(sum(stable), 150000)
  ch <- intToUtf8(cp[stable], multiple = TRUE)
  expect_false(any(stringi::stri_detect_charclass(ch, "[[:^NFC_QC=Y:][:^ccc=0:]]")))
  # The NFC bit lies above the status and every class bit.
  expect_identical(nfc_bit, bitwShiftL(1L, 3L + length(uts46$class_names)))
  # Status and classes, read by table or by page, are those of the ranges.
  expect_identical(bitwAnd(uts46_info(cp), nfc_bit - 1L), info_of(cp))
})

test_that("names the screen keeps as they are pass the full steps unchanged", {
  # A guard: uts46_kept() restates in patterns and ICU sets (built from
  # the grammar block of R/grammar.R) what the steps decide. A change to what
  # a label may hold that one of them misses fails here.
  # Most non-ASCII names skip the steps; none that the steps would change
  # or refuse may: NFC that composes two starters (Hangul jamo, Oriya vowel
  # signs), marks, joiners, right-to-left letters, capitals, compatibility
  # forms, ignored code points, ideographic dots, "xn--" and numeric labels,
  # and the bidi rule on right-to-left names (Arabic and other digits,
  # marks, labels that mix directions).
  set.seed(3)
  pieces <- c("a", "x", "1", "-", ".", "\u00fc", "\u1100", "\u1161", "\u11a8", "\uac00",
              "\u0b47", "\u0b3e", "\u0301", "\u200c", "\u200d", "\u05d0", "\u0628", "\u00df",
              "\u03c2", "\u00c9", "\uff41", "\u00ad", "\u2160", "\u0915", "\u094d", "\u3002",
              "xn--", "0x", "\u4e2d", "\u0e01", "\u0e31", "\ufeff", "\u05d1\u05d2", "\u0627",
              "\u0661", "\u06f1", "\u064b", "_", "\ufb1d", "\u05d0.", ".\u0628", "\u093e",
              "\u0902", ".\u093e", "\u0915\u093e", "\u0378", "\uffff")
  rtl_pieces <- c("\u05d0", "\u05d1\u05d2", "\u0627", "\u0628", "a", "b1", "-", "_", ".", "1",
                  "\u0661", "\u06f1", "\u064b", "xn--", "\ufb1d", "\u00fc")
  x <- c(vapply(sample(6, 20000, replace = TRUE),
                function(n) paste(sample(pieces, n, replace = TRUE), collapse = ""), ""),
         vapply(sample(5, 5000, replace = TRUE),
                function(n) paste(sample(rtl_pieces, n, replace = TRUE), collapse = ""), ""))
  x <- unique(enc2utf8(x))
  x <- x[has_non_ascii(x)]
  screen <- uts46_kept(x)
  kept <- screen$kept
  expect_gt(sum(kept), 500)
  expect_gt(sum(!kept), 500)
  rtl <- grepl("[\u05d0-\u05ea\u0627\u0628]", x)
  expect_gt(sum(kept & rtl), 50)
  marks <- grepl("[\u093e\u0902\u0e31]", x)
  expect_gt(sum(kept & marks), 200)
  full <- uts46_names(x[kept])
  expect_identical(full$host, x[kept])
  expect_identical(full$key, x[kept])
  expect_false(any(full$number))
  # Those it refuses (for a disallowed code point), the steps refuse too.
  refused <- screen$refused
  expect_gt(length(refused), 500)
  expect_true(all(is.na(uts46_names(x[refused])$host)))
  expect_false(any(kept[refused]))
})

test_that("ASCII labels of right-to-left names keep the bidi rule", {
  # RFC 5893 asks of an ASCII label no more than a left-to-right one's
  # rules: it starts with a letter and ends with a letter or digit (every
  # printable character may stand between). That model, against the
  # code points' classes, alone and beside a Hebrew label.
  set.seed(4)
  printable <- strsplit(rawToChar(as.raw(0x21:0x7e)), "")[[1]]
  printable <- setdiff(printable, c(".", LETTERS))
  labels <- unique(c(vapply(sample(4, 5000, replace = TRUE), function(n) {
    paste(sample(c(printable, letters, 0:9), n, replace = TRUE), collapse = "")
  }, ""), "a", "0", "a-", "a0", "-a", "a-b", "a_", "ab!", "a!b"))
  ok <- grepl("^[a-z]([!-~]*[a-z0-9])?$", labels)
  expect_gt(sum(ok), 500)
  expect_gt(sum(!ok), 500)
  # The pattern, and the code points' classes with the bidi rule applied.
  expect_identical(ascii_bidi_ok(labels), ok)
  p <- code_points(labels)
  expect_identical(bidi_ok(p$owner, uts46_info(p$cp), length(labels)), ok)
  # As hosts, only labels that are no URL syntax, no forbidden code point
  # and no "xn--" label.
  host <- labels[!grepl("[%/?#@:<>\\[\\]\\\\^|]|^xn--", labels, perl = TRUE)]
  expect_gt(length(host), 1000)
  expect_identical(!is.na(domain_to_ascii(paste0(host, ".\u05d0"))),
                   grepl("^[a-z]([!-~]*[a-z0-9])?$", host))
})

test_that("\"_\" stands in labels, as browsers accept it, on the screen and the steps alike", {
  # The screen keeps the lower-case names; the upper-case ones and those
  # with an "xn--" label take the full steps. Beside a right-to-left
  # label, an ASCII one must start with a letter and end with a letter or
  # digit, "_" between.
  cases <- data.frame(
    x = c("a_b.m\u00fcnchen.de", "A_B.M\u00dcNCHEN.DE", "_.m\u00fcnchen.de",
          "a_b.xn--mnchen-3ya.de", "\u00fc_\u00fc.de", "a_b.\u0915\u093e",
          "a_b.\u05d0", "A_B.\u05d0", "a_.\u05d0", "_a.\u05d0"),
    ascii = c("a_b.xn--mnchen-3ya.de", "a_b.xn--mnchen-3ya.de", "_.xn--mnchen-3ya.de",
              "a_b.xn--mnchen-3ya.de", "xn--_-dhab.de", "a_b.xn--11b6f",
              "a_b.xn--4db", "a_b.xn--4db", NA, NA),
    stringsAsFactors = FALSE
  )
  x <- enc2utf8(cases$x)
  expect_identical(domain_to_ascii(x), cases$ascii)
  expect_identical(vapply(x, domain_to_ascii, "", USE.NAMES = FALSE), cases$ascii)
  expect_identical(uts46_kept(x)$kept[c(1, 2, 7, 8)], c(TRUE, FALSE, TRUE, FALSE))
})
