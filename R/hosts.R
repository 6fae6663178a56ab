# From what users hold (host names, URLs) to the host a browser's URL parser
# sees: the host of a URL, percent-decoded, mapped as UTS #46 maps it
# (nontransitional, the way the WHATWG URL standard applies it), without one
# trailing dot. Names that are no host become NA; IP addresses are told
# apart before any rule is consulted.
#
# Most input is already clean: lower-case ASCII labels of letters, digits,
# '-' and '_' joined by single dots, with no "xn--" label and no numeric
# last label. One byte-level pattern over all names finds the others, and
# only those take the slower steps. Nothing here depends on the process
# locale: ASCII is lower-cased by chartr(), everything else by Unicode's own
# case folding.

# Hosts of `x`, a plain character vector:
# - `host`: each host as the user wrote it, after mapping (Unicode labels
#   stay Unicode, "xn--" labels stay ASCII); NA where `x` holds no host;
# - `ip`: positions of the IP addresses (their `host` is the address text);
# - `wide`: positions of the hosts that are not plain ASCII;
# - `recast`: the rows whose matching form differs from `host` (`rows`), and
#   that form (`key`: every "xn--" label decoded, so that a name in either
#   form, or mixed, meets rules in either form).
hosts <- function(x) {
  out <- list(host = x, ip = integer(), wide = integer(),
              recast = list(rows = integer(), key = character()))
  # One anchored pattern for all the tests: a single pass, and no
  # full-length temporaries to collect afterwards.
  todo <- grep(clean_host, x, perl = TRUE, useBytes = TRUE, invert = TRUE)
  if (!length(todo)) return(out)
  # URL batches hold no clean name: every full-length copy avoided is
  # garbage collection time saved.
  every <- length(todo) == length(x)
  slow <- slow_hosts(if (every) x else x[todo])
  if (every) out$host <- slow$host else out$host[todo] <- slow$host
  out$ip <- todo[slow$ip]
  out$wide <- todo[slow$wide]
  out$recast <- list(rows = todo[slow$recast$rows], key = slow$recast$key)
  out
}

# Lower-case ASCII labels of letters, digits, '-' and '_' joined by single
# dots, none starting "xn--", the last not a number (in decimal, or "0x" and
# hex digits): names the matcher can take as they are. Every name read
# costs here, so the tests are the cheapest found: each label's first
# byte keeps out "xn--" and a hex last label, and the name's last byte
# keeps out a decimal one (and, with it, the few names ending in a digit,
# which the slow steps answer all the same). \z, since $ would also match
# before a final newline.
clean_host <- local({
  start <- "(?:[a-wyz1-9_-]|x(?!n--)|0(?!x[0-9a-f]*+\\z))[a-z0-9_-]*+"
  paste0("\\A", start, "(?:\\.", start, ")*+(?<![0-9])\\z")
})

