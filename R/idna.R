# UTS #46 processing of domain names, as the URL Standard applies it:
# nontransitional; CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off;
# CheckJoiners and CheckBidi on. The data is Unicode's (R/sysdata.rda,
# object `uts46`, from tools/unicode-data.sh), so a name gives the same
# host on every machine; only NFC comes from the ICU that stringi holds.
#
# Every step runs over the code points of all labels (or names) at once:
# each is a run of rows in one long vector.

# What the steps need to know of each code point, as one integer: its
# status in the mapping table (the low three bits, as `status_code`), the
# character classes (a bit each, from `uts46_bit()`), and whether ICU's
# NFC (the one the steps use) may change a string that holds it. Most code
# points are in the Basic Multilingual Plane, where a table built on first
# use answers without a search.
uts46_info <- function(cp) {
  if (is.null(the$info_bmp)) {
    bmp <- 0:0xFFFF
    # A string of code points whose NFC quick check is "yes" and whose
    # combining class is 0 is in NFC. (Surrogates make no string.)
    text <- intToUtf8(replace(bmp, bmp >= 0xD800 & bmp <= 0xDFFF, 0xFFFDL), multiple = TRUE)
    nfc <- stringi::stri_detect_charclass(text, nfc_unsafe)
    the$info_bmp <- info_of(bmp) + nfc_bit * nfc
  }
  info <- the$info_bmp[cp + 1L]
  beyond <- which(cp > 0xFFFF)
  if (length(beyond)) info[beyond] <- info_beyond(cp[beyond])
  info
}

# Beyond the Basic Multilingual Plane, NFC may change only marks (ccc is 0
# but for marks, and every valid code point but a mark has NFC_QC=Y there)
# and code points that are not valid: the tests check this against ICU.
# Most pages of 256 code points there hold one range of the table, and
# answer without a search.
info_beyond <- function(cp) {
  if (is.null(the$info_pages)) {
    info_of(0L)
    start <- the$info_ranges$start
    info <- the$info_ranges$info
    status <- bitwAnd(info, 7L)
    nfc <- has_class(info, "mark") |
      (status != status_code[["valid"]] & status != status_code[["deviation"]])
    info <- info + nfc_bit * nfc
    page <- seq(0x10000L, 0x10FF00L, by = 256L)
    first <- findInterval(page, start)
    same <- first == findInterval(page + 255L, start)
    the$info_pages <- list(start = start, info = info,
                           page = replace(rep(NA_integer_, length(page)), same, info[first[same]]))
  }
  t <- the$info_pages
  out <- t$page[cp %/% 256L - 255L]
  mixed <- which(is.na(out))
  if (length(mixed)) out[mixed] <- t$info[findInterval(cp[mixed], t$start)]
  out
}

# Beyond the table, one search among the ranges where status or classes
# change.
info_of <- function(cp) {
  if (is.null(the$info_ranges)) {
    start <- sort(unique(c(uts46$start, uts46$class_start)))
    the$info_ranges <- list(
      start = start,
      info = as.integer(uts46$status)[findInterval(start, uts46$start)] +
        8L * uts46$class_bits[findInterval(start, uts46$class_start)]
    )
  }
  the$info_ranges$info[findInterval(cp, the$info_ranges$start)]
}

nfc_unsafe <- "[[:^NFC_QC=Y:][:^ccc=0:]]"
# Above the status and the 16 classes (tools/unicode-data.R stops on
# another count).
nfc_bit <- bitwShiftL(1L, 3L + 16L)

# The Unicode version of the data, as "18.0": the help pages, README and
# `vorn --version` show it.
unicode_version <- function() {
  sub("^([0-9]+\\.[0-9]+).*", "\\1", uts46$unicode)
}

status_code <- c(valid = 1L, mapped = 2L, deviation = 3L, ignored = 4L, disallowed = 5L)

# The bit of a character class in uts46_info(), in the order
# tools/unicode-data.js writes them.
uts46_bit <- function(name) {
  bitwShiftL(1L, 2L + match(name, uts46$class_names))
}

has_class <- function(info, name) bitwAnd(info, uts46_bit(name)) != 0L

