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
#' * any other name is mapped by UTS #46's own table (Unicode `r unicode_version()`, shipped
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
#' An email address gives its domain: `john.doe@Example.CO.UK` is read as a
#' URL's user info and host, so its registrable domain is `example.co.uk`.
#' A display name around the address (`Jane <jane@mail.Google.com>`) is not
#' a host and gives `NA`, and so does a local part that holds `/`, `?`, `#`
#' or a backslash, as these end a URL's host. Take the address out of its
#' brackets and keep what follows its last `@` first:
#' `registrable_domain(sub(".*@", "", sub(".*<([^>]*)>.*", "\\1", x)))`.
#'
#' Tabs and line breaks inside a name most often come from a row of fields
#' pasted whole (`"www.bbc.co.uk\t200"` is read as `www.bbc.co.uk200`): a
#' call whose names held one inside gives one warning, of class
#' `vorn_warning_input`, with how many did and how the first was read (its
#' fields `count`, `first` and `read`). At the ends of a name they are
#' trimmed and say nothing.
#'
#' Bytes that are not UTF-8 are read as browsers read them, each bad
#' sequence a U+FFFD, whether the string is marked UTF-8 or not: in the
#' host they make the name invalid; in user info, a path or a query they
#' leave the host as it is (`"\xff@www.example.com"` is a name under
#' `example.com`). A string marked `"bytes"` is no text and gives `NA`.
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
#' these give `NA`, as does `NA` itself; only `is_public_suffix()` of an IP
#' address is `FALSE`, as an address is a host and never a public suffix.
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
#' only in their paths. A sample of the batch decides (short runs of rows
#' at scattered places, so repeats count whether they sit together, as in
#' sorted input, are spread evenly over the batch, or come as whole blocks
#' repeated); a batch of distinct names pays only for the sample (a few
#' milliseconds).
#'
#' Long batches are read, matched and cut in chunks of a second or two each
#' (at most the option `vorn.chunk_size`): R can act on an interrupt between
#' chunks, and a batch of a million names or more shows a progress bar over
#' the whole call in interactive sessions (see [vorn_options]).
#'
#' Where vorn differs from libpsl: vorn maps and checks names as browsers do
#' (libpsl compares them as given, and answers for `3.ابوظبي`, which breaks
#' the bidi rule), treats names with empty labels as invalid
#' (libpsl ignores them), gives `NA` for IP addresses (libpsl has no
#' rule for them), follows the list's algorithm for the parent of a
#' wildcard rule that the list does not name itself (under `*.kobe.jp`,
#' `public_suffix("kobe.jp")` is `"jp"`, where libpsl calls `kobe.jp` a
#' public suffix), and follows an exception rule with no rule above it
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
#'   has nothing registrable), logical for `is_public_suffix()` (`FALSE` for
#'   an IP address, `NA` for what is no host). See [site()] for a host's
#'   site, which has no `NA` for a valid host.
#' @export
#' @examples
#' public_suffix(c("www.example.com", "news.bbc.co.uk", "https://a.b.github.io/x"))
#' registrable_domain(c("www.example.com", "news.bbc.co.uk", "co.uk"))
#' is_public_suffix(c("com", "github.io", "example.com"))
#' # An email address is read as a URL's user info and host:
#' registrable_domain("john.doe@Example.CO.UK")
public_suffix <- function(x, section = c("all", "icann", "private"), matcher = NULL,
                          default_rule = TRUE) {
  answer_names(x, section, matcher, default_rule, "public_suffix", read_opts(addresses = FALSE))
}

#' @rdname public_suffix
#' @export
registrable_domain <- function(x, section = c("all", "icann", "private"), matcher = NULL,
                               default_rule = TRUE) {
  answer_names(x, section, matcher, default_rule, "registrable_domain",
               read_opts(addresses = FALSE))
}

#' @rdname public_suffix
#' @export
is_public_suffix <- function(x, section = c("all", "icann", "private"), matcher = NULL,
                             default_rule = TRUE) {
  # (An IP address is no suffix, unlike what is no host: addresses are read.)
  answer_names(x, section, matcher, default_rule, "is_public_suffix", read_opts())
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
  answer_names(x, section, matcher, default_rule, "host_parts", read_opts())
}

