# Turning user input (host names, URLs) into the names the matcher sees:
# the host of a URL, lower-cased, without one trailing dot. Anything that is
# not a host name becomes NA. (IP addresses are recognised after matching:
# see drop_ip_like().)
#
# Most input is already clean: lower-case letters, digits, '-', '_' and
# single inner dots. A few cheap vectorised tests pick the names that need
# any work, and only those go through the slower steps.
#
# Returns the names with attribute "multibyte": the positions of the names
# that are not plain ASCII (only those need byte-aware substrings).
normalise_hosts <- function(x) {
  x <- check_x(x)
  multibyte <- integer()
  todo <- which(
    grepl("[^a-z0-9_.-]|\\.\\.", x, perl = TRUE, useBytes = TRUE) |
      startsWith(x, ".") | endsWith(x, ".") | !nzchar(x)
  )
  if (length(todo)) {
    y <- normalise_slow(x[todo])
    x[todo] <- y
    multibyte <- todo[grepl("[^\\x01-\\x7f]", y, perl = TRUE, useBytes = TRUE)]
  }
  attr(x, "multibyte") <- multibyte
  x
}

normalise_slow <- function(x) {
  # Strings marked as raw bytes are no text, let alone host names.
  x[Encoding(x) == "bytes"] <- NA_character_

  # URL delimiters and characters no host name may hold are rare: one test
  # finds them all.
  special <- grepl(paste0("[/:?#@\\[\\]", forbidden_in_host, "]"), x, perl = TRUE)
  if (any(special)) {
    y <- url_host(x[special])
    y[grepl(paste0("[", forbidden_in_host, "]"), y, perl = TRUE)] <- NA_character_
    x[special] <- y
  }

  upper <- grepl("[A-Z]|[^\\x01-\\x7f]", x, perl = TRUE)
  if (any(upper)) x[upper] <- tolower(x[upper])

  dot <- which(endsWith(x, "."))
  if (length(dot)) x[dot] <- substr(x[dot], 1L, nchar(x[dot]) - 1L)

  bad <- !nzchar(x) | startsWith(x, ".") | endsWith(x, ".") | grepl("..", x, fixed = TRUE)
  x[bad %in% TRUE] <- NA_character_
  x
}

# Whitespace, control characters and the code points that URLs forbid in a
# host, as a character class body.
forbidden_in_host <- "\\s\\x00-\\x1f\\x7f<>\\\\^|\"'`{}%"

check_x <- function(x) {
  if (is.factor(x)) x <- as.character(x)
  if (!is.character(x)) {
    stop(sprintf("`x` must be a character vector or factor of host names or URLs, not %s.",
                 describe(x)), call. = FALSE)
  }
  if (!is.null(attributes(x))) attributes(x) <- NULL
  x <- enc2utf8(x)
  invalid <- which(!validUTF8(x))
  if (length(invalid)) x[invalid] <- NA_character_
  x
}

# The host of URL-like strings. IPv6 literals give NA.
url_host <- function(x) {
  x <- sub("^[A-Za-z][A-Za-z0-9+.-]*://", "", x, perl = TRUE)
  x <- sub("^//", "", x)
  x <- sub("[/?#].*$", "", x, perl = TRUE)
  x <- sub("^.*@", "", x, perl = TRUE)
  ipv6 <- startsWith(x, "[") | grepl(":.*:", x)
  x <- sub(":[0-9]*$", "", x)
  x[ipv6 | grepl("[:\\[\\]]", x, perl = TRUE)] <- NA_character_
  x
}

# IPv4 addresses (dotted, also in hex or with fewer parts, as browsers read
# them) and any name whose last label is a number: no top-level domain is
# numeric. Such names are no host names under a public suffix.
is_ip_like <- function(x) {
  grepl("^(?:.*\\.)?[0-9]+$", x, perl = TRUE) |
    grepl("^(?:0x[0-9a-f]*|[0-9]+)(?:\\.(?:0x[0-9a-f]*|[0-9]+)){0,3}$", x, perl = TRUE)
}