# The row of code points in the mapping table, for the mapped ones.
uts46_row <- function(cp) {
  if (is.null(the$row_bmp)) the$row_bmp <- findInterval(0:0xFFFF, uts46$start)
  row <- the$row_bmp[cp + 1L]
  beyond <- which(cp > 0xFFFF)
  if (length(beyond)) row[beyond] <- findInterval(cp[beyond], uts46$start)
  row
}

# The code points of strings `x` (UTF-8) as one vector, with the string
# each belongs to. (stringi passes over a byte-order mark that starts a
# string, one only: it is put back.)
code_points <- function(x) {
  points <- stringi::stri_enc_toutf32(x)
  size <- lengths(points)
  cp <- unlist(points, use.names = FALSE)
  bom <- which(startsWith(x, "\ufeff"))
  if (length(bom)) {
    size[bom] <- size[bom] + 1L
    mark <- logical(sum(size))
    mark[run_start(size)[bom]] <- TRUE
    all <- rep.int(0xFEFFL, length(mark))
    all[!mark] <- cp
    cp <- all
  }
  list(cp = cp, owner = run_of(size))
}

# Strings from code points `cp` of strings 1..n (`owner`); "" for a string
# with none.
from_code_points <- function(cp, owner, n) {
  groups <- structure(owner, levels = as.character(seq_len(n)), class = "factor")
  stringi::stri_enc_fromutf32(split(cp, groups))
}

# Step 1 and 2 of the processing for labels `x` (UTF-8): each code point
# mapped by its status (ignored ones dropped, mapped ones replaced,
# deviations kept), then NFC. `text`: the labels so made, NA where one is
# refused already: for a disallowed code point, or one that starts with a
# combining mark (NFC moves no mark from first place); `cp`, `owner` and
# `info`: the code points of the others, with the label of each, in one
# run a label (not in order of labels), and uts46_info(), for the checks
# that follow.
uts46_map <- function(x) {
  n <- length(x)
  p <- code_points(x)
  cp <- p$cp
  owner <- p$owner
  info <- uts46_info(cp)
  status <- bitwAnd(info, 7L)
  bad <- tabulate(owner[status == status_code[["disallowed"]]], n) > 0L
  change <- status == status_code[["mapped"]] | status == status_code[["ignored"]]
  touched <- which(tabulate(owner[change], n) > 0L & !bad)
  # Each code point becomes as many as it maps to; those of labels refused
  # already become none.
  if (length(touched) || any(bad)) {
    size <- rep.int(1L, length(cp))
    row <- uts46_row(cp[change])
    size[change] <- uts46$to_size[row]
    size[bad[owner]] <- 0L
    at <- run_of(size)
    swap <- change[at]
    cp <- cp[at]
    take <- size[change]
    cp[swap] <- uts46$to[rep.int(uts46$to_first[row], take) + sequence(take) - 1L]
    owner <- owner[at]
    info <- info[at]
    info[swap] <- uts46_info(cp[swap])
  }
  size <- tabulate(owner, n)
  first <- run_start(size)[size > 0L]
  lead <- owner[first[has_class(info[first], "mark")]]
  if (length(lead)) {
    bad[lead] <- TRUE
    keep <- !bad[owner]
    cp <- cp[keep]
    owner <- owner[keep]
    info <- info[keep]
    touched <- touched[!bad[touched]]
  }
  text <- x
  if (length(touched)) {
    keep <- member(owner, touched, n)
    text[touched] <- from_code_points(cp[keep], slots(touched, n)[owner[keep]], length(touched))
  }
  # Only labels with a code point that NFC may change are looked at; those
  # it changes are read again.
  maybe <- which(tabulate(owner[bitwAnd(info, nfc_bit) != 0L], n) > 0L)
  if (length(maybe)) {
    nfc <- maybe[!stringi::stri_trans_isnfc(text[maybe])]
    if (length(nfc)) {
      text[nfc] <- stringi::stri_trans_nfc(text[nfc])
      keep <- !member(owner, nfc, n)
      q <- code_points(text[nfc])
      cp <- c(cp[keep], q$cp)
      owner <- c(owner[keep], nfc[q$owner])
      info <- c(info[keep], uts46_info(q$cp))
    }
  }
  text[bad] <- NA_character_
  list(text = text, cp = cp, owner = owner, info = info)
}