# hosts() for the names that failed the clean pattern; positions are into `x`.
slow_hosts <- function(x) {
  # Strings marked as raw bytes are no text, let alone host names; text in
  # another encoding is converted, and what is not valid UTF-8 is dropped.
  # Non-ASCII bytes are all that can make a string need either (R never
  # marks an ASCII string), so this runs only over the strings with one.
  wide <- has_non_ascii(x)
  if (any(wide)) {
    rows <- which(wide)
    y <- x[rows]
    # Nearly all are valid UTF-8 already: `x` is copied only when not.
    other <- which(Encoding(y) != "UTF-8")
    if (length(other)) {
      z <- y[other]
      z[Encoding(z) == "bytes"] <- NA_character_
      y[other] <- enc2utf8(z)
    }
    bad <- which(!validUTF8(y))
    if (length(bad)) y[bad] <- NA_character_
    if (length(other) || length(bad)) {
      x[rows] <- y
      wide[rows[is.na(y)]] <- FALSE
    }
  }
  # From here on every string is UTF-8, so byte-level patterns are exact
  # and skip R's per-string encoding checks.

  # Most of these names are labels that only hold capitals or non-ASCII
  # letters: one pass finds the others.
  rough <- grep(plain_host, x, perl = TRUE, useBytes = TRUE, invert = TRUE)
  every <- length(rough) == length(x)
  if (!every) {
    # Capitals: the mapping folds those of non-ASCII names, chartr() the
    # others'.
    ascii <- !wide
    ascii[rough] <- FALSE
    ascii <- which(ascii)
    upper <- ascii[grepl("[A-Z]", x[ascii], perl = TRUE, useBytes = TRUE)]
    if (length(upper)) x[upper] <- lower_ascii(x[upper])
  }
  v6 <- integer()
  if (every) {
    r <- rough_hosts(x, wide)
    x <- r$host
    wide <- r$wide
  } else if (length(rough)) {
    r <- rough_hosts(x[rough], wide[rough])
    x[rough] <- r$host
    wide[rough] <- r$wide
  }
  if (length(rough)) {
    v6 <- rough[r$v6]
    rough <- rough[r$check]
  }

  changed <- rtl <- integer()
  if (any(wide)) {
    rows <- which(wide)
    mapped <- map_unicode(x[rows])
    changed <- rows[mapped$changed]
    x[changed] <- mapped$x[mapped$changed]
    rtl <- rows[mapped$rtl]
  }

  # What cutting, decoding or mapping may have made: a trailing dot (an
  # absolute name), which goes; a character no host may hold or an empty
  # label, which make the name invalid; a last label that is a number; and
  # "xn--" labels.
  check <- if (length(changed)) sort(union(rough, changed)) else rough
  ip <- v6
  recast <- list(rows = integer(), key = character())
  if (length(check)) {
    y <- x[check]
    dot <- which(endsWith(y, "."))
    if (length(dot)) y[dot] <- substr(y[dot], 1L, nchar(y[dot]) - 1L)
    y[grep(valid_host, y, perl = TRUE, useBytes = TRUE, invert = TRUE)] <- NA_character_
    # A name whose last label is a number is an IPv4 address or nothing, as
    # browsers read it: no top-level domain is numeric.
    num <- which(grepl(ends_in_number, y, perl = TRUE, useBytes = TRUE))
    if (length(num)) {
      ok <- is_ipv4(y[num])
      y[num[!ok]] <- NA_character_
      y[num[ok]] <- ipv4_text(y[num[ok]])
      ip <- sort(c(ip, check[num[ok]]))
    }
    ace <- which(grepl(ace_label, y, perl = TRUE, useBytes = TRUE))
    if (length(ace)) {
      key <- decode_labels(y[ace])
      y[ace[is.na(key)]] <- NA_character_
      recast <- list(rows = check[ace[!is.na(key)]], key = key[!is.na(key)])
    }
    x[check] <- y
  }

  # Right-to-left labels are checked in their Unicode form.
  bidi <- union(rtl[!is.na(x[rtl])], recast$rows)
  if (length(bidi)) {
    form <- x[bidi]
    form[match(recast$rows, bidi)] <- recast$key
    bad <- bidi[!bidi_ok(form)]
    if (length(bad)) {
      x[bad] <- NA_character_
      keep <- !recast$rows %in% bad
      recast <- list(rows = recast$rows[keep], key = recast$key[keep])
    }
  }
  if (anyNA(x)) wide[is.na(x)] <- FALSE
  list(host = x, ip = ip, wide = which(wide), recast = recast)
}