# The answer `what` for every element of `x`, its names read with `opts`
# (read_opts()): the distinct inputs are answered chunk by chunk (read,
# matched, cut), and the answers spread back over `x`.
answer_names <- function(x, section, matcher, default_rule, what, opts) {
  filter <- section_filter(section)
  check_flag(default_rule, "default_rule")
  handle <- get_matcher_arg(matcher)
  answer_distinct(x, "Reading and matching host names",
                  function(values) answer_chunk(values, handle, filter, default_rule, what, opts))
}

# `f` of the distinct inputs of `x` (`arg` names it in errors), each read
# once, in chunks (by_chunks(), `label` on its progress bar), with one
# warning for tabs and line breaks (with_breaks_said()), and the answers
# spread back over `x`. Vector answers keep the input's names, as base R's
# string functions do. `spread_rows` FALSE: the answers for the distinct
# inputs (`values`) and their `index` (NULL: one each), for a function of
# two inputs to pair up.
answer_distinct <- function(x, label, f, arg = "x", spread_rows = TRUE) {
  keep_names <- names(x)
  inputs <- distinct_inputs(x, arg)
  out <- with_breaks_said(inputs, by_chunks(inputs$values, length(x), label, f))
  if (!spread_rows) return(list(values = out, index = inputs$index))
  if (!is.null(inputs$index)) out <- spread(out, inputs$index)
  if (!is.null(keep_names) && !is.data.frame(out)) names(out) <- keep_names
  out
}

# The answer `what` for the distinct names `x`.
answer_chunk <- function(x, handle, filter, default_rule, what, opts) {
  h <- distinct_hosts(hosts(x, opts))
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
  if (!is.null(h$index)) out <- spread(out, h$index)
  out
}

# `f` of `values`, in chunks, bound into one vector or data frame. Between
# chunks R can act on a user interrupt, and a call on `rows` of a million or
# more shows a progress bar (`label`) over the chunks (option vorn.progress,
# by default in interactive sessions). A batch that the slowest kind of
# name (URLs with Unicode hosts) answers in about two seconds is not cut at
# all (cutting half a million plain names in two cost 7% more). Of a longer
# one, the first chunk is small, and the others are sized to take about a
# second each, at the pace of the one before, up to the option
# vorn.chunk_size: each chunk more costs garbage collection time (every
# collection walks the answers so far), and each one larger keeps an
# interrupt waiting longer.
# The whole answer is laid out once the first chunk shows its shape, and
# each chunk is written into it in place: bound at the end instead, the
# answer was the call's largest allocation, made while the most strings
# were alive, so that the collections it set off were the dearest, and
# the chunks and the bound answer were held at once.
by_chunks <- function(values, rows, label, f) {
  n <- length(values)
  most <- opt_chunk_size()
  size <- min(most, if (n <= 5e5) n else 1e5)
  bar <- opt_progress() && rows >= 1e6 && requireNamespace("cli", quietly = TRUE)
  if (n == 0L || (n <= size && !bar)) return(f(values))
  if (bar) {
    id <- cli::cli_progress_bar(label, total = n, .auto_close = FALSE)
    on.exit(cli::cli_progress_done(id = id), add = TRUE)
  }
  out <- NULL
  done <- 0
  while (done < n) {
    last <- min(n, done + size)
    began <- proc.time()[["elapsed"]]
    part <- f(values[(done + 1):last])
    took <- proc.time()[["elapsed"]] - began
    if (is.null(out)) {
      if (last == n) return(part)
      frame <- is.data.frame(part)
      # (Columns made in place hold no second reference, so writing into
      # them below copies nothing.)
      out <- if (frame) {
        lapply(unclass(part), function(col) vector(typeof(col), n))
      } else {
        vector(typeof(part), n)
      }
    }
    at <- (done + 1):last
    if (frame) {
      for (k in seq_along(out)) out[[k]][at] <- part[[k]]
    } else {
      out[at] <- part
    }
    part <- NULL
    size <- min(most, max(1e4, floor((last - done) / max(took, 0.01))))
    done <- last
    if (bar) cli::cli_progress_update(set = as.integer(last), id = id)
    Sys.sleep(0)  # where R handles an interrupt or a time limit
  }
  if (frame) new_data_frame(out) else out
}