# Positions 1..length(set) of the members of `set`, a subset of 1..n, read
# by member.
slots <- function(set, n) {
  slot <- integer(n)
  slot[set] <- seq_along(set)
  slot
}

# Whether names (UTF-8) start a label with a combining mark. (From code
# points: a pattern of every mark would be compiled anew at each call.)
mark_first <- function(x) {
  p <- code_points(x)
  size <- tabulate(p$owner, length(x))
  start <- run_start(size)[size > 0L]
  dot <- which(p$cp == 46L)
  # Labels start a name and follow a dot; a dot that ends its name starts
  # none in it.
  first <- c(start, dot[!member(dot, cumsum(size)[size > 0L], length(p$cp))] + 1L)
  tabulate(p$owner[first[has_class(uts46_info(p$cp[first]), "mark")]], length(x)) > 0L
}

# Which labels fail the validity criteria of UTS #46 that code points
# decide (labels `label`, 1..n, of code points with uts46_info() `info`,
# in one run a label): a code point neither valid nor a deviation, a
# combining mark first, or a joiner out of its contexts. `rtl`: which
# labels hold a right-to-left character, which makes their names' labels
# keep the bidi rule. (NFC and "xn--" are the callers'.)
uts46_label_checks <- function(cp, label, info, n) {
  status <- bitwAnd(info, 7L)
  len <- length(cp)
  first <- is_run_start(label)
  wrong <- (status != status_code[["valid"]] & status != status_code[["deviation"]]) |
    (first & has_class(info, "mark"))
  bad <- tabulate(label[wrong], n) > 0L
  joined <- which(tabulate(label[cp == 0x200CL | cp == 0x200DL], n) > 0L)
  if (length(joined)) {
    keep <- member(label, joined, n)
    bad[joined] <- bad[joined] | !joiners_ok(cp[keep], label[keep], info[keep], n)[joined]
  }
  list(bad = bad, rtl = tabulate(label[has_class(info, "bidi_domain")], n) > 0L)
}

# Whether the joiners of labels keep their contexts (RFC 5892, A.1 and
# A.2): ZWJ only after a virama; ZWNJ after a virama, or between a left-
# or dual-joining and a right- or dual-joining letter with only
# transparent ones between. Arguments as for uts46_label_checks().
joiners_ok <- function(cp, label, info, n) {
  len <- length(cp)
  at <- seq_len(len)
  first <- is_run_start(label)
  after_virama <- c(FALSE, has_class(info, "virama")[-len]) & !first
  bad <- label[cp == 0x200DL & !after_virama]
  zwnj <- which(cp == 0x200CL & !after_virama)
  if (length(zwnj)) {
    solid <- !has_class(info, "join_transparent")
    before <- cummax(at * solid)
    after <- rev(cummin(rev(at + (!solid) * (len + 1L - at))))
    l <- before[pmax(zwnj - 1L, 1L)]
    r <- after[pmin(zwnj + 1L, len)]
    left_ok <- zwnj > 1L & l > 0L & label[pmax(l, 1L)] == label[zwnj] &
      has_class(info, "join_left")[pmax(l, 1L)]
    right_ok <- zwnj < len & r <= len & label[pmin(r, len)] == label[zwnj] &
      has_class(info, "join_right")[pmin(r, len)]
    bad <- c(bad, label[zwnj[!(left_ok & right_ok)]])
  }
  tabulate(bad, n) == 0L
}

