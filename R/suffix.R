#' Public suffixes and registrable domains of host names
#'
#' `public_suffix()` gives the part of each name under which anyone can
#' register names (`co.uk` for `news.bbc.co.uk`); `registrable_domain()` the
#' public suffix plus one more label (`bbc.co.uk`); `is_public_suffix()`
#' whether the name is itself a public suffix; `host_parts()` all of it as a
#' data frame.
#'
#' Input may be host names or URLs. As browsers do, leading and trailing
#' spaces and control characters are trimmed and tabs and line breaks
#' dropped first; then the scheme, user info, port, path, query and
#' fragment of a URL are dropped (a backslash ends the host, as in
#' browsers' URLs, and after `http:`, `https:`, `ws:`, `wss:` or `ftp:` any
#' run of slashes and backslashes, or none, may come before the host). A
#' port above 65535 makes the URL invalid. Each host is then read the way
#' the URL Standard reads it (WHATWG; UTS #46, nontransitional, with the
#' joiner and bidi checks):
#' * percent-encoded bytes are decoded;
#' * a name of ASCII characters only is lower-cased, and nothing more: an
#'   `xn--` label in it stays as it is, even one that is not valid
#'   punycode, as browsers keep it;
#' * any other name is mapped by UTS #46's own table (Unicode 17.0, shipped
#'   with vorn, so every machine gives the same host whatever its ICU):
#'   case folding that no locale changes (`I` is `i` in a Turkish locale
#'   too, and U+0130 becomes `i` and a combining dot above, as browsers
#'   have it), full-width and other compatibility forms, the dots U+3002,
#'   U+FF0E and U+FF61; what UTS #46 ignores (soft hyphen, zero-width space,
#'   byte-order mark, variation selectors) is dropped, while the sharp s,
#'   the final sigma and joiners stay; then NFC (from ICU, through stringi,
#'   loaded only for such names);
#' * one trailing dot (an absolute name) is dropped.
#'
#' A name is invalid, and gives `NA`, when it holds what no host may:
#' whitespace (any Unicode space), control characters, line and paragraph
#' separators, bidi controls and other format characters, private-use or
#' unassigned code points, the characters `^`, `|`, `<`, `>` (but `<` and
#' U+0338 make the valid `≮`) or a `%` that does not encode a byte; or when
#' it has a leading dot, an empty label, a label that starts with a
#' combining mark, a zero-width joiner or non-joiner out of its context
#' (RFC 5892: after a virama, or a non-joiner between joining letters, as
#' in Persian words), or, in a name with a right-to-left character, a label
#' that breaks the bidi rule (RFC 5893: `1א.com` and `0à.א` are invalid);
#' and, in a name with non-ASCII characters, an `xn--` label that is not the
#' punycode of a valid label. IPv4 addresses as browsers read them
#' (`10.0.0.1`, also in hex, octal, with leading zeros or fewer parts, such
#' as `0x7f.1`), other names whose last label is a number, and IPv6
#' literals (`[::1]`) have no public suffix, whatever the rules say. All of
#' these give `NA`, as does `NA` itself.
#'
#' Unicode and punycode (`xn--`) labels both work, also mixed within one
#' name, against rules written in either form: an `xn--` label that decodes
#' to a valid label is matched in its Unicode form, one that does not as
#' its text. Answers keep each label in the form it was given, after
#' mapping.
#'
#' A name that no rule matches falls to the list's default rule: its
#' top-level label is its public suffix (`b.example.example` has the
#' registrable domain `example.example`). So a single unlisted label such as
#' `localhost` is a public suffix to `is_public_suffix()`, as the list's
#' algorithm says; `host_parts()` marks such answers with an `NA` section.
#' An exception rule takes one label off the rule it excepts; one with no
#' rule above it but the default rule (`!com` alone) leaves an empty public
#' suffix, so `com` and the names under it have no public suffix (`NA`),
#' are no public suffix themselves, and have the registrable domain `com`,
#' which is also their `domain_without_suffix`.
#'
#' Repeated names are answered once: a factor by its levels, and a character
#' vector whose names mostly repeat (as log files' do) by its distinct names,
#' found with a hash table; the same goes for the hosts of URLs that differ
#' only in their paths. A sample of the batch decides, so a batch of mostly
#' distinct names pays only for the sample (a few milliseconds).
#'
#' Where vorn differs from libpsl: vorn maps and checks names as browsers do
#' (libpsl compares them as given, and answers for `3.ابوظبي`, which breaks
#' the bidi rule), treats names with empty labels as invalid
#' (libpsl ignores them), gives `NA` for IP addresses (libpsl has no
#' rule for them), and follows an exception rule with no rule above it
#' (libpsl ignores one).
#'
#' @param x Host names or URLs: a character vector or factor (a logical
#'   vector of `NA`s, as an empty column is read, is taken as missing names).
#'   Vector answers keep `names(x)`.
#' @param section Which rules decide: `"all"` (both sections of the list, as
#'   browsers and libpsl decide), `"icann"` (only the ICANN section: the
#'   domains that registries sell) or `"private"` (only the PRIVATE section:
#'   suffixes that companies open to their users, such as `github.io`).
#' @param default_rule `TRUE` (the default) applies the list's default rule
#'   to names that no rule matches (their top label is their public suffix,
#'   as the list's algorithm says); `FALSE` gives such names `NA` answers
#'   ("known suffixes only", as libpsl's `NO_STAR_RULE`).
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
public_suffix <- function(x, section = c("all", "icann", "private"), matcher = NULL,
                          default_rule = TRUE) {
  answer_names(x, section, matcher, default_rule, "public_suffix")
}

