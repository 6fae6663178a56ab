# Turning user input (host names, URLs) into the names the matcher sees:
# the host of a URL, lower-cased, without one trailing dot. Anything that is
# not a host name becomes NA. (IP addresses are recognised after matching:
# see ip_rows().)
#
# Most input is already clean: lower-case ASCII labels of letters, digits,
# '-' and '_' joined by single dots. One byte-level pattern over all names
# finds the others, and only those go through the slower steps, each
# again limited to the names that need it.
#
# Returns the names with attribute "multibyte": the positions of the names
# that are not plain ASCII (only those need byte-aware substrings).
normalise_hosts <- function(x) {
  x <- check_x(x)
  multibyte <- integer()
  # One anchored pattern for all the tests: a single pass, and no
  # full-length temporaries to collect afterwards.
  todo <- grep(clean_host, x, perl = TRUE, useBytes = TRUE, invert = TRUE)
  if (length(todo)) {
    y <- normalise_slow(x[todo])
    x[todo] <- y
    multibyte <- todo[attr(y, "multibyte")]
  }
  attr(x, "multibyte") <- multibyte
  x
}

# Lower-case ASCII labels of letters, digits, '-' and '_' joined by single
# dots: names the matcher can take as they are. \z, since $ would also
# match before a final newline.
clean_host <- "\\A[a-z0-9_-]++(?:\\.[a-z0-9_-]++)*+\\z"

normalise_slow <- function(x) {
  # Strings marked as raw bytes are no text, let alone host names; text in
  # another encoding is converted, and what is not valid UTF-8 is dropped.
  # Non-ASCII bytes are all that can make a string need either (R never
  # marks an ASCII string), so this runs only over the strings with one.
  wide <- has_non_ascii(x)
  if (any(wide)) {
    rows <- which(wide)
    y <- x[rows]
    y[Encoding(y) == "bytes"] <- NA_character_
    y <- enc2utf8(y)
    y[!validUTF8(y)] <- NA_character_
    x[rows] <- y
    wide[rows[is.na(y)]] <- FALSE
  }

  # From here on every string is UTF-8, so byte-level patterns are exact
  # and skip R's per-string encoding checks.

  # URL delimiters and characters no host name may hold: one test finds
  # them all.
  special <- which(grepl(paste0("[", not_in_host, "]"), x, perl = TRUE, useBytes = TRUE))
  if (length(special)) {
    x[special] <- url_host(x[special], wide[special])
    # Dropping URL parts may drop every non-ASCII byte a string held.
    recheck <- special[wide[special]]
    wide[recheck] <- has_non_ascii(x[recheck])
  }
  multibyte <- which(wide)

  # tolower() is slow on non-ASCII text, and most such names are lower case
  # already: only names holding a character it would change go through it.
  pattern <- if (length(multibyte)) upper_pattern() else "[A-Z]"
  upper <- which(grepl(pattern, x, perl = TRUE, useBytes = TRUE))
  if (length(upper)) x[upper] <- safe_tolower(x[upper])

  dot <- which(endsWith(x, "."))
  if (length(dot)) x[dot] <- substr(x[dot], 1L, nchar(x[dot]) - 1L)

  # An empty name or label: the screen's pattern with any byte but a dot.
  # URL hosts were checked as they were cut out.
  empty <- function(v) {
    grep("\\A[^.]++(?:\\.[^.]++)*+\\z", v, perl = TRUE, useBytes = TRUE, invert = TRUE)
  }
  if (length(special)) {
    plain <- seq_along(x)[-special]
    x[plain[empty(x[plain])]] <- NA_character_
  } else {
    x[empty(x)] <- NA_character_
  }
  # Lower-casing and dropping URL parts never add a non-ASCII byte: the
  # names found above are all that can need byte-aware substrings.
  attr(x, "multibyte") <- multibyte
  x
}

# tolower() stops at the first string it cannot convert (one holding the
# non-characters U+FFFE or U+FFFF, say); such a string is no host name.
safe_tolower <- function(x) {
  tryCatch(tolower(x), error = function(e) {
    vapply(x, function(s) tryCatch(tolower(s), error = function(e) NA_character_),
           "", USE.NAMES = FALSE)
  })
}

# A byte pattern for the characters that tolower() changes: [A-Z] and the
# UTF-8 forms of the other upper-case code points. Derived from tolower()
# itself, once per session, so that it agrees with the platform's case
# mapping. Code points above U+1FFFF have no case, and U+FFFE and U+FFFF
# are no characters.
upper_pattern <- function() {
  if (is.null(the$upper_pattern)) the$upper_pattern <- make_upper_pattern()
  the$upper_pattern
}