# Whether labels keep the bidi rule (RFC 5893, rules 1 to 6) as labels of
# a name with a right-to-left character. Arguments as for
# uts46_label_checks(); a label with no code points is FALSE.
bidi_ok <- function(label, info, n) {
  len <- length(label)
  at <- seq_len(len)
  first <- is_run_start(label)
  last <- which(c(label[-1L] != label[-len], TRUE))
  start <- which(first)
  rtl <- ltr <- logical(n)
  rtl[label[start]] <- has_class(info[start], "rtl")
  ltr[label[start]] <- has_class(info[start], "ltr")
  any_in <- function(cond) tabulate(label[cond], n) > 0L
  # Whether the last code point that is not a nonspacing mark, per label,
  # is of class `end`.
  ends_in <- function(nsm, end) {
    idx <- cummax(at * !has_class(info, nsm))
    found <- idx[last]
    found[found > 0L & label[pmax(found, 1L)] != label[last]] <- 0L
    ok <- logical(n)
    found <- found[found > 0L]
    ok[label[found]] <- has_class(info[found], end)
    ok
  }
  wrong <- (!rtl & !ltr) |
    (rtl & (any_in(!has_class(info, "in_rtl")) | !ends_in("rtl_nsm", "rtl_end") |
              (any_in(has_class(info, "en")) & any_in(has_class(info, "an"))))) |
    (ltr & (any_in(!has_class(info, "in_ltr")) | !ends_in("ltr_nsm", "ltr_end")))
  !wrong
}

# Step 4 for "xn--" labels (ASCII): each converted (decoded from punycode)
# and checked as UTS #46 checks a decoded label: the punycode of a
# non-ASCII label (one that decodes to ASCII would alias a plain one), in
# NFC, not itself an "xn--" label, and every code point passing
# uts46_label_checks(). `text`: the decoded labels, NA where one fails;
# `rtl`: which hold a right-to-left character; `cp`, `label` and `info`:
# the code points of those that pass, for the bidi rule, which is the
# caller's (it runs across the labels of a name).
ace_labels <- function(labels) {
  n <- length(labels)
  text <- ace_decode(labels)
  ok <- !is.na(text)
  ok[ok] <- stringi::stri_trans_isnfc(text[ok]) & !is_ace(text[ok])
  rows <- which(ok)
  p <- code_points(text[rows])
  label <- rows[p$owner]
  info <- uts46_info(p$cp)
  checks <- uts46_label_checks(p$cp, label, info, n)
  ok <- ok & !checks$bad
  text[!ok] <- NA_character_
  keep <- ok[label]
  list(text = text, rtl = checks$rtl & ok, cp = p$cp[keep], label = label[keep],
       info = info[keep])
}

# The Unicode form of "xn--" labels (ASCII) that are valid each alone,
# the bidi rule kept within it; NA for the others.
ace_label_form <- function(labels) {
  a <- ace_labels(labels)
  rtl <- which(a$rtl)
  if (length(rtl)) {
    keep <- member(a$label, rtl, length(labels))
    ok <- bidi_ok(a$label[keep], a$info[keep], length(labels))
    a$text[rtl[!ok[rtl]]] <- NA_character_
  }
  a$text
}

# Non-ASCII names that UTS #46 keeps as they are and that no check can
# refuse: every code point valid, none a mark (which may start a label), a
# joiner or right-to-left (which call for the context and bidi checks); the
# ASCII ones lower-case letters, digits, "-", "_" and dots; in NFC; no
# "xn--" label, empty label or numeric last label. Most non-ASCII names
# are such, and one pass over an ICU set finds them.
# Among the rest, two kinds are common and kept too: names with marks
# (Indic vowel signs) where no label starts with one, and names with
# right-to-left letters where every label is either such letters alone
# (the bidi rule asks no more of a label) or ASCII that starts with a
# letter and ends with a letter or digit.
# `kept`: which names are so kept; `refused`: the positions of names that
# hold a disallowed code point, among those the screen looked at (none
# starts with a byte-order mark).
uts46_kept <- function(x) {
  sets <- code_point_sets()
  unsafe <- stringi::stri_detect_charclass(x, sets$unsafe)
  # (stringi passes over a byte-order mark that starts a string: UTS #46
  # drops it, so such a name changes.)
  bom <- startsWith(x, "\ufeff")
  keep <- !unsafe & !bom
  rows <- which(keep)
  keep[rows] <- grepl(kept_labels_re, x[rows], perl = TRUE, useBytes = TRUE)
  rows <- which(unsafe & !bom)
  if (!length(rows)) return(list(kept = keep, refused = integer()))
  # Of the rest, names with a disallowed code point are refused, and those
  # with one neither kind below may hold are most of the others.
  out <- stringi::stri_detect_charclass(x[rows], sets$disallowed)
  refused <- rows[out]
  rows <- rows[!out]
  if (length(rows)) rows <- rows[!stringi::stri_detect_charclass(x[rows], sets$unkept)]
  if (!length(rows)) return(list(kept = keep, refused = refused))
  y <- x[rows]
  # (What is left holds marks or right-to-left letters: a small set tells.)
  marked <- !stringi::stri_detect_charclass(y, sets$rtl_letters)
  m <- which(marked)
  if (length(m)) {
    keep[rows[m]] <- !mark_first(y[m]) &
      grepl(kept_labels_re, y[m], perl = TRUE, useBytes = TRUE)
  }
  r <- which(!marked)
  if (length(r)) keep[rows[r]] <- stringi::stri_detect_regex(y[r], sets$rtl_name)
  list(kept = keep, refused = refused)
}