# Hosts of the strings that failed plain_host (URLs, "%", "xn--", ...),
# cut and percent-decoded, not yet mapped: `host`; `wide`, whether each
# still holds a non-ASCII byte; `v6`, the rows of IPv6 literals (written as
# browsers write them); `check`, the rows the host checks must still read.
rough_hosts <- function(x, wide) {
  # Most are URLs around a plain host, with no whitespace: one pass cuts
  # those hosts out and gives "" for the others, which take every step.
  host <- sub_text(plain_url, x, wide)
  other <- which(!nzchar(host))
  # Capitals in the host are the commonest other reason, and lower-casing
  # a whole string changes no host (scheme, user info and path are
  # dropped; "%XX" reads either case): most strings are plain after it.
  up <- other[grepl("[A-Z]", x[other], perl = TRUE, useBytes = TRUE)]
  if (length(up)) {
    x[up] <- lower_ascii(x[up])
    host[up] <- sub_text(plain_url, x[up], wide[up])
    other <- other[!nzchar(host[other])]
  }
  v6 <- integer()
  if (length(other)) {
    y <- x[other]
    # As a browser's URL parser does before it reads anything: leading and
    # trailing C0 controls and spaces go, and so do tabs and line breaks
    # anywhere. A class alone finds the few candidates: it scans ten times
    # as fast as the whole pattern.
    ws <- which(grepl("[\\x00-\\x20]", y, perl = TRUE, useBytes = TRUE))
    ws <- ws[grepl("\\A[\\x00-\\x20]|[\\x00-\\x20]\\z|[\\t\\n\\r]", y[ws], perl = TRUE,
                   useBytes = TRUE)]
    if (length(ws)) {
      y[ws] <- gsub("\\A[\\x00-\\x20]+|[\\x00-\\x20]+\\z|[\\t\\n\\r]+", "", y[ws], perl = TRUE)
    }
    # URL delimiters and characters no host name may hold: one test finds
    # them all.
    special <- which(grepl(paste0("[", not_in_host, "]"), y, perl = TRUE, useBytes = TRUE))
    if (length(special)) y[special] <- url_host(y[special], wide[other[special]])
    # A host is percent-decoded before anything else reads it.
    pct <- which(grepl("%", y, fixed = TRUE, useBytes = TRUE))
    if (length(pct)) {
      y[pct] <- percent_decode(y[pct])
      wide[other[pct]] <- TRUE
    }
    # IPv6 literals ("[...]" from a URL) are mapped by no table.
    v6 <- which(startsWith(y, "["))
    if (length(v6)) {
      ok <- is_ipv6(substr(y[v6], 2L, nchar(y[v6], "bytes") - 1L))
      y[v6[!ok]] <- NA_character_
      v6 <- v6[ok]
      y[v6] <- ipv6_text(y[v6])
    }
    host[other] <- y
    v6 <- other[v6]
  }
  # Cutting can drop non-ASCII bytes, decoding add them.
  w <- which(wide)
  if (length(w)) wide[w] <- has_non_ascii(host[w])
  check <- setdiff(other, v6)
  # Capitals that percent-decoding made.
  upper <- check[!wide[check] & grepl("[A-Z]", host[check], perl = TRUE, useBytes = TRUE)]
  if (length(upper)) host[upper] <- lower_ascii(host[upper])
  list(host = host, wide = wide, v6 = v6, check = check)
}

# sub() with replacement "\\1" over UTF-8 or ASCII strings (`wide`: which
# are not ASCII). Byte-wise when all are ASCII; otherwise in characters,
# the only way R marks the results UTF-8 (and as fast here).
sub_text <- function(pattern, x, wide) {
  sub(pattern, "\\1", x, perl = TRUE, useBytes = !any(wide))
}

# URL delimiters and the characters that end a host, as a class body: a
# string with none of them is no URL. "%" is left to percent-decoding.
not_in_host <- "/?#@:\\[\\]\\\\ \\x00-\\x1f\\x7f<>^|"

# A label of bytes a host may hold but for dots, "%" and upper-case ASCII.
plain_label <- paste0("[^.%A-Z", not_in_host, "]++")

# Labels that would be plain but for capitals, none starting "xn--", the
# last not a number, in either case: names that need no step but
# lower-casing and the Unicode mapping.
plain_host <- local({
  label <- paste0("[^.%", not_in_host, "]++")
  paste0("\\A(?:(?![Xx][Nn]--)", label, "\\.)*+",
         "(?![Xx][Nn]--|[0-9]++\\z|0[Xx][0-9A-Fa-f]*+\\z)", label, "\\z")
})

# A URL (or a bare host) around a plain host, with no whitespace or
# control character anywhere: group 1 is the host, and a string of any
# other shape matches the last branch, with no group.
plain_url <- local({
  end <- "(?![^:/\\\\?#])"
  paste0("\\A(?>(?:[A-Za-z][A-Za-z0-9+.-]*+://)?(?://)?(?:[^/\\\\?#@\\x00-\\x20]*+@)*+)",
         "((?:(?!xn--)", plain_label, "\\.)*+",
         "(?!xn--|[0-9]++", end, "|0x[0-9a-f]*+", end, ")", plain_label, ")",
         "(?::[0-9]*+)?(?:[/\\\\?#][^\\x00-\\x20]*+)?\\z|\\A[\\s\\S]*+")
})