# Logs and crawls name the same hosts over and over, and an answer costs
# several times what finding a name in a hash table does: the distinct
# `values` of `x` are answered, when that pays, and `index` gives the value
# of each element of `x` (NULL: `values` is `x`). A factor comes with its
# distinct names; a character vector is hashed only when a sample of it is
# at least half repeats.
distinct_inputs <- function(x, arg = "x") {
  if (is.factor(x) && nlevels(x) <= length(x)) {
    return(list(values = check_x(levels(x), arg), index = as.integer(x)))
  }
  x <- check_x(x, arg)
  if (!mostly_repeats(x)) return(list(values = x, index = NULL))
  values <- unique(x)
  list(values = values, index = match(x, values))
}

# Distinct inputs can still share a host (URLs with other paths, names in
# other letter cases): the host record `h` with only its distinct hosts,
# and `index` the row of each of the given ones (left NULL when not mostly
# repeats). Equal hosts were read alike.
distinct_hosts <- function(h) {
  if (!mostly_repeats(h$host)) return(h)
  values <- unique(h$host)
  index <- match(h$host, values)
  lift_record(host_record(values, index = index), h, index, distinct = TRUE)
}

# Rows `index` of `out`, a vector or a data frame; NA rows are NA.
spread <- function(out, index) {
  if (is.data.frame(out)) new_data_frame(lapply(out, `[`, index)) else out[index]
}

# Whether `x` is likely at least half repeats, judged from a sample: short
# runs of neighbouring rows, so that repeats that sit together show (sorted
# input, bursts), at places scattered as random ones are, so that repeats
# spread evenly and blocks repeated whole (a day's log after another's) show
# too: evenly spaced places miss the latter. The places come from a fixed
# hash, not R's random numbers: the caller's stream stays as it was, and a
# batch always takes the same route.
# From the sample (`k` rows, `d` distinct values, `f1` of them seen once and
# `f2` twice), the number of distinct values in all of `x` is estimated
# twice, and the larger taken: as the `D` that shows `d` on average when
# each value is held by n / D of the n rows and a share f = k / n of the
# rows is drawn, D (1 - (1 - f)^(n / D)) = d, which fits repeats spread
# evenly; and by Chao's estimate, d + f1 (f1 - 1) / (2 (f2 + 1)), which
# sees that a few values repeated often (a list's bare suffixes among
# distinct names) leave the rest distinct. A batch of distinct names pays
# only for the sample (a few milliseconds); short vectors are answered
# directly.
mostly_repeats <- function(x, sample_size = 2e4, run = 16L) {
  n <- length(x)
  if (n < 2 * sample_size) return(FALSE)
  at <- floor(abs(sin(seq_len(sample_size %/% run)) * 43758.5453) %% 1 * (n - run))
  # (Runs that overlap must not count their shared rows as repeats.)
  s <- x[unique(rep(at, each = run) + seq_len(run))]
  k <- length(s)
  seen <- tabulate(match(s, s))
  seen <- seen[seen > 0L]
  d <- length(seen)
  if (d == k) return(FALSE)
  f1 <- sum(seen == 1L)
  if (d + f1 * (f1 - 1) / (2 * (sum(seen == 2L) + 1)) > n / 2) return(FALSE)
  f <- k / n
  drawn <- function(log_D) {
    D <- exp(log_D)
    D * -expm1(n / D * log1p(-f)) - d
  }
  # Where every value is seen many times, D = d solves it, and rounding can
  # put the lower end a hair above zero, which uniroot() refuses.
  if (drawn(log(d)) >= 0) return(d <= n / 2)
  log_D <- stats::uniroot(drawn, c(log(d), log(d) + log(k) + 20), tol = 1e-3)$root
  exp(log_D) <= n / 2
}