# Labels, none empty or an "xn--" label, the last not a number: one
# anchored pass that never reads a name twice.
kept_labels_re <- paste0("\\A(?:(?!", ace_prefix, ")[^.]++\\.)*+",
                         "(?!", ace_prefix, "|", number_label_re, "\\z)[^.]++\\z")

# For uts46_kept(), built from Unicode's data on first use:
# - `unsafe`, the code points that send a name to the full steps, as an
#   ICU set: all but the safe ones, and those that ICU's NFC (the one the
#   steps use) may compose or reorder (a string of code points whose NFC
#   quick check is "yes" and whose combining class is 0 is in NFC);
# - `unkept`, the same but for valid marks (none of which is
#   right-to-left) and the right-to-left letters below: a name with one of
#   these is kept by neither pattern;
# - `rtl_letters`, those letters (in NFC), as an ICU set (a pattern's
#   class writes the difference "--", a set's "-");
# - `rtl_name`, an ICU pattern for names of labels that are right-to-left
#   letters alone or ASCII that starts with a letter and ends with a letter
#   or digit, with no "xn--" label;
# - `disallowed`, the code points UTS #46 refuses, as an ICU set.
code_point_sets <- function() {
  if (is.null(the$code_point_sets)) {
    cut <- sort(unique(c(uts46$start, uts46$class_start, 128L, 0x200CL, 0x200EL)))
    status <- uts46$status[findInterval(cut, uts46$start)]
    info <- 8L * uts46$class_bits[findInterval(cut, uts46$class_start)]
    has <- function(name) has_class(info, name)
    safe <- status %in% c("valid", "deviation") & !has("mark") & !has("bidi_domain") &
      cut >= 128L & !(cut >= 0x200CL & cut < 0x200EL)
    marks <- status == "valid" & has("mark") & !has("bidi_domain") & !has("virama")
    rtl <- status == "valid" & has("rtl") & !has("mark") & !has("en") & !has("an") &
      !has("virama")
    rtl_items <- icu_ranges(cut, rtl)
    letters <- paste0("[[", rtl_items, "]--", nfc_unsafe, "]")
    ascii <- paste0("(?!", ace_prefix, ")[a-z](?:[", clean_label_chars, "]*[a-z0-9])?")
    label <- paste0("(?:", ascii, "|", letters, "+)")
    the$code_point_sets <- list(
      unsafe = paste0("[[^.", clean_label_chars, icu_ranges(cut, safe), "]", nfc_unsafe, "]"),
      rtl_letters = paste0("[[", rtl_items, "]-", nfc_unsafe, "]"),
      unkept = paste0("[[^.", clean_label_chars, icu_ranges(cut, safe | marks | rtl), "]",
                      nfc_unsafe, "]"),
      rtl_name = paste0("\\A", label, "(?:\\.", label, ")*\\z"),
      disallowed = paste0("[", icu_ranges(cut, status == "disallowed"), "]")
    )
  }
  the$code_point_sets
}

