#' Public suffixes and registrable domains of host names
#'
#' `public_suffix()` gives the part of each name under which anyone can
#' register names (`co.uk` for `news.bbc.co.uk`); `registrable_domain()` the
#' public suffix plus one more label (`bbc.co.uk`); `is_public_suffix()`
#' whether the name is itself a public suffix; `host_parts()` all of it as a
#' data frame.
#'
#' Input may be host names or URLs: the scheme, user info, port, path, query
#' and fragment of a URL are dropped. Names are lower-cased and one trailing
#' dot (an absolute name) is dropped. A name with a leading dot, an empty
#' label, whitespace or control characters is invalid, and IPv4 and IPv6
#' addresses (and names whose last label is a number) have no public suffix:
#' all of these give `NA`, as does `NA` itself. Unicode and punycode (`xn--`)
#' names both work, and come back in the form they were given.
#'
#' A name that no rule matches falls to the list's default rule: its
#' top-level label is its public suffix (`b.example.example` has the
#' registrable domain `example.example`).
#'
#' Where vorn differs from libpsl: vorn lower-cases names (libpsl compares
#' them as given), treats names with empty labels as invalid (libpsl ignores
#' them), and gives `NA` for IP addresses (libpsl has no rule for them).
#'
#' @param x Host names or URLs: a character vector or factor.
#' @param section Which rules decide: `"all"` (both sections of the list, as
#'   browsers and libpsl decide), `"icann"` (only the ICANN section: the
#'   domains that registries sell) or `"private"` (only the PRIVATE section:
#'   suffixes that companies open to their users, such as `github.io`).
#' @param matcher A matcher from [psl_matcher()]; `NULL` means the default
#'   list (see [psl_default_file()]), compiled on first use and kept for the
#'   session.
#' @return A vector as long as `x`: character for `public_suffix()` and
#'   `registrable_domain()` (`NA` when the name is itself a public suffix or
#'   has nothing registrable), logical for `is_public_suffix()`.
#' @export
#' @examples
#' public_suffix(c("www.example.com", "news.bbc.co.uk", "https://a.b.github.io/x"))
#' registrable_domain(c("www.example.com", "news.bbc.co.uk", "co.uk"))
#' is_public_suffix(c("com", "github.io", "example.com"))
public_suffix <- function(x, section = c("all", "icann", "private"), matcher = NULL) {
  m <- lookup(x, section, matcher)
  extract_from(m, m$res$ps_start)
}

#' @rdname public_suffix
#' @export
registrable_domain <- function(x, section = c("all", "icann", "private"), matcher = NULL) {
  m <- lookup(x, section, matcher)
  extract_from(m, m$res$rd_start)
}

#' @rdname public_suffix
#' @export
is_public_suffix <- function(x, section = c("all", "icann", "private"), matcher = NULL) {
  m <- lookup(x, section, matcher)
  out <- rep(NA, length(m$host))
  start <- m$res$ps_start
  out[m$ok] <- !is.na(start) & start == 1L
  out
}

#' @rdname public_suffix
#' @return `host_parts()` returns a data frame with one row per element of
#'   `x` and the columns `host` (the normalised host), `subdomain`,
#'   `registrable_domain`, `public_suffix` and `section` (`"icann"`,
#'   `"private"`, or `NA` when no rule matched and the default rule decided).
#' @export
#' @examples
#' host_parts(c("https://www.bbc.co.uk/news", "me.github.io", "localhost", "10.0.0.1"))
host_parts <- function(x, section = c("all", "icann", "private"), matcher = NULL) {
  m <- lookup(x, section, matcher)
  rd <- m$res$rd_start
  sub_end <- rd - 2L
  sub_end[!is.na(sub_end) & sub_end < 1L] <- NA
  sect <- rep(NA_character_, length(m$host))
  sect[m$ok] <- c("icann", "private")[m$res$section + 1L]
  data.frame(
    host = m$host,
    subdomain = extract_to(m, sub_end),
    registrable_domain = extract_from(m, rd),
    public_suffix = extract_from(m, m$res$ps_start),
    section = sect,
    stringsAsFactors = FALSE
  )
}

section_filter <- function(section) {
  choices <- c("all", "icann", "private")
  if (identical(section, choices)) return(2L)
  if (!is.character(section) || length(section) != 1 || !section %in% choices) {
    stop(sprintf("`section` must be one of \"all\", \"icann\" or \"private\", not %s.",
                 if (is.character(section) && length(section) == 1) {
                   sprintf("\"%s\"", section)
                 } else {
                   describe(section)
                 }), call. = FALSE)
  }
  c(all = 2L, icann = 0L, private = 1L)[[section]]
}

# Normalises `x` and matches the valid names; `res` has one row per valid name.
lookup <- function(x, section, matcher) {
  filter <- section_filter(section)
  handle <- get_matcher_arg(matcher)
  host <- normalise_hosts(x)
  ok <- !is.na(host)
  res <- native_match(handle, if (all(ok)) host else host[ok], filter)
  list(host = host, ok = ok, res = res)
}

# Substrings of the valid hosts from byte position `start` to the end, or from
# the start to byte position `end`, placed back at full length with NA.
extract_from <- function(m, start) {
  out <- rep(NA_character_, length(m$host))
  h <- m$host[m$ok]
  keep <- !is.na(start)
  whole <- keep & start == 1L
  part <- which(keep & !whole)
  vals <- rep(NA_character_, length(h))
  vals[whole] <- h[whole]
  if (length(part)) vals[part] <- substring_bytes(h[part], start[part], NA_integer_)
  out[m$ok] <- vals
  out
}

extract_to <- function(m, end) {
  out <- rep(NA_character_, length(m$host))
  h <- m$host[m$ok]
  part <- which(!is.na(end))
  vals <- rep(NA_character_, length(h))
  if (length(part)) vals[part] <- substring_bytes(h[part], 1L, end[part])
  out[m$ok] <- vals
  out
}

# substring() by byte positions; `last` NA means to the end. The matcher
# counts bytes of UTF-8 text, R's substring() counts characters.
substring_bytes <- function(x, first, last) {
  last <- rep_len(last, length(x))
  first <- rep_len(first, length(x))
  to_end <- is.na(last)
  multibyte <- nchar(x, type = "bytes") != nchar(x, type = "chars")
  ascii <- !multibyte
  out <- character(length(x))
  out[ascii] <- substring(x[ascii], first[ascii],
                          ifelse(to_end[ascii], .Machine$integer.max, last[ascii]))
  for (i in which(multibyte)) {
    bytes <- charToRaw(x[i])
    stop_at <- if (to_end[i]) length(bytes) else last[i]
    piece <- rawToChar(bytes[first[i]:stop_at])
    Encoding(piece) <- "UTF-8"
    out[i] <- piece
  }
  out
}
