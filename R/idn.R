#' Host names in one form: ASCII (punycode) or Unicode
#'
#' `domain_to_ascii()` writes every non-ASCII label of a host name in its
#' ASCII form (`xn--` and punycode), as the URL Standard's "domain to ASCII"
#' does; `domain_to_unicode()` every `xn--` label that decodes to a valid
#' label in Unicode. Both first read names as [public_suffix()] does (UTS
#' #46 with Unicode 17.0's table: case folding, NFC, compatibility forms,
#' the ideographic dots; the joiner and bidi checks), so a name gives the
#' same answer in whatever form it was written, and a name that is no host
#' name gives `NA`. URLs give their host, IP addresses their address. An
#' all-ASCII name is only lower-cased, as browsers read it: an `xn--` label
#' that is not valid punycode stays as it is in both forms.
#'
#' `domain_to_ascii(x)` is `host_parts(x)$host` in ASCII form, for every
#' name. Each distinct name is converted once, so the same site in two
#' forms counts once after either, cheaply:
#' `table(domain_to_ascii(registrable_domain(x)))`.
#'
#' @param x Host names: a character vector or factor (a logical vector of
#'   `NA`s is taken as missing names).
#' @return A character vector as long as `x`, with its names.
#' @export
#' @examples
#' domain_to_ascii(c("münchen.de", "xn--mnchen-3ya.de", "MÜNCHEN.DE", "www.食狮.公司.cn"))
#' domain_to_unicode(c("xn--mnchen-3ya.de", "münchen.de", "example.com"))
#'
#' # Count each site once, whatever form it came in:
#' sites <- registrable_domain(c("www.münchen.de", "xn--mnchen-3ya.de", "a.b.example.com"))
#' table(domain_to_unicode(sites))
domain_to_ascii <- function(x) {
  idn_form(x, function(h) {
    h$host[h$ascii$rows] <- h$ascii$text
    h$host
  }, ascii = TRUE)
}

#' @rdname domain_to_ascii
#' @export
domain_to_unicode <- function(x) {
  idn_form(x, function(h) {
    h$host[h$recast$rows] <- h$recast$key
    ace <- which(grepl(ace_label, h$host, perl = TRUE, useBytes = TRUE) & !has_non_ascii(h$host))
    if (length(ace)) h$host[ace] <- unicode_form(h$host[ace])
    h$host
  })
}

# `form` of the hosts of `x`, each distinct input answered once; `ascii`:
# as for hosts().
idn_form <- function(x, form, ascii = FALSE) {
  keep_names <- names(x)
  inputs <- distinct_inputs(x)
  out <- by_chunks(inputs$values, length(x), "Reading host names",
                   function(v) form(hosts(v, ascii = ascii)))
  if (!is.null(inputs$index)) out <- out[inputs$index]
  names(out) <- keep_names
  out
}