# The code points from `cut[i]` up to the next cut where `keep[i]`, as the
# items of an ICU set. ICU reads each call's set anew, and a set written
# in its own characters reads in half the time: only ASCII and what ICU
# takes for white space (which it skips) are escaped.
icu_ranges <- function(cut, keep) {
  end <- c(cut[-1L] - 1L, 0x10FFFFL)
  # Runs of kept ranges, merged: `cut` rises, so a run starts at its first
  # cut and ends at its last one's end (no grouping needed).
  first <- is_run_start(keep)
  last <- c(first[-1L], TRUE)
  from <- cut[first & keep]
  to <- end[last & keep]
  item <- function(cp) {
    escape <- cp < 0x80L | cp %in% c(0x85L, 0x200EL, 0x200FL, 0x2028L, 0x2029L)
    out <- sprintf("\\x{%x}", cp)
    out[!escape] <- intToUtf8(cp[!escape], multiple = TRUE)
    out
  }
  items <- ifelse(from == to, item(from), paste0(item(from), "-", item(to)))
  enc2utf8(paste0(items, collapse = ""))
}

# Names with non-ASCII characters (UTF-8, percent-decoded; no NA) through
# the processing steps of UTS #46 (section 4) and vorn's own checks, label
# by label: names share most of their labels, and each distinct one is
# looked at once.
# - `host`: the mapped name, one trailing dot dropped, "xn--" labels as
#   written; NA where UTS #46 refuses the name, where it holds a forbidden
#   domain code point or an empty label;
# - `key`: the matching form, every "xn--" label decoded;
# - `number`: whether the last label is a number (an IPv4 address or no
#   host at all);
# - `ascii` (with the option `ascii` of `opts`, read_opts()): `host` in
#   ASCII form where it is not ASCII, else NA.
uts46_names <- function(x, opts = read_opts()) {
  s <- uts46_break(x)
  s <- uts46_map_labels(s)
  cut <- grepl(".", s$mapped, fixed = TRUE)
  again <- unique(s$owner[cut[s$at]])
  if (length(again)) return(uts46_break_again(s, again, opts))
  s <- uts46_convert(s)
  s <- uts46_join(s)
  s <- uts46_check_bidi(s)
  out <- list(host = s$host, key = s$key, number = uts46_number(s) & !is.na(s$host))
  if (opts$ascii) out$ascii <- uts46_to_ascii(s)
  out
}

# Step 3, Break, comes first, so that the other steps run on distinct
# labels. The ideographic full stops map to "." and separate labels in
# East Asian input: they are read as dots here, which spares such names
# the second reading of uts46_break_again(). (Not where a byte-order mark
# starts the name, which stringi would drop.) `x`: the names so read;
# `flat`: the labels of all names, `owner` the name of each and `size` the labels of each; `d`: the
# distinct labels, `at` the one each label is.
uts46_break <- function(x) {
  ideo <- which(stringi::stri_detect_charclass(x, ideographic_stops) & !startsWith(x, "\ufeff"))
  if (length(ideo)) x[ideo] <- stringi::stri_replace_all_charclass(x[ideo], ideographic_stops, ".")
  labels <- strsplit(x, ".", fixed = TRUE)
  size <- lengths(labels)
  flat <- unlist(labels, use.names = FALSE)
  d <- unique(flat)
  list(x = x, size = size, flat = flat, owner = run_of(size), d = d, at = match(flat, d))
}

# Steps 1 and 2, Map and Normalize, for each distinct label: ASCII ones are
# only lower-cased, the others go through uts46_map(). `mapped`: the
# labels so made (NA: refused); `is_non_ascii`: which distinct labels are
# not ASCII; `m`: uts46_map()'s code points of those.
uts46_map_labels <- function(s) {
  d <- s$d
  is_non_ascii <- has_non_ascii(d)
  mapped <- d
  upper <- which(!is_non_ascii & grepl("[A-Z]", d, perl = TRUE, useBytes = TRUE))
  mapped[upper] <- lower_ascii(d[upper])
  m <- NULL
  if (any(is_non_ascii)) {
    m <- uts46_map(d[is_non_ascii])
    mapped[is_non_ascii] <- m$text
  }
  c(s, list(mapped = mapped, is_non_ascii = is_non_ascii, m = m))
}

