# Helpers shared across the package.

# Errors carry classes, so that code calling vorn can catch one kind of
# failure: "vorn_error" for all of them, plus "vorn_error_input" (bad
# arguments), "vorn_error_list" (a list that can't be read or used),
# "vorn_error_download" (psl_download() failed; nothing was replaced) or
# "vorn_error_stream" (the command-line tool's input can't be read whole).
# The condition's call names the exported function the user called (with
# no arguments: a batch given in place would print whole), however deep
# inside it the error is found.
abort <- function(message, class = "vorn_error_input") {
  stop(structure(class = c(class, "vorn_error", "error", "condition"),
                 list(message = message, call = vorn_call())))
}

# A call to the outermost exported function of vorn on the stack, NULL
# where there is none.
vorn_call <- function() {
  ns <- topenv(environment(vorn_call))
  exports <- getNamespaceExports(ns)
  for (i in seq_len(sys.nframe())) {
    f <- sys.function(i)
    if (!identical(environment(f), ns)) next
    for (name in exports) {
      if (identical(f, get(name, envir = ns))) return(call(name))
    }
  }
  NULL
}

# Warnings carry classes too: "vorn_warning", plus "vorn_warning_list" (a
# list that is read, but not as it claims to be) or "vorn_warning_input"
# (names that are read, but likely not as meant); `data`: more fields.
warn <- function(message, class = "vorn_warning", data = list()) {
  warning(structure(class = unique(c(class, "vorn_warning", "warning", "condition")),
                    c(list(message = message, call = NULL), data)))
}

check_flag <- function(x, arg) {
  if (!is.logical(x) || length(x) != 1 || is.na(x)) {
    abort(sprintf("`%s` must be TRUE or FALSE, not %s.", arg, describe(x, show = TRUE)))
  }
}

# A byte outside ASCII, as a pattern for byte-level (useBytes) matching.
non_ascii_byte <- "[\\x80-\\xff]"

# Byte-wise, so it answers for UTF-8 and invalid input alike.
has_non_ascii <- function(x) {
  grepl(non_ascii_byte, x, perl = TRUE, useBytes = TRUE)
}

# For runs of `size` elements, the run each element is in: 1, 1, 2, ...
# (rep.int() reads a compact sequence such as seq_along() makes element by
# element, at twice the cost of a plain vector.)
run_of <- function(size) rep.int(seq_along(size) + 0L, size)

# Whether each of `i`, positions in 1..`n`, is one of `set`: a mask read at
# `i`, where %in% would hash both.
member <- function(i, set, n) {
  mask <- logical(n)
  mask[set] <- TRUE
  mask[i]
}

# What a value is, for the "must be ..., not <what>." messages. `show`,
# for checks of a value's content (a choice, a flag, a single string): a
# single string, number or flag is shown as itself, so that a typo can be
# seen. Otherwise its type ("a character value", "a numeric vector of
# length 2") or class.
describe <- function(x, show = FALSE) {
  if (is.null(x)) return("NULL")
  if (show && is.atomic(x) && length(x) == 1 && !is.object(x)) {
    if (is.na(x)) return("NA")
    return(if (is.character(x)) encodeString(x, quote = "\"") else as.character(x))
  }
  cls <- class(x)[1]
  article <- if (grepl("^[aeiou]", cls)) "an" else "a"
  if (is.atomic(x) && length(x) != 1) {
    return(sprintf("%s %s vector of length %d", article, cls, length(x)))
  }
  if (is.atomic(x)) return(sprintf("%s %s value", article, cls))
  sprintf("an object of class <%s>", paste(class(x), collapse = "/"))
}

`%||%` <- function(x, y) if (is.null(x)) y else x

new_data_frame <- function(columns) {
  structure(columns, class = "data.frame",
            row.names = c(NA_integer_, -length(columns[[1]])))
}

# Substrings of UTF-8 or ASCII strings by byte positions (`last` NULL: to
# the end). `non_ascii`: the positions of the strings that are not plain
# ASCII. Marked as bytes, R's substr() counts bytes.
substring_bytes <- function(x, first, last = NULL, non_ascii) {
  to_end <- is.null(last)
  if (length(non_ascii)) {
    # Up to the first non-ASCII byte, characters are bytes: only strings
    # with one before the cut need marking (each mark makes a new string).
    lead <- regexpr(non_ascii_byte, x[non_ascii], perl = TRUE, useBytes = TRUE)
    at <- function(v) if (length(v) == 1L) v else v[non_ascii]
    cut <- if (to_end) at(first) - 1L else at(last)
    non_ascii <- non_ascii[lead <= cut]
  }
  if (length(non_ascii)) {
    y <- x[non_ascii]
    Encoding(y) <- "bytes"
    x[non_ascii] <- y
  }
  # substr(), not substring(): it recycles without copying its arguments.
  out <- substr(x, first, if (to_end) .Machine$integer.max else last)
  if (length(non_ascii)) {
    y <- out[non_ascii]
    Encoding(y) <- "UTF-8"
    out[non_ascii] <- y
  }
  out
}