#' @rdname public_suffix
#' @export
registrable_domain <- function(x, section = c("all", "icann", "private"), matcher = NULL,
                               default_rule = TRUE) {
  answer_names(x, section, matcher, default_rule, "registrable_domain")
}

#' @rdname public_suffix
#' @export
is_public_suffix <- function(x, section = c("all", "icann", "private"), matcher = NULL,
                             default_rule = TRUE) {
  answer_names(x, section, matcher, default_rule, "is_public_suffix")
}

#' @rdname public_suffix
#' @return `host_parts()` returns a data frame with one row per element of
#'   `x` and the columns
#'   * `host`: the host after mapping; IP addresses as a browser writes them
#'     (IPv4 dotted-decimal, IPv6 in brackets); `NA` for invalid input;
#'   * `subdomain`: what is left of the registrable domain, `""` when the
#'     name is its registrable domain, `NA` when it has none;
#'   * `domain_without_suffix`: the registrable domain's first label (`bbc`
#'     for `news.bbc.co.uk`);
#'   * `registrable_domain` and `public_suffix`;
#'   * `section`: `"icann"`, `"private"`, or `NA` when no rule matched and
#'     the default rule decided;
#'   * `is_ip`: `TRUE` for IPv4 and IPv6 addresses, `FALSE` for names, `NA`
#'     for invalid input.
#' @export
#' @examples
#' host_parts(c("https://www.bbc.co.uk/news", "bbc.co.uk", "me.github.io", "localhost",
#'              "http://10.0.0.1/x", "http://[::1]/"))
#' # Only names under a listed rule:
#' registrable_domain(c("www.example.com", "intranet", "-"), default_rule = FALSE)
host_parts <- function(x, section = c("all", "icann", "private"), matcher = NULL,
                       default_rule = TRUE) {
  answer_names(x, section, matcher, default_rule, "host_parts")
}

# The answer `what` for every element of `x`, in five steps: the distinct
# inputs; the host of each; the native match of the distinct hosts; the
# answers cut from the hosts; the answers spread back over `x`.
answer_names <- function(x, section, matcher, default_rule, what) {
  filter <- section_filter(section)
  check_flag(default_rule, "default_rule")
  handle <- get_matcher_arg(matcher)
  # Vector answers keep the input's names, as base R's string functions do.
  keep_names <- names(x)
  inputs <- distinct_inputs(x)
  h <- distinct_hosts(hosts(inputs$values))
  columns <- switch(what, public_suffix = "ps_start",
                    is_public_suffix = c("ps_start", "rd_start"),
                    registrable_domain = "rd_start",
                    host_parts = c("ps_start", "rd_start", "section"))
  if (!default_rule) columns <- c(columns, "kind")
  res <- match_hosts(handle, h, filter, columns)
  if (!default_rule) {
    # Names under no rule of the list: no answer rather than the default's.
    unlisted <- which(res$kind == kind_codes[["default"]])
    res$kind <- NULL
    if (length(unlisted)) res <- lapply(res, `[<-`, unlisted, NA_integer_)
  }
  out <- cut_answers(what, h, res)
  # Both de-duplications give one index into the rows answered.
  index <- inputs$index
  if (!is.null(h$index)) index <- if (is.null(index)) h$index else h$index[index]
  if (!is.null(index)) out <- spread(out, index)
  if (!is.null(keep_names) && !is.data.frame(out)) names(out) <- keep_names
  out
}