# Step 3 again, for names `again` with a label that the mapping cut in two
# (such as U+2488, "1."): each is read anew, joined; the mapping changes
# nothing the second time. The other names are read as they are.
uts46_break_again <- function(s, again, opts) {
  x <- s$x
  n <- length(x)
  keep <- !member(s$owner, again, n)
  joined <- join_labels(s$mapped[s$at[!keep]], s$owner[!keep], again)
  joined[again %in% s$owner[is.na(s$mapped[s$at])]] <- NA_character_
  rest <- which(!is.na(joined))
  out <- list(host = rep(NA_character_, n), key = rep(NA_character_, n), number = logical(n))
  if (opts$ascii) out$ascii <- rep(NA_character_, n)
  if (length(rest)) out <- put_rows(out, again[rest], uts46_names(joined[rest], opts))
  others <- which(!member(seq_len(n), again, n))
  if (length(others)) out <- put_rows(out, others, uts46_names(x[others], opts))
  out
}

# Each field of `part` put into the same field of `into`, at `rows`.
put_rows <- function(into, rows, part) {
  for (field in names(into)) into[[field]][rows] <- part[[field]]
  into
}

# Step 4, Convert and Validate, for each distinct mapped label: "xn--"
# labels decoded and checked by ace_labels(), the other non-ASCII ones
# checked from the code points the mapping left; the URL Standard refuses
# the forbidden domain code points too. `bad`: the labels refused;
# `form`: the labels in Unicode form; `rtl`: which hold a right-to-left
# character; `cp`, `label` and `info`: the code points of the non-ASCII
# labels in Unicode form, for the bidi rule.
uts46_convert <- function(s) {
  nd <- length(s$d)
  mapped <- s$mapped
  bad <- is.na(mapped) |
    grepl(paste0("[", host_forbidden, "]"), mapped, perl = TRUE, useBytes = TRUE)
  form <- mapped
  rtl <- logical(nd)
  cp <- label <- info <- integer()
  ace <- which(!bad & is_ace(mapped))
  if (length(ace)) {
    a <- ace_labels(mapped[ace])
    fails <- is.na(a$text)
    bad[ace[fails]] <- TRUE
    form[ace[!fails]] <- a$text[!fails]
    rtl[ace] <- a$rtl
    cp <- a$cp
    label <- ace[a$label]
    info <- a$info
  }
  from_map <- !bad & s$is_non_ascii & has_non_ascii(mapped)
  from_map[ace] <- FALSE
  if (any(from_map)) {
    of <- which(s$is_non_ascii)[s$m$owner]
    keep <- from_map[of]
    checks <- uts46_label_checks(s$m$cp[keep], of[keep], s$m$info[keep], nd)
    bad <- bad | checks$bad
    rtl <- rtl | checks$rtl
    cp <- c(cp, s$m$cp[keep])
    label <- c(label, of[keep])
    info <- c(info, s$m$info[keep])
  }
  c(s, list(bad = bad, form = form, rtl = rtl, cp = cp, label = label, info = info))
}