# A label in its ASCII form.
ace_label <- "(?:\\A|\\.)xn--"

lower_ascii <- function(x) chartr(ascii_upper, ascii_lower, x)

ascii_upper <- "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
ascii_lower <- "abcdefghijklmnopqrstuvwxyz"

# The characters the URL standard forbids in a domain (C0 controls, space,
# # % / : < > ? @ [ \ ] ^ | and DEL), as a class body. ASCII only, spelt
# out: byte-level patterns would otherwise read \s by the locale's tables.
forbidden_in_host <- " \\x00-\\x1f\\x7f#%/:<>?@\\[\\\\\\]^|"

# A mapped name that is a host: labels of characters a host may hold,
# joined by single dots. Possessive and anchored: one reading per name.
valid_host <- paste0("\\A[^.", forbidden_in_host, "]++(?:\\.[^.", forbidden_in_host, "]++)*+\\z")

# The last label is a number (the trailing dot is gone by then).
# Possessive and anchored: the engine reads each name once.
ends_in_number <- "\\A(?:[^.]*+\\.)*+(?:[0-9]++|0x[0-9a-f]*+)\\z"

check_x <- function(x) {
  if (is.factor(x)) x <- as.character(x)
  # read.csv() and readr type a column with no value as logical.
  if (is.logical(x) && all(is.na(x))) x <- as.character(x)
  if (!is.character(x)) {
    abort(sprintf("`x` must be a character vector or factor of host names or URLs, not %s.",
                  describe(x)))
  }
  if (!is.null(attributes(x))) attributes(x) <- NULL
  x
}

# The host of URL-like strings `x` (UTF-8 or ASCII; `wide`: which are not),
# NA where it holds a character that ends a host where neither a port nor
# a path may follow (a port that is not a number and whitespace among
# them) or an empty label; one trailing dot is kept. An IPv6 literal keeps
# its brackets. A string with a line break anywhere is no URL (a log record
# cut in two, say).
url_host <- function(x, wide = has_non_ascii(x)) {
  host <- sub_text(url_pattern, x, wide)
  host[!nzchar(host)] <- NA_character_
  host
}

# Group 1 is the host: after an optional scheme, "//" and user info (up
# to the last "@"), before an optional port and the first "/", "\\", "?"
# or "#". The host is labels joined by single dots, or an IPv6 literal,
# and a character no label may hold, or an empty label, ends it where
# neither a port nor a path follows: such a string matches the last
# branch, with no group. Atomic and possessive throughout: the engine
# never backtracks, so no other reading of a string is ever tried.
url_pattern <- local({
  label <- paste0("[^.", not_in_host, "]++")
  paste0("\\A(?>(?:[A-Za-z][A-Za-z0-9+.-]*+://)?(?://)?(?:[^/\\\\?#@\\n]*+@)*+)",
         "(\\[[0-9A-Fa-f:.]*+\\]|", label, "(?:\\.", label, ")*+\\.?+)",
         "(?::[0-9]*+)?(?:[/\\\\?#][^\\n]*+)?\\z|\\A[\\s\\S]*+")
})

# "%XX" sequences as the bytes they stand for; NA where the result is not
# UTF-8 text. Other "%" signs stay, and make the host invalid later.
percent_decode <- function(x) {
  out <- vapply(x, function(s) {
    if (is.na(s)) return(NA_character_)
    hits <- gregexpr("%[0-9A-Fa-f]{2}", s, useBytes = TRUE)[[1]]
    if (hits[1] < 0L) return(s)
    bytes <- charToRaw(s)
    at <- as.integer(hits)
    hex <- vapply(at, function(i) rawToChar(bytes[i + 1:2]), "")
    bytes[at] <- as.raw(strtoi(hex, 16L))
    bytes <- bytes[-c(at + 1L, at + 2L)]
    # A NUL cannot even be held in a string.
    if (any(bytes == as.raw(0L))) return(NA_character_)
    r <- rawToChar(bytes)
    Encoding(r) <- "UTF-8"
    if (validUTF8(r)) r else NA_character_
  }, "", USE.NAMES = FALSE)
  out
}

