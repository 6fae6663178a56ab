#' Sites of hosts, and whether two hosts are the same site
#'
#' `site()` gives each host's site as the HTML Standard defines it: its
#' registrable domain, or the host itself where it has none (an IP address,
#' a name that is itself a public suffix, such as `github.io`). Unlike
#' [registrable_domain()], it is `NA` only for what is no host, so that a
#' comparison or a count over sites drops no valid host.
#'
#' `same_site()` tells whether two hosts or URLs are the same site: whether
#' their sites are equal, whatever form (Unicode or `xn--`) and letter case
#' each was written in. As the HTML Standard's "schemelessly same site", it
#' ignores the schemes of URLs; `schemeful = TRUE` asks for the schemeful
#' form, in which two URLs are the same site only when their schemes match
#' too (`http://a.example.com` and `https://b.example.com` are not); an
#' input with no scheme then gives `NA`, unless the sites differ.
#'
#' Input is read as [public_suffix()] reads it: host names, URLs or email
#' addresses, with the same `section`, `default_rule` and `matcher`. With
#' `default_rule = FALSE`, a name that no rule of the list covers has no
#' known site: `NA`. Each distinct input is read once.
#'
#' @inheritParams public_suffix
#' @return `site()`: a character vector as long as `x`, with its names; each
#'   site keeps the form its host was written in (see [domain_to_ascii()] to
#'   count one site written in two forms once).
#' @export
#' @examples
#' site(c("https://www.example.co.uk/a", "me.github.io", "github.io",
#'        "http://10.0.0.1/", "localhost", "not a host"))
#' # Where registrable_domain() has no answer, site() has one:
#' registrable_domain(c("github.io", "[::1]"))
#' site(c("github.io", "[::1]"))
site <- function(x, section = c("all", "icann", "private"), matcher = NULL,
                 default_rule = TRUE) {
  answer_sites(x, section, matcher, default_rule, function(s) cut_site(s, ascii = FALSE))
}

#' @rdname site
#' @param y Host names or URLs as `x`; either of `x` and `y` may have length
#'   one, and is then compared with every element of the other.
#' @param schemeful `FALSE` (the default) compares hosts only; `TRUE` also
#'   the schemes of URLs, as the HTML Standard's "same site" (schemeful) does.
#' @return `same_site()`: a logical vector as long as the longer of `x` and
#'   `y` (with its names, `x`'s when both are as long); `NA` where either side
#'   is no host.
#' @export
#' @examples
#'
#' # Third-party requests, with no NA for hosts that have no registrable domain:
#' page <- c("https://www.bbc.co.uk/", "https://github.io/", "http://[::1]/")
#' request <- c("https://static.bbc.co.uk/x.js", "https://me.github.io/y.js", "http://[::1]/z")
#' same_site(page, request)
#' same_site("www.münchen.de", c("xn--mnchen-3ya.de", "MÜNCHEN.DE", "berlin.de"))
#' same_site("http://example.com", "https://www.example.com", schemeful = TRUE)
same_site <- function(x, y, section = c("all", "icann", "private"), matcher = NULL,
                      default_rule = TRUE, schemeful = FALSE) {
  check_flag(schemeful, "schemeful")
  size <- pair_size(length(x), length(y), "x", "y")
  keep_names <- pair_names(x, y)
  key <- function(v) answer_sites(v, section, matcher, default_rule,
                                  function(s) cut_site(s, ascii = TRUE))
  out <- key(x) == key(y)
  if (schemeful) out <- out & url_scheme(check_x(x)) == url_scheme(check_x(y))
  if (length(out) != size) out <- rep_len(out, size)
  names(out) <- keep_names
  out
}

# `answer` (of the sites of hosts, see host_sites()) for every element of
# `x`: each distinct input read once, in chunks.
answer_sites <- function(x, section, matcher, default_rule, answer) {
  filter <- section_filter(section)
  check_flag(default_rule, "default_rule")
  handle <- get_matcher_arg(matcher)
  keep_names <- names(x)
  inputs <- distinct_inputs(x)
  out <- by_chunks(inputs$values, length(x), "Reading and matching host names",
                   function(v) answer(host_sites(v, handle, filter, default_rule)))
  if (!is.null(inputs$index)) out <- spread(out, inputs$index)
  if (!is.null(keep_names) && !is.data.frame(out)) names(out) <- keep_names
  out
}

