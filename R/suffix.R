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
#' registrable domain `example.example`). So a single unlisted label such as
#' `localhost` is a public suffix to `is_public_suffix()`, as the list's
#' algorithm says; `host_parts()` marks such answers with an `NA` section.
#'
#' Repeated names are answered once: a factor by its levels, and a character
#' vector whose names mostly repeat (as log files' do) by its distinct names,
#' found with a hash table; the same goes for the hosts of URLs that differ
#' only in their paths. A sample of the batch decides, so a batch of mostly
#' distinct names pays only for the sample (a few milliseconds).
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
  answer_names(x, section, matcher, "ps_start", function(m) suffix_from(m, m$res$ps_start))
}

#' @rdname public_suffix
#' @export
registrable_domain <- function(x, section = c("all", "icann", "private"), matcher = NULL) {
  answer_names(x, section, matcher, "rd_start", function(m) suffix_from(m, m$res$rd_start))
}

#' @rdname public_suffix
#' @export
is_public_suffix <- function(x, section = c("all", "icann", "private"), matcher = NULL) {
  answer_names(x, section, matcher, "ps_start", function(m) {
    out <- m$res$ps_start %in% 1L
    out[is.na(m$host)] <- NA
    out
  })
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
  answer_names(x, section, matcher, c("ps_start", "rd_start", "section"), function(m) {
    rd <- m$res$rd_start
    new_data_frame(list(
      host = m$host,
      subdomain = prefix_to(m, rd - 2L),
      registrable_domain = suffix_from(m, rd),
      public_suffix = suffix_from(m, m$res$ps_start),
      section = names(section_codes)[match(m$res$section, section_codes)]
    ))
  })
}

new_data_frame <- function(columns) {
  structure(columns, class = "data.frame",
            row.names = c(NA_integer_, -length(columns[[1]])))
}

# `finish(m)` for the lookup `m` of `x`, one element per element of `x`.
# Repeats are answered once: repeated inputs, and repeated hosts of inputs
# that differ (URLs with other paths, names in other letter cases).
answer_names <- function(x, section, matcher, columns, finish) {
  per_distinct(x, function(x) {
    m <- lookup(x, section, matcher, columns)
    out <- finish(m)
    if (is.null(m$index)) out else spread(out, m$index)
  })
}

# Logs and crawls name the same hosts over and over, and an answer costs
# several times what finding a name in a hash table does: `answer` runs on
# the distinct names only, when that pays, and its result is spread back
# over `x`. A factor comes with its distinct names; a character vector is
# hashed whole only when a sample of it is at least half repeats.
per_distinct <- function(x, answer) {
  if (is.factor(x) && nlevels(x) <= length(x)) {
    return(spread(answer(levels(x)), as.integer(x)))
  }
  if (is.character(x)) {
    # Plain vector first: unique() would take a matrix's rows, or a class's
    # own method.
    if (!is.null(attributes(x))) attributes(x) <- NULL
    r <- repeats_of(x)
    if (!is.null(r)) return(spread(answer(r$distinct), r$index))
  }
  answer(x)
}

# The distinct elements of `x` and the position of each element among them,
# or NULL when `x` is not mostly repeats.
repeats_of <- function(x) {
  if (!mostly_repeats(x)) return(NULL)
  distinct <- unique(x)
  list(distinct = distinct, index = match(x, distinct))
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
    stop(sprintf("`section` must be one of \"all\", \"icann\" or \"private\", not %s.",
                 if (is.character(section) && length(section) == 1) {
                   sprintf("\"%s\"", section)
                 } else {
                   describe(section)
                 }), call. = FALSE)
  }
  filter_codes[[section]]
}

# Normalises `x` and matches it. `host` holds the normalised names (NA where
# invalid), `res` the match columns named in `columns`, NA on rows whose
# name is NA, and `multibyte` a mask of the non-ASCII names (NULL when there
# are none). When the names are mostly repeats, all of these are for the
# distinct names, and `index` gives the row of each element of `x`.
lookup <- function(x, section, matcher, columns) {
  filter <- section_filter(section)
  handle <- get_matcher_arg(matcher)
  host <- normalise_hosts(x)
  wide <- attr(host, "multibyte")
  attr(host, "multibyte") <- NULL
  r <- repeats_of(host)
  if (!is.null(r)) {
    wide <- unique(r$index[wide])
    host <- r$distinct
  }
  multibyte <- NULL
  if (length(wide)) {
    multibyte <- logical(length(host))
    multibyte[wide] <- TRUE
  }
  # NA goes to the matcher as it is (it reads as the text "NA"): blanking
  # a few rows afterwards costs less than leaving them out.
  res <- match_chunked(handle, host, filter, columns)
  # anyNA() allocates nothing; which(is.na()) two full-length vectors.
  none <- c(if (anyNA(host)) which(is.na(host)), ip_rows(host, attr(res, "default")))
  attr(res, "default") <- NULL
  if (length(none)) {
    host[none] <- NA_character_
    res <- lapply(res, `[<-`, none, NA_integer_)
  }
  list(host = host, res = res, multibyte = multibyte, index = r$index)
}