# Names mapped as UTS #46 maps them, without the URL steps; NA where a
# name cannot be mapped (an "xn--" label must be the ASCII form of a mapped
# label). Rule keys come through here, so that they meet host names in one
# form.
map_names <- function(x) {
  wide <- has_non_ascii(x)
  # ASCII is lower-cased by chartr(): tolower() follows the locale, and in
  # a Turkish one makes "I" a dotless i.
  upper <- which(!wide & grepl("[A-Z]", x, perl = TRUE, useBytes = TRUE))
  if (length(upper)) x[upper] <- lower_ascii(x[upper])
  if (any(wide)) x[wide] <- map_unicode(x[wide])$x
  ace <- which(grepl(ace_label, x, perl = TRUE, useBytes = TRUE))
  if (length(ace)) x[ace[is.na(decode_labels(x[ace]))]] <- NA_character_
  x
}

# The UTS #46 mapping of non-ASCII names, from ICU's data through stringi.
# UTS #46 is NFKC_Casefold with few changes; ICU's own IDNA routine is not
# exposed to R, so the changes are made here:
# - sharp s, final sigma and the joiners ZWJ and ZWNJ stay (nontransitional),
#   a joiner only after a virama (the context rule for joiners);
# - U+3002 (and U+FF61, which NFKC makes it) is a dot, like U+FF0E;
# - what NFKC_Casefold drops as default ignorable but UTS #46 disallows
#   (format characters, fillers), the few characters UTS #46 keeps out
#   for compatibility, and any other character that maps to a dot, make a
#   name invalid, as do controls, spaces, private use and unassigned code
#   points;
# - a label may not start with a combining mark, and labels written right
#   to left follow the bidi rule (see bidi_ok()).
# stringi is loaded only here, so a batch of ASCII names never loads it.
# (The utf8 package's utf8_normalize() also case-folds, but left U+0130
# and U+03A3 as they were and took twice as long on 200,000 names.)
map_unicode <- function(x) {
  if (!requireNamespace("stringi", quietly = TRUE)) {
    abort("Host names with non-ASCII characters need the stringi package.", "vorn_error")
  }
  # Most names hold nothing the mapping changes or refuses, and no
  # right-to-left letter: one pass finds the others.
  # (stringi skips a byte-order mark that starts a string.)
  hit <- which(stringi::stri_detect_charclass(x, unicode_suspect) | startsWith(x, "\ufeff"))
  changed <- rtl <- integer()
  if (length(hit)) {
    y <- x[hit]
    # A right-to-left letter alone changes nothing: such names are only
    # checked, the others mapped.
    map <- which(stringi::stri_detect_charclass(y, unicode_changing) | startsWith(y, "\ufeff"))
    if (length(map)) {
      before <- y[map]
      y[map] <- map_unicode_rows(before)
      # Most of them are names with combining marks that the mapping leaves
      # as they were: only the others need the host checks again.
      diff <- map[!(y[map] == before) %in% TRUE]
      x[hit[diff]] <- y[diff]
      changed <- hit[diff]
    }
    rtl <- hit[stringi::stri_detect_charclass(y, rtl_char) %in% TRUE]
  }
  # `changed`: the rows that changed (or became NA); `rtl`: the rows with a
  # right-to-left letter or an Arabic digit.
  list(x = x, changed = changed, rtl = rtl)
}

rtl_char <- "[\\p{bc=R}\\p{bc=AL}\\p{bc=AN}]"

