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
  answer_sites(x, section, matcher, default_rule, read_opts(),
               function(s) cut_site(s, key = FALSE))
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
  opts <- read_opts()
  key <- function(v, arg) answer_sites(v, section, matcher, default_rule, opts,
                                       function(s) cut_site(s, key = TRUE), arg = arg)
  out <- with_breaks_said_once(key(x, "x") == key(y, "y"))
  if (schemeful) out <- out & url_scheme(check_x(x)) == url_scheme(check_x(y, "y"))
  if (length(out) != size) out <- rep_len(out, size)
  names(out) <- keep_names
  out
}

# `answer` (of the sites of hosts, see host_sites()) for every element of
# `x`, read with `opts` (read_opts()): each distinct input read once, in
# chunks. `spread_rows` FALSE: the answers for the distinct inputs, and
# their `index` (NULL: one each).
answer_sites <- function(x, section, matcher, default_rule, opts, answer, spread_rows = TRUE,
                         arg = "x") {
  filter <- section_filter(section)
  check_flag(default_rule, "default_rule")
  handle <- get_matcher_arg(matcher)
  answer_distinct(x, "Reading and matching host names",
                  function(v) answer(host_sites(v, handle, filter, default_rule, opts)),
                  arg = arg, spread_rows = spread_rows)
}

# The hosts of the distinct inputs `x` with what their sites are made of:
# `host` (as answers give it) and `rd`, the byte where its registrable
# domain begins (NA where there is none); `key`, the host in one form
# whatever form it was written in (see name_keys()), and `rd_size`, how
# many characters of it the registrable domain takes; `ip`, `unlisted`
# (under no rule, when `default_rule` is FALSE: no known suffix) and
# `index` (the row of each element of `x`, NULL: one row each).
host_sites <- function(x, handle, filter, default_rule, opts) {
  h <- distinct_hosts(hosts(x, opts))
  res <- match_hosts(handle, h, filter, c("rd_start", if (!default_rule) "kind"))
  rd <- res$rd_start
  unlisted <- logical(length(rd))
  if (!default_rule) {
    unlisted <- res$kind %in% kind_codes[["default"]]
    rd[unlisted] <- NA_integer_
  }
  k <- name_keys(h$host, h$recast)
  rd_size <- nchar(h$host, "bytes") - rd + 1L
  # Where the key is another text, the registrable domain is as many labels
  # of it: labels correspond one to one between the forms.
  non_ascii <- h$non_ascii[!is.na(rd[h$non_ascii])]
  if (length(non_ascii)) {
    rd_size[non_ascii] <- nchar(substring_bytes(h$host[non_ascii], rd[non_ascii], NULL,
                                                seq_along(non_ascii)))
  }
  other <- c(h$recast$rows, k$changed)
  other <- other[!is.na(rd[other])]
  if (length(other)) {
    part <- substring_bytes(h$host[other], rd[other], NULL, which(has_non_ascii(h$host[other])))
    depth <- nchar(part, "bytes") - nchar(gsub(".", "", part, fixed = TRUE), "bytes") + 1L
    rd_size[other] <- last_labels_size(k$key[other], depth)
  }
  ip <- logical(length(rd))
  ip[h$ip] <- TRUE
  list(host = h$host, rd = rd, key = k$key, rd_size = rd_size, ip = ip, unlisted = unlisted,
       non_ascii = h$non_ascii, index = h$index)
}

# Hosts (NA allowed; `recast` as hosts() gives it) in one form, so that a
# host written in Unicode, in "xn--" labels or mixed has one text: each
# "xn--" label that decodes to a valid label decoded, as domain_to_unicode()
# writes it. (Decoding touches only the few names with such labels; writing
# every Unicode name in ASCII would cost more than matching them.)
# `changed`: the rows of ASCII hosts whose key is another text.
name_keys <- function(host, recast) {
  key <- host
  key[recast$rows] <- recast$key
  ace <- which(grepl(ace_prefix, key, fixed = TRUE, useBytes = TRUE))
  ace <- ace[!has_non_ascii(key[ace]) & grepl(ace_label_re, key[ace], perl = TRUE, useBytes = TRUE)]
  changed <- integer()
  if (length(ace)) {
    decoded <- unicode_form(key[ace])
    changed <- ace[decoded != key[ace]]
    key[ace] <- decoded
  }
  list(key = key, changed = changed)
}

# How many characters the last `depth` labels of each name `x` take.
last_labels_size <- function(x, depth) {
  labels <- strsplit(x, ".", fixed = TRUE)
  n <- lengths(labels)
  size <- nchar(unlist(labels, use.names = FALSE))
  owner <- run_of(n)
  end <- cumsum(n)
  # Each label's place from its name's end (1: the last).
  from_end <- end[owner] - seq_along(size) + 1L
  kept <- cumsum(ifelse(from_end <= depth[owner], size + 1L, 0L))
  kept[end] - c(0L, kept)[end - n + 1L] - 1L
}

# Each host's site: its registrable domain, else the host itself; in the
# form the host was written in, or (`key`) in the one form of name_keys().
cut_site <- function(s, key) {
  if (key) {
    size <- nchar(s$key)
    out <- s$key
    part <- which(s$rd_size < size)
    out[part] <- substr(out[part], size[part] - s$rd_size[part] + 1L, size[part])
  } else {
    out <- suffix_from(s, s$rd)
    none <- which(is.na(out) & !s$unlisted)
    out[none] <- s$host[none]
  }
  out[s$unlisted] <- NA_character_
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