make_upper_pattern <- function() {
  cp <- c(0x80:0xD7FF, 0xE000:0xFFFD, 0x10000:0x1FFFF)
  # Short strings: tolower() takes time quadratic in a string's length.
  text <- vapply(split(cp, (seq_along(cp) - 1L) %/% 32L), intToUtf8, "")
  lower <- tryCatch(utf8ToInt(paste(tolower(text), collapse = "")),
                    error = function(e) NULL)
  # tolower() maps code point to code point; should it ever not, every
  # non-ASCII name goes through it.
  if (length(lower) != length(cp)) return("[A-Z\\x80-\\xff]")
  changed <- cp[lower != cp]
  bytes <- lapply(changed, function(p) as.integer(charToRaw(intToUtf8(p))))
  hex <- function(b) sprintf("\\x%02x", b)
  cls <- function(b) {
    b <- sort(unique(b))
    run <- cumsum(c(1L, diff(b) != 1L))
    ranges <- vapply(split(b, run), function(r) {
      if (length(r) == 1L) hex(r) else paste0(hex(r[1]), "-", hex(r[length(r)]))
    }, "")
    paste0("[", paste(ranges, collapse = ""), "]")
  }
  # The byte sequences as a trie of alternatives, so that the engine tests
  # each byte once at most.
  node <- function(seqs) {
    lens <- lengths(seqs)
    leaf <- lens == 1L
    parts <- character()
    if (any(leaf)) parts <- cls(vapply(seqs[leaf], `[`, 0L, 1L))
    rest <- seqs[!leaf]
    if (length(rest)) {
      first <- vapply(rest, `[`, 0L, 1L)
      for (f in sort(unique(first))) {
        sub <- lapply(rest[first == f], `[`, -1L)
        parts <- c(parts, paste0(hex(f), node(sub)))
      }
    }
    if (length(parts) == 1L) parts else paste0("(?:", paste(parts, collapse = "|"), ")")
  }
  paste0("[A-Z]|", node(bytes))
}

# Whitespace, control characters and the code points that URLs forbid in a
# host, as a character class body. ASCII only, spelt out: byte-level
# patterns would otherwise read \s by the locale's tables.
forbidden_in_host <- " \\x00-\\x1f\\x7f<>\\\\^|\"'`{}%"

# URL delimiters and the characters above, as a class body: a string with
# none of them is no URL, and url_host() ends a host label at any of them.
not_in_host <- paste0("/?#@:\\[\\]", forbidden_in_host)

check_x <- function(x) {
  if (is.factor(x)) x <- as.character(x)
  if (!is.character(x)) {
    stop(sprintf("`x` must be a character vector or factor of host names or URLs, not %s.",
                 describe(x)), call. = FALSE)
  }
  if (!is.null(attributes(x))) attributes(x) <- NULL
  x
}

# The host of URL-like strings `x` (UTF-8 or ASCII; `wide` marks those that
# are not ASCII), NA where it holds a character no host name may (IPv6
# literals, a port that is not a number and whitespace among them) or an
# empty label; one trailing dot is kept. A string with a line break anywhere
# is no URL (a log record cut in two, say).
url_host <- function(x, wide) {
  # The match is the host itself: after an optional scheme, "//" and user
  # info (up to the last "@"), before an optional port and the first "/",
  # "?" or "#". The host is labels joined by single dots, and a character
  # no label may hold, or an empty label, ends it where neither a port nor
  # a path follows: such a string does not match at all. Atomic and
  # possessive throughout: the engine never backtracks, so no other reading
  # of a string is ever tried.
  label <- paste0("[^.", not_in_host, "]++")
  pattern <- paste0("\\A(?>(?:[A-Za-z][A-Za-z0-9+.-]*+://)?(?://)?(?:[^/?#@\\n]*+@)*+)",
                    "\\K", label, "(?:\\.", label, ")*+\\.?+",
                    "(?=(?::[0-9]*+)?(?:[/?#][^\\n]*+)?\\z)")
  at <- regexpr(pattern, x, perl = TRUE, useBytes = TRUE)
  first <- as.integer(at)
  first[first < 0L] <- NA_integer_
  x[is.na(first)] <- NA_character_
  last <- first + attr(at, "match.length") - 1L
  # Only hosts that are not the whole string need a new one.
  cut <- which(first > 1L | last < nchar(x, type = "bytes"))
  # substr() counts characters: non-ASCII strings are matched again in
  # characters, which costs less than cutting them as bytes.
  chars <- cut[wide[cut]]
  if (length(chars)) {
    at <- regexpr(pattern, x[chars], perl = TRUE)
    first[chars] <- at
    last[chars] <- at + attr(at, "match.length") - 1L
  }
  if (length(cut)) x[cut] <- substr(x[cut], first[cut], last[cut])
  x
}

# IPv4 addresses (dotted, also in hex or with fewer parts, as browsers read
# them) and any name whose last label is a number: no top-level domain is
# numeric. Such names are no host names under a public suffix.
is_ip_like <- function(x) {
  # Possessive and anchored: the engine reads each name once.
  grepl("^(?:[^.]*+\\.)*+[0-9]++$", x, perl = TRUE, useBytes = TRUE) |
    grepl("^(?:0x[0-9a-f]*|[0-9]+)(?:\\.(?:0x[0-9a-f]*|[0-9]+)){0,3}$", x,
          perl = TRUE, useBytes = TRUE)
}
