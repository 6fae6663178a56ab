# UTS #46 processing of domain names, as the URL Standard applies it:
# nontransitional; CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off;
# CheckJoiners and CheckBidi on. The data is Unicode's (R/sysdata.rda,
# object `uts46`, from tools/unicode-data.sh), so a name gives the same
# host on every machine; only NFC comes from the ICU that stringi holds.
#
# Every step runs over the code points of all names at once: a name is a
# run of rows in one long vector, a label a run within it.

# The row of each code point in the mapping table and in the table of
# character classes. Most code points are in the Basic Multilingual Plane,
# where a table built on first use answers without a search.
uts46_row <- function(cp) table_row(cp, "row_bmp", uts46$start)
uts46_class_row <- function(cp) table_row(cp, "class_row_bmp", uts46$class_start)

table_row <- function(cp, name, start) {
  if (is.null(the[[name]])) the[[name]] <- findInterval(0:0xFFFF, start)
  row <- the[[name]][cp + 1L]
  beyond <- which(cp > 0xFFFF)
  if (length(beyond)) row[beyond] <- findInterval(cp[beyond], start)
  row
}

uts46_status <- function(cp) uts46$status[uts46_row(cp)]

# Bit positions of the character classes, in the order tools/unicode-data.js
# writes them.
uts46_bit <- function(name) {
  bitwShiftL(1L, match(name, uts46$class_names) - 1L)
}

# The code points of strings `x` (UTF-8) as one vector, with the string
# each belongs to. (Through iconv() rather than stringi, which would skip a
# byte-order mark at the start of a string, and faster.)
code_points <- function(x) {
  bytes <- iconv(x, "UTF-8", "UTF-32BE", toRaw = TRUE)
  flat <- unlist(bytes, use.names = FALSE)
  cp <- readBin(flat, "integer", length(flat) %/% 4L, size = 4L, endian = "big")
  list(cp = cp, owner = rep.int(seq_along(x), lengths(bytes) %/% 4L))
}

# Strings from code points `cp` of strings 1..n (`owner`); "" for a string
# with none.
from_code_points <- function(cp, owner, n) {
  groups <- structure(owner, levels = as.character(seq_len(n)), class = "factor")
  stringi::stri_enc_fromutf32(split(cp, groups))
}

# Step 1 and 2 of the processing: each code point mapped by its status
# (ignored ones dropped, mapped ones replaced, deviations kept), then NFC.
# NA where a name holds a disallowed code point.
uts46_map <- function(x) {
  p <- code_points(x)
  row <- uts46_row(p$cp)
  status <- as.integer(uts46$status[row])
  bad <- unique(p$owner[status == status_code[["disallowed"]]])
  change <- status == status_code[["mapped"]] | status == status_code[["ignored"]]
  touched <- unique(p$owner[change])
  out <- x
  if (length(touched)) {
    keep <- member(p$owner, touched, length(x))
    cp <- p$cp[keep]
    owner <- p$owner[keep]
    row <- row[keep]
    change <- change[keep]
    size <- rep.int(1L, length(cp))
    size[change] <- uts46$to_size[row[change]]
    at <- rep.int(seq_along(cp), size)
    new <- cp[at]
    swap <- change[at]
    new[swap] <- uts46$to[uts46$to_first[row[at[swap]]] + sequence(size[change]) - 1L]
    slot <- match(owner[at], touched)
    out[touched] <- from_code_points(new, slot, length(touched))
  }
  out[bad] <- NA_character_
  todo <- which(!stringi::stri_trans_isnfc(out))
  if (length(todo)) out[todo] <- stringi::stri_trans_nfc(out[todo])
  out
}

status_code <- c(valid = 1L, mapped = 2L, deviation = 3L, ignored = 4L, disallowed = 5L)

