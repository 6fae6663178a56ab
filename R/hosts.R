# Turning user input (host names, URLs) into the names the matcher sees:
# the host of a URL, lower-cased, without one trailing dot. Anything that is
# not a host name, or is an IP address, becomes NA.
normalise_hosts <- function(x) {
  x <- check_x(x)
  if (!length(x)) return(x)

  # URL parts only where a URL delimiter occurs at all.
  url <- grepl("[/:?#@\\[\\]]", x, perl = TRUE)
  if (any(url, na.rm = TRUE)) {
    url[is.na(url)] <- FALSE
    x[url] <- url_host(x[url])
  }

  upper <- grepl("[A-Z]|[^\\x01-\\x7f]", x, perl = TRUE)
  if (any(upper, na.rm = TRUE)) {
    upper[is.na(upper)] <- FALSE
    x[upper] <- tolower(x[upper])
  }

  dot <- endsWith(x, ".")
  if (any(dot, na.rm = TRUE)) {
    dot[is.na(dot)] <- FALSE
    x[dot] <- substr(x[dot], 1L, nchar(x[dot]) - 1L)
  }

  bad <- !nzchar(x) | startsWith(x, ".") | endsWith(x, ".") |
    grepl("..", x, fixed = TRUE) | grepl("[[:space:][:cntrl:]]", x, perl = TRUE) |
    is_ipv4_like(x)
  bad[is.na(bad)] <- FALSE
  x[bad] <- NA_character_
  x
}

check_x <- function(x) {
  if (is.factor(x)) x <- as.character(x)
  if (!is.character(x)) {
    stop(sprintf("`x` must be a character vector or factor of host names or URLs, not %s.",
                 describe(x)), call. = FALSE)
  }
  attributes(x) <- NULL
  bad_enc <- Encoding(x) == "bytes"
  if (any(bad_enc)) x[bad_enc] <- NA_character_
  x <- enc2utf8(x)
  invalid <- !validUTF8(x)
  if (any(invalid)) x[invalid] <- NA_character_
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
