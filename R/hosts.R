# Turning user input (host names, URLs) into the names the matcher sees:
# the host of a URL, lower-cased, without one trailing dot. Anything that is
# not a host name, or is an IP address, becomes NA.
#
# Most input is already clean (lower-case letters, digits, '-', '_' and
# single inner dots), so one regular expression picks the few names that need
# any work, and only those go through the slower steps.
normalise_hosts <- function(x) {
  x <- check_x(x)
  if (!length(x)) return(x)
  todo <- which(grepl(needs_work_pattern, x, perl = TRUE) | is.na(x))
  if (length(todo)) x[todo] <- normalise_slow(x[todo])
  x
}

needs_work_pattern <- "[^a-z0-9_.-]|^\\.|\\.\\.|\\.$|^$|(?:^|\\.)(?:[0-9]+|0x[0-9a-f]*)$"

normalise_slow <- function(x) {
  # Strings that are not valid UTF-8 text (or are marked as raw bytes) are
  # no host names.
  x[!validUTF8(x) | Encoding(x) == "bytes"] <- NA_character_

  url <- grepl("[/:?#@\\[\\]]", x, perl = TRUE)
  if (any(url)) x[url] <- url_host(x[url])

  upper <- grepl("[A-Z]|[^\\x01-\\x7f]", x, perl = TRUE)
  if (any(upper)) x[upper] <- tolower(x[upper])

  dot <- which(endsWith(x, "."))
  if (length(dot)) x[dot] <- substr(x[dot], 1L, nchar(x[dot]) - 1L)

  bad <- !nzchar(x) | startsWith(x, ".") | endsWith(x, ".") |
    grepl("..", x, fixed = TRUE) | grepl("[[:space:][:cntrl:]]", x, perl = TRUE) |
    is_ipv4_like(x)
  x[bad %in% TRUE] <- NA_character_
  x
}

check_x <- function(x) {
  if (is.factor(x)) x <- as.character(x)
  if (!is.character(x)) {
    stop(sprintf("`x` must be a character vector or factor of host names or URLs, not %s.",
                 describe(x)), call. = FALSE)
  }
  if (!is.null(attributes(x))) attributes(x) <- NULL
  x <- enc2utf8(x)
  x[!validUTF8(x)] <- NA_character_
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

# Dotted decimal IPv4 addresses, and any name whose last label is a number:
# no top-level domain is numeric, and browsers read such hosts as IPv4.
is_ipv4_like <- function(x) {
  grepl("(^|\\.)[0-9]+$", x, perl = TRUE) |
    grepl("^(0x[0-9a-f]+|[0-9]+)(\\.(0x[0-9a-f]+|[0-9]+)){0,3}$", x, perl = TRUE)
}