# Whether names (mapped, labels in Unicode form, no empty label) pass the
# validity criteria of UTS #46: every code point valid (or a deviation),
# NFC, no label that starts with "xn--" or with a combining mark, joiners
# only in their contexts (RFC 5892 A.1, A.2), and, in a name that holds a
# right-to-left character, every label keeping the bidi rule (RFC 5893;
# `bidi = FALSE` leaves that out, `every = TRUE` applies it to every name).
# Attribute "bidi": which names hold such a character.
uts46_valid <- function(x, bidi = TRUE, every = FALSE) {
  ok <- !is.na(x)
  attr(ok, "bidi") <- logical(length(x))
  ok[ok] <- stringi::stri_trans_isnfc(x[ok])
  ok[ok] <- !grepl(ace_label, x[ok], perl = TRUE, useBytes = TRUE)
  rows <- which(ok)
  if (!length(rows)) return(ok)
  p <- code_points(x[rows])
  cp <- p$cp
  owner <- p$owner
  n <- length(cp)
  if (!n) return(ok)
  status <- as.integer(uts46_status(cp))
  bits <- uts46$class_bits[uts46_class_row(cp)]
  has <- function(name) bitwAnd(bits, uts46_bit(name)) != 0L
  dot <- cp == 46L
  new_name <- c(TRUE, owner[-1L] != owner[-n])
  first <- !dot & (new_name | c(FALSE, dot[-n]))
  last <- !dot & (c(owner[-1L] != owner[-n], TRUE) | c(dot[-1L], FALSE))
  label <- cumsum(first)
  label[dot] <- 0L
  bad <- owner[status != status_code[["valid"]] & status != status_code[["deviation"]]]
  bad <- c(bad, owner[first & has("mark")])

  # Joiners: ZWJ only after a virama; ZWNJ after a virama, or between a
  # left- or dual-joining and a right- or dual-joining letter with only
  # transparent ones between.
  seq_n <- seq_len(n)
  virama_before <- c(FALSE, has("virama")[-n]) & !first
  zwj <- which(cp == 0x200DL & !virama_before)
  bad <- c(bad, owner[zwj])
  zwnj <- which(cp == 0x200CL & !virama_before)
  if (length(zwnj)) {
    solid <- !has("join_transparent") | dot
    before <- cummax(ifelse(solid, seq_n, 0L))
    after <- rev(cummin(rev(ifelse(solid, seq_n, n + 1L))))
    l <- before[pmax(zwnj - 1L, 1L)]
    r <- after[pmin(zwnj + 1L, n)]
    left_ok <- zwnj > 1L & l > 0L & label[pmax(l, 1L)] == label[zwnj] &
      has("join_left")[pmax(l, 1L)]
    right_ok <- zwnj < n & r <= n & label[pmin(r, n)] == label[zwnj] &
      has("join_right")[pmin(r, n)]
    bad <- c(bad, owner[zwnj[!(left_ok & right_ok)]])
  }

  # The bidi rule, on every label of a name with a right-to-left character.
  bidi_names <- unique(owner[has("bidi_domain")])
  attr(ok, "bidi")[rows[bidi_names]] <- TRUE
  if (every) bidi_names <- seq_along(rows)
  if (bidi && length(bidi_names)) {
    bidi <- bidi_names
    in_bidi <- member(owner, bidi, length(rows)) & !dot
    nl <- max(label)
    any_in <- function(cond) tabulate(label[in_bidi & cond], nl) > 0L
    start <- which(first & in_bidi)
    rtl <- logical(nl)
    rtl[label[start]] <- has("rtl")[start]
    ltr <- logical(nl)
    ltr[label[start]] <- has("ltr")[start]
    # The last code point that is not a nonspacing mark, per label.
    last_solid <- function(nsm) {
      idx <- cummax(ifelse(!nsm & !dot, seq_n, 0L))
      end <- which(last & in_bidi)
      at <- idx[end]
      found <- at > 0L & label[pmax(at, 1L)] == label[end]
      out <- integer(nl)
      out[label[end[found]]] <- at[found]
      out
    }
    ends_rtl <- last_solid(has("rtl_nsm"))
    ends_ltr <- last_solid(has("ltr_nsm"))
    end_ok <- function(at, name) {
      ok <- at > 0L
      ok[ok] <- has(name)[at[ok]]
      ok
    }
    wrong <- (!rtl & !ltr) |
      (rtl & (any_in(!has("in_rtl")) | !end_ok(ends_rtl, "rtl_end") |
                (any_in(has("en")) & any_in(has("an"))))) |
      (ltr & (any_in(!has("in_ltr")) | !end_ok(ends_ltr, "ltr_end")))
    labels_of <- which(in_bidi & first)
    bad <- c(bad, owner[labels_of[wrong[label[labels_of]]]])
  }
  ok[rows[unique(bad)]] <- FALSE
  ok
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
uts46_kept <- function(x) {
  sets <- code_point_sets()
  unsafe <- stringi::stri_detect_charclass(x, sets$unsafe)
  # (stringi passes over a byte-order mark that starts a string: UTS #46
  # drops it, so such a name changes.)
  bom <- startsWith(x, "\ufeff")
  keep <- !unsafe & !bom
  rows <- which(keep)
  keep[rows] <- grepl(kept_labels, x[rows], perl = TRUE, useBytes = TRUE)
  rows <- which(unsafe & !bom)
  if (!length(rows)) return(keep)
  y <- x[rows]
  marked <- !stringi::stri_detect_charclass(y, sets$unsafe_but_marks)
  m <- which(marked)
  if (length(m)) {
    keep[rows[m]] <- !stringi::stri_detect_regex(y[m], sets$mark_first) &
      grepl(kept_labels, y[m], perl = TRUE, useBytes = TRUE)
  }
  r <- which(!marked)
  if (length(r)) keep[rows[r]] <- stringi::stri_detect_regex(y[r], sets$rtl_name)
  keep
}

# Labels, none empty or starting "xn--", the last not a number: one
# anchored pass that never reads a name twice.
kept_labels <- paste0("\\A(?:(?!xn--)[^.]++\\.)*+",
                      "(?!xn--|[0-9]++\\z|0x[0-9a-f]*+\\z)[^.]++\\z")

# For uts46_kept(), built from Unicode's data on first use:
# - `unsafe`, the code points that send a name to the full steps, as an
#   ICU set: all but the safe ones, and those that ICU's NFC (the one the
#   steps use) may compose or reorder (a string of code points whose NFC
#   quick check is "yes" and whose combining class is 0 is in NFC);
# - `unsafe_but_marks`, the same but for valid marks (none of which is
#   right-to-left), and `mark_first`, an ICU pattern for a label that
#   starts with one;
# - `rtl_name`, an ICU pattern for names of labels that are right-to-left
#   letters alone or ASCII that starts with a letter and ends with a letter
#   or digit, with no "xn--" label.
code_point_sets <- function() {
  if (is.null(the$code_point_sets)) {
    cut <- sort(unique(c(uts46$start, uts46$class_start, 128L, 0x200CL, 0x200EL)))
    status <- uts46$status[findInterval(cut, uts46$start)]
    bits <- uts46$class_bits[findInterval(cut, uts46$class_start)]
    has <- function(name) bitwAnd(bits, uts46_bit(name)) != 0L
    safe <- status %in% c("valid", "deviation") & !has("mark") & !has("bidi_domain") &
      cut >= 128L & !(cut >= 0x200CL & cut < 0x200EL)
    marks <- status == "valid" & has("mark") & !has("bidi_domain") & !has("virama")
    rtl <- status == "valid" & has("rtl") & !has("mark") & !has("en") & !has("an") &
      !has("virama")
    nfc_unsafe <- "[:^NFC_QC=Y:][:^ccc=0:]"
    letters <- paste0("[[", icu_ranges(cut, rtl), "]--[", nfc_unsafe, "]]")
    ascii <- "(?!xn--)[a-z](?:[a-z0-9_\\-]*[a-z0-9])?"
    label <- paste0("(?:", ascii, "|", letters, "+)")
    the$code_point_sets <- list(
      unsafe = paste0("[[^a-z0-9._\\-", icu_ranges(cut, safe), "]", nfc_unsafe, "]"),
      unsafe_but_marks = paste0("[[^a-z0-9._\\-", icu_ranges(cut, safe | marks), "]",
                                nfc_unsafe, "]"),
      mark_first = paste0("(?:\\A|\\.)[", icu_ranges(cut, marks), "]"),
      rtl_name = paste0("\\A", label, "(?:\\.", label, ")*\\z")
    )
  }
  the$code_point_sets
}

# The code points from `cut[i]` up to the next cut where `keep[i]`, as the
# items of an ICU set.
icu_ranges <- function(cut, keep) {
  end <- c(cut[-1L] - 1L, 0x10FFFFL)
  # Runs of kept ranges, merged.
  run <- cumsum(c(TRUE, keep[-1L] != keep[-length(keep)]))
  from <- tapply(cut, run, min)[unique(run[keep])]
  to <- tapply(end, run, max)[unique(run[keep])]
  item <- ifelse(from == to, sprintf("\\x{%x}", from), sprintf("\\x{%x}-\\x{%x}", from, to))
  paste0(item, collapse = "")
}

# Names with non-ASCII characters (UTF-8, percent-decoded; no NA) through
# UTS #46 and vorn's own checks, label by label: names share most of their
# labels, and each distinct one is looked at once.
# - `host`: the mapped name, one trailing dot dropped, "xn--" labels as
#   written; NA where UTS #46 refuses the name, where it holds a forbidden
#   domain code point or an empty label;
# - `key`: the matching form, every "xn--" label decoded;
# - `number`: whether the last label is a number (an IPv4 address or no
#   host at all).
uts46_names <- function(x) {
  # The ideographic full stops map to "." and separate labels in East Asian
  # input: they are read as dots before the names are cut into labels,
  # which spares such names the second reading below. (Not where a
  # byte-order mark starts the name, which stringi would drop.)
  ideo <- which(stringi::stri_detect_charclass(x, ideographic_stops) & !startsWith(x, "\ufeff"))
  if (length(ideo)) x[ideo] <- stringi::stri_replace_all_charclass(x[ideo], ideographic_stops, ".")
  labels <- strsplit(x, ".", fixed = TRUE)
  size <- lengths(labels)
  flat <- unlist(labels, use.names = FALSE)
  owner <- rep.int(seq_along(x), size)
  d <- unique(flat)
  at <- match(flat, d)
  wide <- has_non_ascii(d)
  mapped <- d
  upper <- which(!wide & grepl("[A-Z]", d, perl = TRUE, useBytes = TRUE))
  mapped[upper] <- lower_ascii(d[upper])
  if (any(wide)) mapped[wide] <- uts46_map(d[wide])

  # A label the mapping cut in two (such as U+2488, "1."): its name is read
  # again, joined; the mapping changes nothing the second time.
  cut <- grepl(".", mapped, fixed = TRUE)
  again <- unique(owner[cut[at]])
  if (length(again)) {
    keep <- !member(owner, again, length(x))
    joined <- join_labels(mapped[at[!keep]], owner[!keep], again)
    joined[again %in% owner[is.na(mapped[at])]] <- NA_character_
    rest <- which(!is.na(joined))
    y <- list(host = rep(NA_character_, length(x)), key = rep(NA_character_, length(x)),
              number = logical(length(x)))
    if (length(rest)) {
      r <- uts46_names(joined[rest])
      y$host[again[rest]] <- r$host
      y$key[again[rest]] <- r$key
      y$number[again[rest]] <- r$number
    }
    if (length(again) < length(x)) {
      others <- which(!member(seq_along(x), again, length(x)))
      r <- uts46_names(x[others])
      y$host[others] <- r$host
      y$key[others] <- r$key
      y$number[others] <- r$number
    }
    return(y)
  }

  bad <- is.na(mapped) |
    grepl(paste0("[", host_forbidden, "]"), mapped, perl = TRUE, useBytes = TRUE)
  # "xn--" labels must decode to a valid non-ASCII label.
  form <- mapped
  ace <- which(!bad & startsWith(mapped, "xn--"))
  if (length(ace)) {
    decoded <- ace_decode(mapped[ace])
    fails <- is.na(decoded)
    bad[ace[fails]] <- TRUE
    form[ace[!fails]] <- decoded[!fails]
  }
  bidi <- logical(length(d))
  look <- which(!bad & has_non_ascii(form))
  if (length(look)) {
    ok <- uts46_valid(form[look], bidi = FALSE)
    bad[look[!ok]] <- TRUE
    bidi[look] <- attr(ok, "bidi")
  }

  n <- length(x)
  last <- cumsum(size)
  # An empty label is refused, but for one at the end (strsplit() already
  # left out the one a trailing dot makes), which is a trailing dot: the
  # label of what UTS #46 ignores ("a.\u1160") is one.
  empty <- !nzchar(mapped[at])
  end <- logical(length(flat))
  end[last[size >= 2L]] <- TRUE
  dot_end <- which(empty & end & !endsWith(x, ".")[owner])
  empty[dot_end] <- FALSE
  refused <- size == 0L | tabulate(owner[bad[at] | empty], n) > 0L
  host <- x
  changed <- which(!refused & tabulate(owner[mapped[at] != flat], n) > 0L)
  # strsplit() left out one trailing empty label: the trailing dot goes.
  changed <- sort(union(changed, which(!refused & endsWith(x, "."))))
  if (length(dot_end)) {
    flat <- flat[-dot_end]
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
  decoded <- which(!refused & tabulate(owner[form[at] != mapped[at]], n) > 0L)
  if (length(decoded)) {
    keep <- member(owner, decoded, n)
    key[decoded] <- join_labels(form[at[keep]], owner[keep], decoded)
  }
  # The bidi rule runs over every label of a name with a right-to-left
  # character, ASCII ones too: given that, each label keeps it or not on
  # its own, so each distinct one is looked at once.
  whole <- which(!refused & tabulate(owner[bidi[at]], n) > 0L)
  if (length(whole)) {
    of_whole <- which(member(owner, whole, n))
    labels <- unique(form[at[of_whole]])
    wrong <- labels[!bidi_labels_ok(labels)]
    fails <- unique(owner[of_whole[form[at[of_whole]] %in% wrong]])
    host[fails] <- key[fails] <- NA_character_
  }
  number <- logical(n)
  has <- size > 0L
  number[has] <- grepl("\\A(?:[0-9]++|0x[0-9a-f]*+)\\z", mapped[at[last[has]]], perl = TRUE)
  list(host = host, key = key, number = number & !is.na(host))
}

# Whether labels (valid, mapped, in Unicode form) pass UTS #46's checks
# with the bidi rule, as in a name with a right-to-left character. An
# ASCII label of printable characters needs no code points read: all of
# them may stand in a left-to-right label, which must start with a letter
# and end with a letter or digit (RFC 5893, rules 1, 5 and 6).
bidi_labels_ok <- function(labels) {
  ok <- logical(length(labels))
  printable <- !grepl("[^!-~]", labels, perl = TRUE, useBytes = TRUE)
  ok[printable] <- grepl("\\A[A-Za-z](?:[!-~]*+(?<=[A-Za-z0-9]))?\\z", labels[printable],
                         perl = TRUE, useBytes = TRUE)
  rest <- which(!printable)
  if (length(rest)) ok[rest] <- uts46_valid(labels[rest], every = TRUE)
  ok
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