# Long batches go to the matcher in chunks, so that R can act on a user
# interrupt between them; a batch of a million names or more shows a
# progress bar (option vorn.progress, by default in interactive sessions). Only
# the `columns` asked for are kept, and attribute "default" holds the rows
# that the default rule decided (found chunk by chunk: a full-length kind
# column would only be read once).
match_chunked <- function(handle, host, filter, columns) {
  n <- length(host)
  size <- opt_chunk_size()
  if (n <= size) {
    res <- native_match(handle, host, filter)
    return(structure(res[columns], default = which(res$kind == kind_codes[["default"]])))
  }
  starts <- as.integer(seq.int(1, n, by = size))
  parts <- defaults <- vector("list", length(starts))
  bar <- opt_progress() && n >= 1e6 &&
    requireNamespace("cli", quietly = TRUE)
  if (bar) {
    id <- cli::cli_progress_bar("Matching host names", total = n, .auto_close = FALSE)
    on.exit(cli::cli_progress_done(id = id), add = TRUE)
  }
  for (k in seq_along(starts)) {
    rows <- starts[k]:min(n, starts[k] + size - 1)
    res <- native_match(handle, host[rows], filter)
    parts[[k]] <- res[columns]
    defaults[[k]] <- which(res$kind == kind_codes[["default"]]) + (starts[k] - 1L)
    if (bar) cli::cli_progress_update(set = max(rows), id = id)
    Sys.sleep(0)  # where R handles an interrupt or a time limit
  }
  # One concatenation per column: filling preallocated columns chunk by
  # chunk would copy each whole column once per chunk.
  structure(lapply(columns, function(col) {
    unlist(lapply(parts, `[[`, col), use.names = FALSE)
  }), names = columns, default = unlist(defaults))
}

# Rows whose name is an IP address or ends in a numeric label. No list has a
# numeric top-level rule, so only names left to the default rule (rows
# `candidates`) can be one.
ip_rows <- function(host, candidates) {
  candidates[is_ip_like(host[candidates])]
}

# The names of lookup `m` from byte position `start` to their end; NA where
# `start` is. A whole name is returned as it is: new strings are what costs.
suffix_from <- function(m, start) {
  out <- m$host
  # Every large temporary costs garbage collection time: vectors are only
  # copied where something changes.
  none <- which(is.na(start))
  if (length(none)) out[none] <- NA_character_
  part <- which(start > 1L)
  if (length(part)) {
    out[part] <- substring_bytes(m$host[part], start[part], NA,
                                 multibyte_in(m, part))
  }
  out
}

# The names of lookup `m` from their start to byte position `end`; NA where
# `end` is NA or below 1.
prefix_to <- function(m, end) {
  out <- rep(NA_character_, length(m$host))
  part <- which(end >= 1L)
  if (length(part)) {
    out[part] <- substring_bytes(m$host[part], 1L, end[part],
                                 multibyte_in(m, part))
  }
  out
}

# Which of the rows `part` of lookup `m` hold non-ASCII names.
multibyte_in <- function(m, part) {
  if (is.null(m$multibyte)) integer() else which(m$multibyte[part])
}

# Substrings by byte positions (`last` NA: to the end). The matcher counts
# bytes of UTF-8 text; marked as bytes, R's substr() counts bytes too.
# `multibyte` holds the positions of the elements that are not plain ASCII.
substring_bytes <- function(x, first, last, multibyte) {
  to_end <- length(last) == 1L && is.na(last)
  if (length(multibyte)) {
    # Up to the first non-ASCII byte, characters are bytes: only names with
    # one before the cut need marking (each mark makes a new string).
    lead <- regexpr(non_ascii_byte, x[multibyte], perl = TRUE, useBytes = TRUE)
    at <- function(v) if (length(v) == 1L) v else v[multibyte]
    cut <- if (to_end) at(first) - 1L else at(last)
    multibyte <- multibyte[lead <= cut]
  }
  if (length(multibyte)) {
    y <- x[multibyte]
    Encoding(y) <- "bytes"
    x[multibyte] <- y
  }
  # substr(), not substring(): it recycles without copying its arguments.
  out <- substr(x, first, if (to_end) .Machine$integer.max else last)
  if (length(multibyte)) {
    y <- out[multibyte]
    Encoding(y) <- "UTF-8"
    out[multibyte] <- y
  }
  out
}