map_unicode_rows <- function(x) {
  bad <- stringi::stri_detect_regex(x, unicode_disallowed)
  x[bad %in% TRUE] <- NA_character_
  todo <- which(!stringi::stri_trans_isnfkc_casefold(x))
  if (length(todo)) {
    y <- stringi::stri_replace_all_fixed(x[todo], deviations, keep_marks,
                                         vectorize_all = FALSE)
    y <- stringi::stri_trans_nfkc_casefold(y)
    y <- stringi::stri_replace_all_fixed(y, keep_marks, deviations, vectorize_all = FALSE)
    # Only the four dots may make a dot.
    dots <- "[.\u3002\uff0e\uff61]"
    more <- stringi::stri_count_regex(y, dots) > stringi::stri_count_regex(x[todo], dots)
    y[more] <- NA_character_
    x[todo] <- y
  }
  x <- stringi::stri_replace_all_fixed(x, "\u3002", ".")
  lead_mark <- stringi::stri_detect_regex(x, "(?:^|\\.)\\p{M}")
  x[lead_mark %in% TRUE] <- NA_character_
  x
}

# Whether names (mapped, in their matching form) keep the bidi rule for
# labels written right to left (RFC 5893), as browsers apply it: a label
# that holds a right-to-left letter, or starts with an Arabic digit, holds
# no left-to-right letter, ends in a letter or digit (then marks), and
# does not mix European and Arabic digits.
bidi_ok <- function(x) {
  ok <- rep(TRUE, length(x))
  rows <- which(stringi::stri_detect_regex(x, rtl_char))
  if (!length(rows)) return(ok)
  labels <- strsplit(x[rows], ".", fixed = TRUE)
  flat <- unlist(labels, use.names = FALSE)
  # Only non-ASCII labels can be right to left, and names share most of
  # them (their suffixes): each distinct one is looked at once.
  wide <- which(has_non_ascii(flat))
  distinct <- unique(flat[wide])
  has <- function(p) stringi::stri_detect_regex(distinct, p)
  rtl <- has("[\\p{bc=R}\\p{bc=AL}]") | has("^\\p{bc=AN}")
  good <- !has(paste0("[^\\p{bc=R}\\p{bc=AL}\\p{bc=AN}\\p{bc=EN}\\p{bc=ES}\\p{bc=CS}",
                      "\\p{bc=ET}\\p{bc=ON}\\p{bc=BN}\\p{bc=NSM}]")) &
    has("[\\p{bc=R}\\p{bc=AL}\\p{bc=EN}\\p{bc=AN}]\\p{bc=NSM}*$") &
    !(has("\\p{bc=EN}") & has("\\p{bc=AN}"))
  bad <- rep(FALSE, length(flat))
  bad[wide] <- (rtl & !good)[match(flat[wide], distinct)]
  owner <- rep.int(rows, lengths(labels))
  ok[unique(owner[bad])] <- FALSE
  ok
}

# The code points that UTS #46 keeps but NFKC_Casefold would change, and
# private-use stand-ins that carry them through it (input holding private-use
# code points is invalid before this step).
deviations <- c("\u00df", "\u03c2", "\u200c", "\u200d")
keep_marks <- c("\U000F0000", "\U000F0001", "\U000F0002", "\U000F0003")

# Code points that make a name invalid before mapping, as an ICU set body:
# controls, surrogates, private use, unassigned code points and spaces;
# format characters, but for those UTS #46 drops and the joiners; fillers,
# Khmer inherent vowels and replacement characters, which NFKC_Casefold
# drops or keeps; and what UTS #46 keeps out although NFKC_Casefold maps it
# (Georgian capitals, ideographic description characters, a few letterlike
# symbols and compatibility ideographs).
unicode_disallowed_set <- paste0(
  "\\p{Cc}\\p{Cs}\\p{Co}\\p{Cn}\\p{Z}",
  "[\\p{Cf}-[\\u00ad\\u200b-\\u200d\\u2060\\u2064\\ufeff\\U0001bca0-\\U0001bca3]]",
  "\\u115f\\u1160\\u3164\\uffa0\\u17b4\\u17b5\\ufffc\\ufffd",
  "\\u04c0\\u10a0-\\u10c5\\u1806\\u2132\\u2183\\u2ff0-\\u2ffb",
  "\\U0002f868\\U0002f874\\U0002f91f\\U0002f95f\\U0002f9bf"
)

# What makes a name invalid before mapping, and a joiner not after a virama.
unicode_disallowed <- paste0("[", unicode_disallowed_set, "]|(?<!\\p{ccc=9})[\\u200c\\u200d]")