# Logs and crawls name the same hosts over and over, and an answer costs
# several times what finding a name in a hash table does: the distinct
# `values` of `x` are answered, when that pays, and `index` gives the value
# of each element of `x` (NULL: `values` is `x`). A factor comes with its
# distinct names; a character vector is hashed only when a sample of it is
# at least half repeats.
distinct_inputs <- function(x) {
  if (is.factor(x) && nlevels(x) <= length(x)) {
    return(list(values = check_x(levels(x)), index = as.integer(x)))
  }
  x <- check_x(x)
  if (!mostly_repeats(x)) return(list(values = x, index = NULL))
  values <- unique(x)
  list(values = values, index = match(x, values))
}

# Distinct inputs can still share a host (URLs with other paths, names in
# other letter cases): hosts() with only its distinct hosts, and `index`
# the row of each of the given ones (NULL when not mostly repeats).
distinct_hosts <- function(h) {
  if (!mostly_repeats(h$host)) return(h)
  values <- unique(h$host)
  index <- match(h$host, values)
  rows <- index[h$recast$rows]
  first <- !duplicated(rows)
  list(host = values, ip = sort(unique(index[h$ip])), wide = sort(unique(index[h$wide])),
       recast = list(rows = rows[first], key = h$recast$key[first]), index = index)
}

# Rows `index` of `out`, a vector or a data frame; NA rows are NA.
spread <- function(out, index) {
  if (is.data.frame(out)) new_data_frame(lapply(out, `[`, index)) else out[index]
}

# Whether an evenly spaced sample of `x` is at least half repeats. Unless it
# is, hashing the whole of `x` can cost more than it saves (a batch of
# mostly distinct names, one in six repeated, would take half as long again).
# Short vectors are answered directly.
mostly_repeats <- function(x, sample_size = 2e4) {
  n <- length(x)
  if (n < 2 * sample_size) return(FALSE)
  s <- x[seq.int(1L, n, by = n %/% sample_size)]
  2 * length(unique(s)) <= length(s)
}

section_filter <- function(section) {
  choices <- c("all", "icann", "private")
  if (identical(section, choices)) return(filter_codes[["all"]])
  if (!is.character(section) || length(section) != 1 || !section %in% choices) {
    abort(sprintf("`section` must be one of \"all\", \"icann\" or \"private\", not %s.",
                  if (is.character(section) && length(section) == 1) {
                    sprintf("\"%s\"", section)
                  } else {
                    describe(section)
                  }))
  }
  filter_codes[[section]]
}

# The match columns `columns` for the hosts `h`, as byte positions in
# `h$host`; NA on rows with no host and on IP addresses.
match_hosts <- function(handle, h, filter, columns) {
  # NA goes to the matcher as it is (it reads as the text "NA"): blanking
  # a few rows afterwards costs less than leaving them out.
  res <- match_chunked(handle, h$host, filter, columns)
  rows <- h$recast$rows
  if (length(rows)) {
    # Matched in their decoded form; a position is carried back to the
    # form the answers are cut from by the number of labels it leaves.
    r <- native_match(handle, h$recast$key, filter)
    starts <- NULL
    for (col in columns) {
      res[[col]][rows] <- if (col %in% c("section", "kind")) {
        r[[col]]
      } else {
        if (is.null(starts)) starts <- label_starts(h$host[rows])
        depth <- r$ps_depth + (col == "rd_start")
        depth[is.na(r[[col]])] <- NA
        start_of_last(starts, depth)
      }
    }
  }
  # anyNA() allocates nothing; which(is.na()) two full-length vectors.
  none <- c(if (anyNA(h$host)) which(is.na(h$host)), h$ip)
  if (length(none)) res <- lapply(res, `[<-`, none, NA_integer_)
  res
}

# The byte position where the last `depth` labels of each name begin, from
# label_starts() of the names; NA where `depth` is.
start_of_last <- function(starts, depth) {
  count <- diff(c(starts$before, length(starts$start)))
  starts$start[starts$before + count - depth + 1L]
}

# The byte position where each label of names `x` (no empty label) starts,
# the name it belongs to, and how many labels come before the name's first.
label_starts <- function(x) {
  labels <- strsplit(x, ".", fixed = TRUE)
  n <- lengths(labels)
  size <- nchar(unlist(labels, use.names = FALSE), type = "bytes")
  owner <- rep.int(seq_along(x), n)
  # (A running sum over all names, in doubles: it may pass 2^31.)
  end <- cumsum(size + 1)
  before <- cumsum(n) - n
  # Each name's offset into the running sum: where its first label begins.
  offset <- c(0, end)[before + 1L]
  list(start = as.integer(end - size - offset[owner]), owner = owner, before = before)
}