# The names from their labels: refused where a label is, or is empty (but
# for one at the end, which is a trailing dot: strsplit() left out the one
# a trailing dot makes, and the label of what UTS #46 ignores, "a.\u1160",
# is one). `host` joins the mapped labels, one trailing dot dropped; `key`
# the labels in Unicode form. The labels of a trailing dot are dropped
# from `flat`, `owner` and `at`; `last`: the last label of each name.
uts46_join <- function(s) {
  x <- s$x
  n <- length(x)
  owner <- s$owner
  at <- s$at
  size <- s$size
  mapped <- s$mapped
  last <- cumsum(size)
  empty <- !nzchar(mapped[at])
  end <- logical(length(s$flat))
  end[last[size >= 2L]] <- TRUE
  dot_end <- which(empty & end & !endsWith(x, ".")[owner])
  empty[dot_end] <- FALSE
  refused <- size == 0L | tabulate(owner[s$bad[at] | empty], n) > 0L
  host <- x
  # (And where strsplit() left out one trailing empty label, the trailing
  # dot goes.)
  changed <- which(!refused &
                     (tabulate(owner[mapped[at] != s$flat], n) > 0L | endsWith(x, ".")))
  if (length(dot_end)) {
    s$flat <- s$flat[-dot_end]
    owner <- owner[-dot_end]
    at <- at[-dot_end]
    last <- cumsum(tabulate(owner, n))
  }
  if (length(changed)) {
    keep <- member(owner, changed, n)
    host[changed] <- join_labels(mapped[at[keep]], owner[keep], changed)
  }
  host[refused] <- NA_character_
  key <- host
  decoded <- which(!refused & tabulate(owner[s$form[at] != mapped[at]], n) > 0L)
  if (length(decoded)) {
    keep <- member(owner, decoded, n)
    key[decoded] <- join_labels(s$form[at[keep]], owner[keep], decoded)
  }
  s$owner <- owner
  s$at <- at
  c(s, list(last = last, refused = refused, host = host, key = key))
}

# Step 4's CheckBidi: the bidi rule runs over every label of a name with a
# right-to-left character, ASCII ones too. Given that, each label keeps it
# or not on its own, so each distinct one is looked at once. Names where
# one fails lose `host` and `key`.
uts46_check_bidi <- function(s) {
  n <- length(s$host)
  nd <- length(s$d)
  owner <- s$owner
  at <- s$at
  whole <- which(!s$refused & tabulate(owner[s$rtl[at]], n) > 0L)
  if (!length(whole)) return(s)
  of_whole <- which(member(owner, whole, n))
  labels <- unique(at[of_whole])
  ok <- logical(nd)
  plain <- !has_non_ascii(s$form[labels])
  ok[labels[plain]] <- ascii_bidi_ok(s$form[labels[plain]])
  labels <- labels[!plain]
  if (length(labels)) {
    keep <- member(s$label, labels, nd)
    ok[labels] <- bidi_ok(s$label[keep], s$info[keep], nd)[labels]
  }
  fails <- unique(owner[of_whole[!ok[at[of_whole]]]])
  s$host[fails] <- s$key[fails] <- NA_character_
  s
}

# Whether the last label of each name is a number.
uts46_number <- function(s) {
  number <- logical(length(s$size))
  has <- s$size > 0L
  number[has] <- grepl(paste0("\\A", number_label_re, "\\z"), s$mapped[s$at[s$last[has]]],
                       perl = TRUE, useBytes = TRUE)
  number
}

# Section 4.2, ToASCII: hosts not all ASCII in their ASCII form, by
# ascii_join() from the labels already read; NA for the others.
uts46_to_ascii <- function(s) {
  n <- length(s$host)
  out <- rep(NA_character_, n)
  is_non_ascii <- has_non_ascii(s$mapped)
  rows <- which(!is.na(s$host) & tabulate(s$owner[is_non_ascii[s$at]], n) > 0L)
  if (length(rows)) out[rows] <- ascii_join(s$mapped, s$at, s$owner, rows, n)
  out
}

# Whether ASCII labels of printable characters keep the bidi rule in a
# name with a right-to-left character. No code points need be read: all
# of them may stand in a left-to-right label, which must start with a
# letter and end with a letter or digit (RFC 5893, rules 1, 5 and 6).
ascii_bidi_ok <- function(labels) {
  grepl("\\A[A-Za-z](?:[!-~]*+(?<=[A-Za-z0-9]))?\\z", labels, perl = TRUE, useBytes = TRUE)
}

ideographic_stops <- "[\\u3002\\uff0e\\uff61]"

# Labels `labels` of the names `names` (`owner`: the name of each, in
# order), joined by dots. The grouping factor is made by hand: factor()
# would sort and match its levels, the dearest part of the join.
join_labels <- function(labels, owner, names) {
  groups <- structure(match(owner, names), levels = as.character(seq_along(names)),
                      class = "factor")
  stringi::stri_join_list(split(labels, groups), sep = ".")
}