section_filter <- function(section) {
  choices <- c("all", "icann", "private")
  if (identical(section, choices)) return(filter_codes[["all"]])
  if (!is.character(section) || length(section) != 1 || !section %in% choices) {
    typo <- is.character(section) && length(section) == 1 && !is.na(section)
    abort(sprintf("`section` must be one of \"all\", \"icann\" or \"private\", not %s.%s",
                  describe(section, show = TRUE),
                  if (typo) closest_word(section, choices) else ""))
  }
  filter_codes[[section]]
}

# The match columns `columns` for the hosts `h`, as byte positions in
# `h$host`; NA on rows with no host and on IP addresses.
match_hosts <- function(handle, h, filter, columns) {
  # NA goes to the matcher as it is (it reads as the text "NA"): blanking
  # a few rows afterwards costs less than leaving them out.
  res <- native_match(handle, h$host, filter)[columns]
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
  owner <- run_of(n)
  # (A running sum over all names, in doubles: it may pass 2^31.)
  end <- cumsum(size + 1)
  before <- run_start(n) - 1L
  # Each name's offset into the running sum: where its first label begins.
  offset <- c(0, end)[before + 1L]
  list(start = as.integer(end - size - offset[owner]), owner = owner, before = before)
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
      out[h$ip] <- FALSE
      out
    },
    host_parts = {
      rd <- res$rd_start
      ps <- res$ps_start
      is_ip <- logical(length(h$host))
      if (anyNA(h$host)) is_ip[is.na(h$host)] <- NA
      is_ip[h$ip] <- TRUE
      # Under an exception rule at the top (`!com`) the suffix is empty and
      # the registrable domain one label: that label is the domain. (Looked
      # for among the few rows with no suffix: full-length masks cost
      # collection time.)
      last <- ps - 2L
      top <- which(is.na(ps))
      top <- top[!is.na(rd[top])]
      if (length(top)) last[top] <- nchar(h$host[top], "bytes")
      new_data_frame(list(
        host = h$host,
        # "" where the name is its registrable domain (rd 1).
        subdomain = cut_hosts(h, 1L, rd - 2L),
        domain_without_suffix = cut_hosts(h, rd, last),
        registrable_domain = suffix_from(h, rd),
        public_suffix = suffix_from(h, ps),
        section = names(section_codes)[match(res$section, section_codes)],
        is_ip = is_ip
      ))
    })
}

# The hosts `h` from byte position `start` to their end; NA where `start`
# is.
suffix_from <- function(h, start) cut_hosts(h, start)

# Bytes `first` to `last` of the hosts `h` (`last` NULL: to the end); NA
# where a position is NA. (NULL, not NA: one host's NA end is a position
# too.) Each new string costs: to the end, a host whose part is the whole
# of it (a registrable domain with nothing above it, often half the names)
# is kept as it is; else one substr() over all hosts, as picking out rows
# would cost more than it saves. The few hosts that are not plain ASCII are
# cut again, by bytes.
cut_hosts <- function(h, first, last = NULL) {
  to_end <- is.null(last)
  if (to_end) {
    out <- h$host
    if (anyNA(first)) out[is.na(first)] <- NA_character_
    part <- first > 1L
    # (The hosts that are not plain ASCII are cut below.)
    part[h$non_ascii] <- FALSE
    part <- which(part)
    out[part] <- substr(out[part], first[part], .Machine$integer.max)
  } else {
    out <- substr(h$host, first, last)
  }
  non_ascii <- h$non_ascii
  if (length(non_ascii)) {
    at <- function(v) if (length(v) == 1L) rep(v, length(non_ascii)) else v[non_ascii]
    f <- at(first)
    l <- if (!to_end) at(last)
    # (A whole host needs no cut.)
    keep <- which(if (to_end) f > 1L else !is.na(f) & !is.na(l))
    if (length(keep)) {
      out[non_ascii[keep]] <- substring_bytes(h$host[non_ascii[keep]], f[keep], l[keep],
                                         seq_along(keep))
    }
  }
  out
}