# What the mapping may change or refuse, as an ICU set: a code point
# NFKC_Casefold changes or that may compose with its neighbours, U+3002, a
# disallowed code point, a combining mark (which may start a label). (A set
# alone: ICU tests one twice as fast as a pattern.)
unicode_changing <- paste0("[\\p{CWKCF}\\p{NFKC_QC=N}\\p{NFKC_QC=M}\\u3002\\p{M}",
                           unicode_disallowed_set, "]")

# The same, and what the bidi rule looks at.
unicode_suspect <- paste0("[", unicode_changing, rtl_char, "]")

# Every "xn--" label of mapped names decoded, the other labels as they are;
# NA where such a label is not the ASCII form of a mapped label. A label
# that decodes to plain ASCII stays in its "xn--" form: it would alias an
# ordinary label.
decode_labels <- function(x) {
  labels <- strsplit(x, ".", fixed = TRUE)
  flat <- unlist(labels, use.names = FALSE)
  ace <- which(startsWith(flat, "xn--"))
  decoded <- punycode_decode(substring(flat[ace], 5L))
  wide <- !is.na(decoded) & has_non_ascii(decoded)
  ok <- !is.na(decoded) & nzchar(decoded)
  if (any(wide)) {
    ok[wide] <- (decoded[wide] == map_unicode(decoded[wide])$x) %in% TRUE
  }
  flat[ace[wide]] <- decoded[wide]
  bad <- rep(FALSE, length(flat))
  bad[ace[!ok]] <- TRUE
  owner <- rep.int(seq_along(x), lengths(labels))
  # strsplit() drops one trailing empty label: a trailing dot is not part
  # of the matching form.
  out <- vapply(split(flat, factor(owner, seq_along(x))), paste, "", collapse = ".",
                USE.NAMES = FALSE)
  out[owner[bad]] <- NA_character_
  Encoding(out) <- "UTF-8"
  out
}

# The matching form of names already mapped (rule keys, say): "xn--" labels
# decoded. NA where such a label does not decode to a mapped label.
match_form <- function(x) {
  ace <- which(grepl(ace_label, x, perl = TRUE, useBytes = TRUE))
  if (length(ace)) x[ace] <- decode_labels(x[ace])
  x
}

# IPv4 addresses as browsers read them: one to four numbers, each decimal,
# octal (a leading 0) or hex (a leading 0x), the last filling the bytes the
# others leave. `x` is lower-case ASCII, at most one trailing dot.
is_ipv4 <- function(x) {
  parts <- strsplit(sub("\\.$", "", x), ".", fixed = TRUE)
  vapply(parts, function(p) {
    n <- length(p)
    if (n < 1L || n > 4L) return(FALSE)
    value <- ifelse(grepl("^0x[0-9a-f]*$", p), strtoi_big(substring(p, 3L), 16),
             ifelse(grepl("^0[0-7]+$", p), strtoi_big(substring(p, 2L), 8),
             ifelse(grepl("^(0|[1-9][0-9]*)$", p), strtoi_big(p, 10), NA_real_)))
    !anyNA(value) && all(value[-n] <= 255) && value[n] < 256^(5 - n)
  }, TRUE)
}

# Digits in base `base` as a double ("" is 0); exact far past 2^32, which is
# all an address can hold.
strtoi_big <- function(digits, base) {
  vapply(digits, function(d) {
    if (!nzchar(d)) return(0)
    v <- match(strsplit(d, "")[[1]], c(0:9, letters[1:6])) - 1
    if (length(v) > 40L) return(Inf)
    sum(v * base^rev(seq_along(v) - 1))
  }, 0, USE.NAMES = FALSE)
}