# The hosts of the distinct inputs `x` with what their sites are made of:
# `host` (as answers give it), `key` (the host in ASCII form, one text for
# a host whatever form it was written in), `rd` and `rd_key` (the byte
# where the registrable domain begins in each, NA where there is none),
# `ip`, `unlisted` (under no rule, when `default_rule` is FALSE: no known
# suffix) and `index` (the row of each element of `x`, NULL: one row each).
host_sites <- function(x, handle, filter, default_rule) {
  h <- hosts(x, addresses = TRUE, ascii = TRUE)
  key <- h$host
  key[h$ascii$rows] <- h$ascii$text
  h <- distinct_hosts(h)
  if (!is.null(h$index)) key <- key[!duplicated(h$index)]
  res <- match_hosts(handle, h, filter, c("rd_start", if (!default_rule) "kind"))
  rd <- res$rd_start
  unlisted <- logical(length(rd))
  if (!default_rule) {
    unlisted <- res$kind %in% kind_codes[["default"]]
    rd[unlisted] <- NA_integer_
  }
  rd_key <- rd
  wide <- h$wide[!is.na(rd[h$wide])]
  if (length(wide)) {
    # Labels correspond one to one between the forms: the registrable
    # domain is as many labels of the key.
    part <- substring_bytes(h$host[wide], rd[wide], NA, seq_along(wide))
    depth <- nchar(part, "bytes") - nchar(gsub(".", "", part, fixed = TRUE), "bytes") + 1L
    rd_key[wide] <- start_of_last(label_starts(key[wide]), depth)
  }
  ip <- logical(length(rd))
  ip[h$ip] <- TRUE
  list(host = h$host, key = key, rd = rd, rd_key = rd_key, ip = ip, unlisted = unlisted,
       wide = h$wide, index = h$index)
}

# Each host's site: its registrable domain, else the host itself; in the
# form the host was written in, or (`ascii`) in ASCII form.
cut_site <- function(s, ascii) {
  h <- if (ascii) list(host = s$key, wide = integer()) else s
  out <- suffix_from(h, if (ascii) s$rd_key else s$rd)
  none <- which(is.na(out) & !s$unlisted)
  out[none] <- h$host[none]
  if (!is.null(s$index)) out <- out[s$index]
  out
}

# The scheme of each URL of `x`, lower-cased; NA where it has none. (As
# hosts() reads them: a special scheme needs no slashes after it.)
url_scheme <- function(x) {
  at <- regexpr(paste0("\\A[\\x00-\\x20]*+\\K(?:(?i:https?|wss?|ftp)(?=:)|",
                       "[A-Za-z][A-Za-z0-9+.-]*+(?=://))"), x, perl = TRUE, useBytes = TRUE)
  out <- rep(NA_character_, length(x))
  hit <- which(at > 0L)
  out[hit] <- lower_ascii(substr(x[hit], at[hit], at[hit] + attr(at, "match.length")[hit] - 1L))
  out
}

# The length of an answer over two vectors of lengths `nx` and `ny`, of
# which one may have length one.
pair_size <- function(nx, ny, x_arg, y_arg) {
  if (nx != ny && nx != 1L && ny != 1L) {
    abort(sprintf("`%s` and `%s` must be as long as each other, or one of them of length 1, not of lengths %d and %d.",
                  x_arg, y_arg, nx, ny))
  }
  if (nx == 0L || ny == 0L) 0L else max(nx, ny)
}

# Names for an answer over two vectors, as R's comparison operators give
# them: those of the longer, or of the first when both are as long.
pair_names <- function(x, y) {
  if (length(x) >= length(y) && !is.null(names(x))) return(names(x))
  if (length(y) >= length(x)) names(y)
}