# " Did you mean ...?" for a misspelt choice: the choice fewest edits away
# (letter case ignored), when it is near enough to be meant; "" otherwise.
closest_word <- function(word, choices) {
  d <- utils::adist(tolower(word), choices)[1, ]
  best <- which.min(d)
  if (d[best] > max(2, nchar(choices[best]) %/% 2)) return("")
  sprintf(" Did you mean \"%s\"?", choices[best])
}

# For runs of `size` elements, the position of each run's first element
# (of a run with none, where its next one would stand).
run_start <- function(size) cumsum(size) - size + 1L

# For runs that begin where `start` is TRUE (as it is at the first
# element), the sum of the elements of `x` before each in its run.
run_sum_before <- function(x, start) {
  before <- cumsum(x) - x
  before - before[start][cumsum(start)]
}

# Whether each element of `group` (runs of equal values) starts its run.
is_run_start <- function(group) {
  len <- length(group)
  if (!len) return(logical())
  c(TRUE, group[-1L] != group[-len])
}

# Text and arguments, as every reader takes them.

# Strings as UTF-8 text; NA where they are none (strings marked as raw
# bytes). Unmarked strings are taken as UTF-8 where the native encoding is
# UTF-8 or holds no more than ASCII (the C locale, as for Rscript under
# cron: UTF-8 is what they nearly always are); in another locale they are
# converted from it.
# Bytes that are not UTF-8 are read as a browser reads them, each bad
# sequence a U+FFFD, whether the string is marked UTF-8 or not: in a host
# it makes the host invalid (NA), in user info, a path or a query it is
# no part of the host, and the host is answered. (enc2utf8() would write an
# unmarked string's bad bytes as "<ff>" in a UTF-8 locale, and the answer
# would hang on the mark.)
as_utf8 <- function(x, rows = which(has_non_ascii(x))) {
  # Non-ASCII bytes (in `rows`) are all that can make a string need either
  # (R never marks an ASCII string).
  if (!length(rows)) return(x)
  y <- x[rows]
  enc <- Encoding(y)
  other <- which(enc != "UTF-8")
  if (length(other)) {
    z <- y[other]
    z[enc[other] == "bytes"] <- NA_character_
    unknown <- enc[other] == "unknown"
    if (native_is_ascii() || isTRUE(l10n_info()[["UTF-8"]])) {
      Encoding(z[unknown]) <- "UTF-8"
      z[!unknown] <- enc2utf8(z[!unknown])
    } else {
      z <- enc2utf8(z)
    }
    y[other] <- z
  }
  bad <- which(!validUTF8(y))
  if (length(bad)) {
    # Each byte that starts no UTF-8 character becomes U+FFFD. (Not
    # iconv(sub =): glibc's passes code points above U+10FFFF.)
    y[bad] <- gsub(utf8_then_bad_byte, "\\1\ufffd", y[bad], perl = TRUE, useBytes = TRUE)
    Encoding(y) <- "UTF-8"
  }
  if (length(other) || length(bad)) x[rows] <- y
  x
}

# A run of UTF-8 characters (group 1) and the byte after it, which starts
# none, as byte patterns.
utf8_then_bad_byte <- paste0(
  "\\G((?:[\\x00-\\x7f]|[\\xc2-\\xdf][\\x80-\\xbf]|\\xe0[\\xa0-\\xbf][\\x80-\\xbf]",
  "|[\\xe1-\\xec\\xee\\xef][\\x80-\\xbf]{2}|\\xed[\\x80-\\x9f][\\x80-\\xbf]",
  "|\\xf0[\\x90-\\xbf][\\x80-\\xbf]{2}|[\\xf1-\\xf3][\\x80-\\xbf]{3}",
  "|\\xf4[\\x80-\\x8f][\\x80-\\xbf]{2})*+)[\\x80-\\xff]")

native_is_ascii <- function() {
  l10n_info()[["codeset"]] %in% c("ANSI_X3.4-1968", "US-ASCII", "ASCII", "646")
}

# For ASCII strings. chartr() works in wide characters in a multibyte
# locale, where ICU's lower-casing (whose "en" rules no locale changes) is
# faster once stringi is loaded (bench/README.md): batches of ASCII names
# never load it.
lower_ascii <- function(x) {
  if (l10n_info()[["MBCS"]] && isNamespaceLoaded("stringi")) {
    stringi::stri_trans_tolower(x, "en")
  } else {
    chartr(ascii_upper, ascii_lower, x)
  }
}

ascii_upper <- "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
ascii_lower <- "abcdefghijklmnopqrstuvwxyz"

check_x <- function(x, arg = "x") {
  if (is.factor(x)) x <- as.character(x)
  # read.csv() and readr type a column with no value as logical.
  if (is.logical(x) && all(is.na(x))) x <- as.character(x)
  if (is.data.frame(x)) {
    text <- names(x)[vapply(x, function(col) is.character(col) || is.factor(col), NA)]
    abort(sprintf("`%s` must be a character vector or factor of host names or URLs, not a data frame: pass one of its columns, such as `df$%s`.",
                  arg, if (length(text)) text[1] else "host"))
  }
  if (!is.character(x)) {
    abort(sprintf("`%s` must be a character vector or factor of host names or URLs, not %s.",
                  arg, describe(x)))
  }
  if (!is.null(attributes(x))) attributes(x) <- NULL
  x
}