# IPv6 addresses (inside the brackets) as browsers read them: eight groups of
# up to four hex digits, one "::" standing for one or more zero groups, and
# a dotted IPv4 address in place of the last two groups.
is_ipv6 <- function(x) {
  vapply(x, function(a) {
    if (is.na(a) || !grepl("^[0-9A-Fa-f:.]+$", a)) return(FALSE)
    groups <- 0
    if (grepl(".", a, fixed = TRUE)) {
      v4 <- sub("^.*:", "", a)
      if (!grepl("^((0|[1-9][0-9]{0,2})\\.){3}(0|[1-9][0-9]{0,2})$", v4) ||
          any(as.integer(strsplit(v4, ".", fixed = TRUE)[[1]]) > 255)) {
        return(FALSE)
      }
      a <- paste0(substr(a, 1L, nchar(a) - nchar(v4)), "0:0")
    }
    halves <- strsplit(paste0(a, "#"), "::", fixed = TRUE)[[1]]
    halves[length(halves)] <- sub("#$", "", halves[length(halves)])
    if (length(halves) > 2L) return(FALSE)
    pieces <- unlist(lapply(halves[nzchar(halves)], function(h) strsplit(h, ":", fixed = TRUE)[[1]]))
    if (!all(grepl("^[0-9A-Fa-f]{1,4}$", pieces))) return(FALSE)
    if (any(grepl("^:|:$", halves[nzchar(halves)]))) return(FALSE)
    if (length(halves) == 2L) length(pieces) <= 7L else length(pieces) == 8L
  }, TRUE, USE.NAMES = FALSE)
}

# IP hosts written as a browser's URL parser writes them: IPv4 in
# dotted-decimal, IPv6 in brackets, lower-case hex, the longest run of two
# or more zero groups (the first of equals) as "::".

# `x`: IPv4 addresses as browsers read them (hex, octal, fewer parts; one
# trailing dot), known to be valid.
ipv4_text <- function(x) {
  parts <- strsplit(sub("\\.$", "", x), ".", fixed = TRUE)
  vapply(parts, function(p) {
    n <- length(p)
    value <- ifelse(grepl("^0x", p), strtoi_big(substring(p, 3L), 16),
             ifelse(grepl("^0[0-7]+$", p), strtoi_big(substring(p, 2L), 8),
                    strtoi_big(p, 10)))
    address <- sum(value[-n] * 256^(3 - seq_len(n - 1L) + 1L)) + value[n]
    paste(floor(address / 256^(3:0)) %% 256, collapse = ".")
  }, "", USE.NAMES = FALSE)
}

# `x`: IPv6 addresses in brackets, known to be valid.
ipv6_text <- function(x) {
  vapply(x, function(a) {
    a <- tolower(substr(a, 2L, nchar(a) - 1L))
    tail <- integer()
    if (grepl(".", a, fixed = TRUE)) {
      v4 <- as.integer(strsplit(sub("^.*:", "", a), ".", fixed = TRUE)[[1]])
      tail <- c(v4[1] * 256L + v4[2], v4[3] * 256L + v4[4])
      a <- sub("[^:]*$", "", a)
      if (endsWith(a, ":") && !endsWith(a, "::")) a <- substr(a, 1L, nchar(a) - 1L)
    }
    halves <- strsplit(paste0(a, "#"), "::", fixed = TRUE)[[1]]
    halves[length(halves)] <- sub("#$", "", halves[length(halves)])
    groups <- function(h) if (nzchar(h)) strtoi(strsplit(h, ":", fixed = TRUE)[[1]], 16L) else integer()
    head <- groups(halves[1])
    rest <- if (length(halves) == 2L) groups(halves[2]) else integer()
    rest <- c(rest, tail)
    if (length(halves) == 2L) {
      g <- c(head, integer(8L - length(head) - length(rest)), rest)
    } else {
      g <- c(head, rest)
    }
    # The longest run of zero groups, two at least; the first of equals.
    z <- rle(g == 0L)
    ends <- cumsum(z$lengths)
    runs <- which(z$values & z$lengths >= 2L)
    hex <- sprintf("%x", g)
    if (!length(runs)) return(paste0("[", paste(hex, collapse = ":"), "]"))
    best <- runs[which.max(z$lengths[runs])]
    from <- ends[best] - z$lengths[best] + 1L
    to <- ends[best]
    paste0("[", paste(hex[seq_len(from - 1L)], collapse = ":"), "::",
           paste(hex[seq_len(8L - to) + to], collapse = ":"), "]")
  }, "", USE.NAMES = FALSE)
}
