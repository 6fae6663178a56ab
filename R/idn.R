#' Host names in one form: ASCII (punycode) or Unicode
#'
#' `domain_to_ascii()` writes every non-ASCII label of a host name in its
#' ASCII form (`xn--` and punycode), as the URL Standard's "domain to ASCII"
#' does; `domain_to_unicode()` writes a name with its `xn--` labels decoded
#' where that is a host (below). Both first read names as [public_suffix()]
#' does (UTS #46 with Unicode `r unicode_version()`'s table: case folding,
#' NFC, compatibility forms, the ideographic dots; the joiner and bidi
#' checks), so a name gives the same answer in whatever form it was
#' written, and a name that is no host name gives `NA`. URLs give their
#' host, IP addresses their address. An all-ASCII name is only lower-cased,
#' as browsers read it: an `xn--` label that is not valid punycode stays as
#' it is in both forms.
#'
#' `domain_to_ascii(x)` is `host_parts(x)$host` in ASCII form, for every
#' name. Each distinct name is converted once, so the same site in two
#' forms counts once after either, cheaply:
#' `table(domain_to_ascii(registrable_domain(x)))`.
#'
#' `domain_to_unicode()` decodes a name whole or not at all. It decodes
#' every `xn--` label where the name so written is a valid host that reads
#' back to the same ASCII form: each label the punycode of a valid label
#' (code points, NFC, joiners in their contexts) and, in a name with a
#' right-to-left character, the bidi rule kept across all its labels. Any
#' other name is kept in its ASCII form, as `domain_to_ascii()` writes it:
#' one with an `xn--` label that is no such punycode, and one whose labels
#' are valid alone but not together (`"0a.xn--4db"`: a label that starts
#' with a digit beside a Hebrew one). So `domain_to_ascii(domain_to_unicode(x))`
#' is `domain_to_ascii(x)` for every `x`.
#'
#' @param x Host names: a character vector or factor (a logical vector of
#'   `NA`s is taken as missing names).
#' @return A character vector as long as `x`, with its names.
#' @export
#' @examples
#' domain_to_ascii(c("münchen.de", "xn--mnchen-3ya.de", "MÜNCHEN.DE", "www.食狮.公司.cn"))
#' domain_to_unicode(c("xn--mnchen-3ya.de", "münchen.de", "example.com"))
#' # Decoded whole, or kept: "0a" may not stand beside a Hebrew label.
#' domain_to_unicode(c("xn--0ca.xn--4db", "0a.xn--4db"))
#'
#' # Count each site once, whatever form it came in:
#' sites <- registrable_domain(c("www.münchen.de", "xn--mnchen-3ya.de", "a.b.example.com"))
#' table(domain_to_unicode(sites))
domain_to_ascii <- function(x) {
  idn_form(x, function(h, opts) ascii_hosts(h), read_opts(ascii = TRUE))
}

#' @rdname domain_to_ascii
#' @export
domain_to_unicode <- function(x) {
  idn_form(x, unicode_hosts, read_opts())
}

# The hosts of the host record `h` (read with the option `ascii`) in ASCII
# form.
ascii_hosts <- function(h) {
  h$host[h$ascii$rows] <- h$ascii$text
  h$host
}

# The hosts of the host record `h` (read with `opts`) in Unicode form: each
# name with every "xn--" label decoded where that is a host in its mapped
# form (the whole name valid, the bidi rule across its labels) with the
# same ASCII form; else in its ASCII form. A name with only some labels
# decoded is never a host: a non-ASCII name may hold no "xn--" label that
# UTS #46 refuses.
unicode_hosts <- function(h, opts) {
  host <- h$host
  # Non-ASCII names with "xn--" labels: UTS #46 decoded and checked them.
  rows <- h$recast$rows
  key <- h$recast$key
  ace <- which(grepl(ace_label_re, host, perl = TRUE, useBytes = TRUE) & !has_non_ascii(host))
  if (length(ace)) {
    decoded <- decode_names(host[ace])
    some <- !is.na(decoded)
    rows <- c(rows, ace[some])
    key <- c(key, decoded[some])
  }
  if (!length(rows)) return(host)
  opts$ascii <- TRUE
  back <- hosts(key, opts)
  was <- ascii_hosts(hosts(host[rows], opts))
  ok <- back$host == key & ascii_hosts(back) == was
  ok[is.na(ok)] <- FALSE
  host[rows] <- ifelse(ok, key, was)
  host
}

# All-ASCII names with every "xn--" label decoded; NA where one does not
# decode to a non-ASCII label.
decode_names <- function(x) decode_ace_names(x, ace_decode, whole = TRUE)

# `form(h, opts)` of the host records `h` of `x`, read with `opts`
# (read_opts()), each distinct input answered once.
idn_form <- function(x, form, opts) {
  answer_distinct(x, "Reading host names", function(v) form(hosts(v, opts), opts))
}