# Long batches go to the matcher in chunks, so that R can act on a user
# interrupt between them; a batch of a million names or more shows a
# progress bar (option vorn.progress, by default in interactive sessions). Only
# the `columns` asked for are kept.
match_chunked <- function(handle, host, filter, columns) {
  n <- length(host)
  size <- opt_chunk_size()
  if (n <= size) {
    return(native_match(handle, host, filter)[columns])
  }
  starts <- as.integer(seq.int(1, n, by = size))
  parts <- vector("list", length(starts))
  bar <- opt_progress() && n >= 1e6 &&
    requireNamespace("cli", quietly = TRUE)
  if (bar) {
    id <- cli::cli_progress_bar("Matching host names", total = n, .auto_close = FALSE)
    on.exit(cli::cli_progress_done(id = id), add = TRUE)
  }
  for (k in seq_along(starts)) {
    rows <- starts[k]:min(n, starts[k] + size - 1)
    parts[[k]] <- native_match(handle, host[rows], filter)[columns]
    if (bar) cli::cli_progress_update(set = max(rows), id = id)
    Sys.sleep(0)  # where R handles an interrupt or a time limit
  }
  # One concatenation per column: filling preallocated columns chunk by
  # chunk would copy each whole column once per chunk.
  structure(lapply(columns, function(col) {
    unlist(lapply(parts, `[[`, col), use.names = FALSE)
  }), names = columns)
}

# The answer `what` from the hosts `h` and their match columns `res`.
cut_answers <- function(what, h, res) {
  switch(what,
    public_suffix = suffix_from(h, res$ps_start),
    registrable_domain = suffix_from(h, res$rd_start),
    is_public_suffix = {
      out <- res$ps_start %in% 1L
      # No suffix but a registrable domain: an exception rule at the top.
      out[is.na(res$ps_start) & is.na(res$rd_start)] <- NA
      out
    },
    host_parts = {
      rd <- res$rd_start
      ps <- res$ps_start
      subdomain <- prefix_to(h, rd - 2L)
      subdomain[rd %in% 1L] <- ""
      is_ip <- logical(length(h$host))
      is_ip[is.na(h$host)] <- NA
      is_ip[h$ip] <- TRUE
      # Under an exception rule at the top (`!com`) the suffix is empty and
      # the registrable domain one label: that label is the domain.
      last <- ps - 2L
      top <- which(is.na(ps) & !is.na(rd))
      if (length(top)) last[top] <- nchar(h$host[top], "bytes")
      new_data_frame(list(
        host = h$host,
        subdomain = subdomain,
        domain_without_suffix = between(h, rd, last),
        registrable_domain = suffix_from(h, rd),
        public_suffix = suffix_from(h, ps),
        section = names(section_codes)[match(res$section, section_codes)],
        is_ip = is_ip
      ))
    })
}

# The hosts `h` from byte position `start` to their end; NA where `start`
# is. A whole name is returned as it is: new strings are what costs.
suffix_from <- function(h, start) {
  out <- h$host
  # Every large temporary costs garbage collection time: vectors are only
  # copied where something changes.
  if (anyNA(start)) out[is.na(start)] <- NA_character_
  part <- which(start > 1L)
  if (length(part)) {
    out[part] <- substring_bytes(h$host[part], start[part], NA, wide_in(h, part))
  }
  out
}

# The hosts `h` from their start to byte position `end`; NA where `end` is
# NA or below 1.
prefix_to <- function(h, end) {
  out <- rep(NA_character_, length(h$host))
  part <- which(end >= 1L)
  if (length(part)) {
    out[part] <- substring_bytes(h$host[part], 1L, end[part], wide_in(h, part))
  }
  out
}

# The hosts `h` from byte position `first` to `last`; NA where either is NA
# or the span is empty.
between <- function(h, first, last) {
  out <- rep(NA_character_, length(h$host))
  part <- which(last >= first)
  if (length(part)) {
    out[part] <- substring_bytes(h$host[part], first[part], last[part], wide_in(h, part))
  }
  out
}

# Which of the rows `part` of hosts `h` are not plain ASCII, as positions
# within `part`.
wide_in <- function(h, part) {
  if (!length(h$wide)) return(integer())
  # Both are increasing: no full-length mask needed.
  at <- findInterval(h$wide, part)
  found <- at > 0L
  at <- at[found]
  at[part[at] == h$wide[found]]
}
