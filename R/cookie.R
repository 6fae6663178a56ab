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
  opts <- read_opts()
  h <- answer_sites(host, section, matcher, default_rule, opts, cookie_hosts,
                    spread_rows = FALSE, arg = "host")
  # (Domains are read as names, not URLs: no tab is dropped, none said.)
  d <- cookie_domains(domain, opts)
  if (size == 0L) return(logical())
  if (!is.null(h$index) && !is.null(d$index)) {
    # Both sides repeat, as in logs: so do their pairs, each judged once.
    ih <- rep_len(h$index, size)
    id <- rep_len(d$index, size)
    n_domains <- nrow(d$values)
    code <- (ih - 1) * n_domains + id
    pairs <- unique(code)
    out <- judge_cookies(rows_of(h$values, (pairs - 1) %/% n_domains + 1),
                         rows_of(d$values, (pairs - 1) %% n_domains + 1))
    out <- out[match(code, pairs)]
  } else {
    out <- judge_cookies(rows_of(h$values, rep_len(h$index %||% seq_len(nrow(h$values)), size)),
                         rows_of(d$values, rep_len(d$index %||% seq_len(nrow(d$values)), size)))
  }
  names(out) <- keep_names
  out
}

# Rows `i` of a data frame, as a list of columns; all of it where `i` is
# every row in order.
rows_of <- function(df, i) {
  if (length(i) == nrow(df) && identical(i, seq_len(nrow(df)))) return(unclass(df))
  lapply(df, `[`, i)
}

# The verdict on each pair of a host (cookie_hosts()) and a domain
# (read_domains()), as long as each other.
judge_cookies <- function(h, d) {
  out <- h$key == d$key
  # A parent: a shorter name whose labels end the host's, no shorter than
  # the host's registrable domain.
  nh <- nchar(h$key)
  nd <- nchar(d$key)
  maybe <- which(nd < nh)
  maybe <- maybe[endsWith(h$key[maybe], d$key[maybe]) & !h$ip[maybe] & !d$ip[maybe]]
  if (length(maybe)) {
    at <- nh[maybe] - nd[maybe]
    parent <- substr(h$key[maybe], at, at) == "."
    # (No registrable domain: only the host itself is acceptable.)
    below <- nd[maybe] >= h$rd_size[maybe]
    ok <- parent & below %in% TRUE
    # A parent of a host of unknown suffix (default_rule = FALSE).
    ok[parent & h$unlisted[maybe]] <- NA
    out[maybe[ok %in% TRUE]] <- TRUE
    out[maybe[is.na(ok)]] <- NA
  }
  dot <- which(d$dot)
  out[dot[!is.na(out[dot])]] <- FALSE
  out
}

# The host side of a cookie check: each host in the one form of
# name_keys(), how many characters its registrable domain takes in that
# form, and the marks of site().
cookie_hosts <- function(s) {
  rows <- s$index %||% seq_along(s$key)
  new_data_frame(list(key = s$key[rows], rd_size = s$rd_size[rows], ip = s$ip[rows],
                      unlisted = s$unlisted[rows]))
}

# The domain side: each Domain attribute as a host in the one form of
# name_keys() (`key`), whether it is an IP address (`ip`) and whether it
# ended in a dot (`dot`), for the distinct values (`values`, read in
# chunks with `opts`, read_opts()), and the value of each element
# (`index`, NULL: one each).
cookie_domains <- function(domain, opts) {
  answer_distinct(domain, "Reading cookie domains", function(v) read_domains(v, opts),
                  arg = "domain", spread_rows = FALSE)
}

read_domains <- function(x, opts) {
  x <- as_utf8(x)
  lead <- which(startsWith(x, "."))
  if (length(lead)) x[lead] <- substr(x[lead], 2L, nchar(x[lead]))
  dot <- endsWith(x, ".") %in% TRUE
  # An IPv6 address in brackets, as in a URL.
  six <- which(startsWith(x, "[") & endsWith(x, "]"))
  if (length(six)) x[six] <- ipv6_host(substr(x[six], 2L, nchar(x[six]) - 1L))
  # Clean names are their own host, as hosts() finds them.
  names <- grep(clean_host_re, x, perl = TRUE, useBytes = TRUE, invert = TRUE)
  if (length(six)) names <- names[!names %in% six]
  r <- lift_record(host_record(x, ip = six), read_names(x[names], opts, screened = TRUE), names)
  key <- name_keys(r$host, r$recast)$key
  ip <- logical(length(x))
  ip[r$ip] <- TRUE
  ip[is.na(key)] <- FALSE
  new_data_frame(list(key = key, ip = ip, dot = dot))
}
