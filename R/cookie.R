#' Whether a cookie's Domain attribute is acceptable for a host
#'
#' What browsers, curl and wget ask the Public Suffix List (as libpsl's
#' `psl_is_cookie_domain_acceptable()` does): may a response from `host` set
#' a cookie with the attribute `Domain=domain`? It may when `domain` is the
#' host itself, or a parent of it (`example.com` for `www.example.com`) that
#' is at or below the host's registrable domain: a public suffix is never
#' acceptable for a host below it (`Domain=amazonaws.com` from
#' `bucket.s3.amazonaws.com` would reach every bucket), nor is a parent of
#' a public suffix (`Domain=io` from `github.io`).
#'
#' Both sides are read as names are (see [public_suffix()]), so the answer is
#' the same whatever IDN form (Unicode or `xn--`) and letter case each side
#' is written in. `host` may be a URL (the request's), `domain` is the
#' attribute's text: one leading dot is ignored, as cookies are parsed; a
#' trailing dot makes it another domain (`Domain=example.com.` is refused,
#' as vorn reads `example.com.` as the host `example.com`). An IP address
#' accepts only itself (in any form that reads as the same address). `NA`
#' where either side is `NA` or no host (a URL or a port as `domain` among
#' them), and, with `default_rule = FALSE`, for a parent of a host that no
#' rule of the list covers (its suffix is not known).
#'
#' Each distinct host and domain is read once, and only the hosts are
#' matched against the rules: the check costs less than
#' [registrable_domain()] of both sides.
#'
#' Where vorn differs from libpsl: a host and domain that both end in a dot
#' (libpsl accepts `example.com.` for `www.example.com.`), names in capitals
#' or mixed IDN forms (libpsl expects both sides lower-cased and in one
#' form), and the differences of [public_suffix()]'s answers.
#'
#' @param host Host names or URLs: a character vector or factor.
#' @param domain The Domain attributes' values: a character vector or
#'   factor. Either of `host` and `domain` may have length one, and is then
#'   checked against every element of the other.
#' @inheritParams public_suffix
#' @return A logical vector as long as the longer of `host` and `domain`, with
#'   its names (`host`'s when both are as long).
#' @export
#' @examples
#' is_cookie_domain_acceptable("www.example.co.uk",
#'                             c("example.co.uk", ".example.co.uk", "co.uk", "uk",
#'                               "www.example.co.uk", "other.co.uk", "example.co.uk."))
#' # A public suffix of the PRIVATE section is refused too:
#' is_cookie_domain_acceptable(c("ecommstats.s3.amazonaws.com", "me.github.io"),
#'                             c("amazonaws.com", "github.io"))
#' is_cookie_domain_acceptable("https://WWW.MÜNCHEN.DE/login", "xn--mnchen-3ya.de")
is_cookie_domain_acceptable <- function(host, domain, section = c("all", "icann", "private"),
                                        matcher = NULL, default_rule = TRUE) {
  size <- pair_size(length(host), length(domain), "host", "domain")
  keep_names <- pair_names(host, domain)
  h <- answer_sites(host, section, matcher, default_rule, cookie_hosts)
  d <- cookie_domains(domain)
  if (size == 0L) return(logical())
  if (length(h$key) != size) h <- lapply(h, rep_len, size)
  if (length(d$key) != size) d <- lapply(d, rep_len, size)
  out <- h$key == d$key
  # A parent: a shorter name whose labels end the host's, no shorter than
  # the host's registrable domain.
  nh <- nchar(h$key, "bytes")
  nd <- nchar(d$key, "bytes")
  maybe <- which(!out & nd < nh & !h$ip & !d$ip)
  maybe <- maybe[endsWith(h$key[maybe], d$key[maybe])]
  if (length(maybe)) {
    at <- nh[maybe] - nd[maybe]
    parent <- substr(h$key[maybe], at, at) == "."
    # (No registrable domain: only the host itself is acceptable.)
    below <- nd[maybe] >= nh[maybe] - h$rd[maybe] + 1L
    ok <- parent & below %in% TRUE
    # A parent of a host of unknown suffix (default_rule = FALSE).
    ok[parent & h$unlisted[maybe]] <- NA
    out[maybe[ok %in% TRUE]] <- TRUE
    out[maybe[is.na(ok)]] <- NA
  }
  out[d$dot & !is.na(out)] <- FALSE
  names(out) <- keep_names
  out
}

# The host side of a cookie check: each host in ASCII form, where its
# registrable domain begins in that form, and the marks of site().
cookie_hosts <- function(s) {
  rows <- s$index %||% seq_along(s$key)
  new_data_frame(list(key = s$key[rows], rd = s$rd_key[rows], ip = s$ip[rows],
                      unlisted = s$unlisted[rows]))
}

# The domain side: each Domain attribute as a host in ASCII form (`key`),
# whether it is an IP address (`ip`) and whether it ended in a dot (`dot`).
# Each distinct value is read once, in chunks.
cookie_domains <- function(domain) {
  inputs <- distinct_inputs(domain)
  out <- by_chunks(inputs$values, length(domain), "Reading cookie domains", read_domains)
  if (!is.null(inputs$index)) out <- spread(out, inputs$index)
  out
}

read_domains <- function(x) {
  x <- as_utf8(x)
  lead <- which(startsWith(x, "."))
  if (length(lead)) x[lead] <- substr(x[lead], 2L, nchar(x[lead]))
  dot <- endsWith(x, ".") %in% TRUE
  # An IPv6 address in brackets, as in a URL.
  six <- which(startsWith(x, "[") & endsWith(x, "]"))
  if (length(six)) x[six] <- ipv6_host(substr(x[six], 2L, nchar(x[six]) - 1L))
  names <- if (length(six)) which(!seq_along(x) %in% six) else seq_along(x)
  r <- read_names(x[names], ascii = TRUE)
  key <- x
  key[names] <- r$host
  key[names[r$ascii$rows]] <- r$ascii$text
  ip <- logical(length(x))
  ip[c(six, names[r$ip])] <- TRUE
  ip[is.na(key)] <- FALSE
  new_data_frame(list(key = key, ip = ip, dot = dot))
}
