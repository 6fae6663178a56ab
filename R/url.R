# The host of a URL, as the URL Standard's basic URL parser finds it, and
# the percent-decoding of that host. Input is trimmed first (leading and
# trailing C0 controls and spaces go, tabs and line breaks anywhere).
# Strings without a scheme are read as the authority part of a URL, so
# that "user@host:port/path" gives its host too.

# Special schemes skip any run of slashes and backslashes before the host
# ("https:/x", "http:\\x", "https:x"); other schemes need "//". ("file"
# has hosts of another kind, and is left to the other branch.)
special_scheme <- "(?i:https?|wss?|ftp):[/\\\\]*+"
other_scheme <- "[A-Za-z][A-Za-z0-9+.-]*+://"

# A port the URL Standard accepts: digits up to 65535, leading zeros
# allowed, or none at all. (Not 0*+, which would leave no digit for ":0".)
port <- paste0(":(?:0*(?:[0-9]{1,4}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}",
               "|655[0-2][0-9]|6553[0-5]))?")

# The characters that end a host in a URL, as a class body, and whitespace
# and controls, which make it no host. Other forbidden code points are
# looked for after mapping: "<" and U+0338 make the valid "≮".
url_delimiters <- "/?#@:\\[\\]\\\\ \\x00-\\x1f\\x7f"

# The part of a URL before its host: a scheme and user info (up to the
# last "@" of the authority), or either alone, or neither.
url_prefix <- paste0("(?>(?:", special_scheme, "|", other_scheme, "(?://)?|//)?",
                     "(?:[^/\\\\?#@]*+@)*+)")

# What may follow a host: a port, then a path, query or fragment.
url_suffix <- paste0("(?:", port, ")?(?:[/\\\\?#][\\s\\S]*+)?\\z")

# Hosts whose labels hold nothing but what a plain name may (no capitals,
# no "%", no "xn--" label, the last not a number): the commonest URLs.
# Group 1 is the host; any other string matches the last branch, with no
# group, and so gives "".
plain_url <- local({
  label <- paste0("[^.A-Z", host_forbidden, "]++")
  end <- "(?![^:/\\\\?#])"
  paste0("\\A", url_prefix,
         "((?:(?!", ace_prefix, ")", label, "\\.)*+",
         "(?!", ace_prefix, "|", number_label_re, end, ")", label, ")",
         url_suffix, "|\\A[\\s\\S]*+")
})

# The commonest URL of all, a special scheme, "//" and a host that
# clean_host_re would pass, then a port, path, query or fragment or nothing:
# the match is the host (\K drops the scheme), so that no other step need
# read it.
clean_url <- local({
  end <- "(?:[/\\\\?#]|\\z)"
  paste0("\\A(?:https?|wss?|ftp)://\\K", clean_labels_re(paste0("(?:", end, "|:)")),
         "(?=", end, "|", port, end, ")")
})

# Any host: labels joined by single dots (one trailing dot kept), or an
# IPv6 literal in brackets. A character no label may hold, or an empty
# label, ends the host where neither a port nor a path follows: such a
# string matches the last branch. Atomic and possessive throughout, so no
# other reading of a string is ever tried.
url_pattern <- local({
  label <- paste0("[^.", url_delimiters, "]++")
  paste0("\\A", url_prefix,
         "(\\[[^\\]/\\\\?#@]*+\\]|", label, "(?:\\.", label, ")*+\\.?+)",
         url_suffix, "|\\A[\\s\\S]*+")
})

# sub() with replacement "\\1" over UTF-8 or ASCII strings (`is_non_ascii`:
# which are not ASCII). Byte-wise when all are ASCII; otherwise in
# characters, the only way R marks the results UTF-8 (and as fast here).
sub_text <- function(pattern, x, is_non_ascii) {
  sub(pattern, "\\1", x, perl = TRUE, useBytes = !any(is_non_ascii))
}

# The hosts of `x` (UTF-8 or ASCII strings, `is_non_ascii`: which are not
# ASCII), not yet decoded or mapped: `host`, NA where a string has no host,
# and `clean`, the rows whose host clean_host_re would pass.
url_hosts <- function(x, is_non_ascii) {
  host <- x
  # (Non-ASCII strings nearly always have a non-ASCII host: the general
  # steps find the few clean ones among them.)
  some <- any(is_non_ascii)
  ascii <- if (some) which(!is_non_ascii) else seq_along(x)
  at <- regexpr(clean_url, if (some) x[ascii] else x, perl = TRUE, useBytes = TRUE)
  hit <- which(at > 0L)
  clean <- ascii[hit]
  if (length(clean)) {
    first <- at[hit]
    host[clean] <- substr(x[clean], first, first + attr(at, "match.length")[hit] - 1L)
  }
  rest <- ascii[at < 0L]
  if (some) rest <- c(rest, which(is_non_ascii))
  if (length(rest)) host[rest] <- other_url_hosts(x[rest], is_non_ascii[rest])
  list(host = host, clean = clean)
}

# url_hosts() for the strings that are not a clean URL.
other_url_hosts <- function(x, is_non_ascii) {
  host <- x
  # A bare IPv6 literal is its own host.
  bare <- startsWith(x, "[") & endsWith(x, "]")
  b <- which(bare)
  bare[b] <- !grepl("[/?#@\\\\]|\\](?!\\z)", x[b], perl = TRUE, useBytes = TRUE)
  # Whitespace and controls: trimmed first, then the general pattern. As
  # the URL parser does before it reads anything, leading and trailing C0
  # controls and spaces go, and tabs and line breaks anywhere. A class
  # alone finds the few candidates, faster than a pattern (bench/README.md).
  ws <- grepl("[\\x00-\\x20]", x, perl = TRUE, useBytes = TRUE)
  # Most others are URLs around a plain host: one pass cuts those hosts out
  # and gives "" for the rest.
  plain <- which(!bare & !ws)
  if (length(plain)) host[plain] <- sub_text(plain_url, x[plain], is_non_ascii[plain])
  other <- which(!bare & (ws | !nzchar(host)))
  if (length(other)) {
    y <- x[other]
    trim <- which(ws[other])
    if (length(trim)) {
      y[trim] <- trim_input(y[trim])
      # What is left of them in a string that no other delimiter cuts is in
      # its host: two class scans answer these without the pattern.
      left <- trim[grepl("[\\x00-\\x20]", y[trim], perl = TRUE, useBytes = TRUE)]
      left <- left[!grepl("[/?#@:\\[\\]\\\\]", y[left], perl = TRUE, useBytes = TRUE)]
      y[left] <- NA_character_
    }
    # A string with no delimiter is a host already.
    cut <- which(grepl(paste0("[", url_delimiters, "]"), y, perl = TRUE, useBytes = TRUE))
    if (length(cut)) y[cut] <- sub_text(url_pattern, y[cut], is_non_ascii[other[cut]])
    y[!nzchar(y)] <- NA_character_
    host[other] <- y
  }
  host
}

# Leading and trailing C0 controls and spaces dropped, and tabs and line
# breaks anywhere.
trim_input <- function(x) {
  # The strings with something to drop are among those with a space at an
  # end or a control anywhere: two prefix tests and a class scan find them
  # at a tenth of what one pattern with the three branches costs.
  ws <- which(startsWith(x, " ") | endsWith(x, " ") |
                grepl("[\\x00-\\x1f]", x, perl = TRUE, useBytes = TRUE))
  if (length(ws)) {
    x[ws] <- gsub("\\A[\\x00-\\x20]+|[\\x00-\\x20]+\\z|[\\t\\n\\r]+", "", x[ws], perl = TRUE)
  }
  x
}

# Tabs and line breaks inside a name go, as URLs drop them, but a name that
# held one is most likely a row of fields pasted whole ("www.bbc.co.uk\t200"
# is read as the host "www.bbc.co.uk200"), so it is said: the inputs `x`
# that held one inside (at the ends they are trimmed with spaces and say
# nothing) are signalled for the calling function to warn once per call
# (with_breaks_said()).
signal_breaks <- function(x) {
  ends <- "\\A[\\x00-\\x20]+|[\\x00-\\x20]+\\z"
  inside <- x[grepl("[\t\n\r]", gsub(ends, "", x, perl = TRUE, useBytes = TRUE),
                    perl = TRUE, useBytes = TRUE)]
  if (length(inside)) {
    # Noted and muffled by the caller: no handler of the user's sees it.
    withRestarts(
      signalCondition(structure(class = c("vorn_breaks", "condition"),
                                list(message = "", call = NULL, names = inside))),
      vorn_breaks_noted = function() NULL)
  }
}

# The value of `expr`, the answers for `inputs` (from distinct_inputs()),
# with one warning (class "vorn_warning_input") if names held tabs or line
# breaks inside: how many rows, the first of them and what it was read as.
with_breaks_said <- function(inputs, expr) {
  seen <- character()
  out <- withCallingHandlers(expr, vorn_breaks = function(c) {
    seen <<- c(seen, c$names)
    invokeRestart("vorn_breaks_noted")
  })
  if (!length(seen)) return(out)
  count <- length(seen)
  first <- seen[1L]
  if (!is.null(inputs$index)) {
    # Each distinct value once: count its rows, and find the first.
    hit <- member(inputs$index, match(seen, inputs$values), length(inputs$values))
    hit[is.na(hit)] <- FALSE
    count <- sum(hit)
    first <- inputs$values[inputs$index[which(hit)[1L]]]
  }
  read <- gsub("\\A[\\x00-\\x20]+|[\\x00-\\x20]+\\z|[\\t\\n\\r]+", "", first,
               perl = TRUE, useBytes = TRUE)
  # (Byte-wise, as `first` may be no UTF-8; in the text `first` is.)
  Encoding(read) <- Encoding(first)
  warn(breaks_message(count, first, read), "vorn_warning_input",
       list(count = count, first = first, read = read))
  out
}

# The value of `expr`, a function of two inputs read side by side, with
# the tab warnings of both sides said as one (breaks_merged()).
with_breaks_said_once <- function(expr) {
  said <- list()
  out <- withCallingHandlers(expr, vorn_warning_input = function(w) {
    said[[length(said) + 1L]] <<- w
    invokeRestart("muffleWarning")
  })
  if (length(said)) {
    b <- breaks_merged(said)
    warn(breaks_message(b$count, b$first, b$read), "vorn_warning_input", b)
  }
  out
}

# Tab warnings (of the two sides of a call, or of the chunks of a run) as
# one: the rows of all counted, the first name of the first.
breaks_merged <- function(said) {
  list(count = Reduce(`+`, lapply(said, `[[`, "count")),
       first = said[[1L]]$first, read = said[[1L]]$read)
}

# The warning's text, which the command-line tool gives once per run too.
breaks_message <- function(count, first, read) {
  show <- function(s) {
    s <- encodeString(s, quote = "\"")
    if (nchar(s) > 60L) paste0(substr(s, 1L, 56L), "...\"") else s
  }
  what <- if (count == 1) {
    sprintf("1 name held a tab or line break inside, dropped as browsers drop them: %s",
            show(first))
  } else {
    sprintf(paste("%s names held a tab or line break inside, dropped as browsers drop them;",
                  "the first, %s,"), format(count, big.mark = ","), show(first))
  }
  sprintf("%s was read as %s. Rows of fields need splitting first.", what, show(read))
}

# "%XX" sequences as the bytes they stand for, all strings at once; NA
# where the result is not UTF-8 text or holds a NUL. Other "%" signs stay
# (and make the host invalid later).
percent_decode <- function(x) {
  bytes <- iconv(x, "UTF-8", "UTF-8", toRaw = TRUE)
  size <- lengths(bytes)
  b <- as.integer(unlist(bytes, use.names = FALSE))
  n <- length(b)
  owner <- run_of(size)
  hex <- hex_values[b + 1L]
  at <- which(b == 37L)
  at <- at[at + 2L <= n]
  at <- at[!is.na(hex[at + 1L]) & !is.na(hex[at + 2L]) & owner[at + 2L] == owner[at]]
  if (!length(at)) return(x)
  b[at] <- hex[at + 1L] * 16L + hex[at + 2L]
  drop <- c(at + 1L, at + 2L)
  b <- b[-drop]
  owner <- owner[-drop]
  # A NUL makes no string, and iconv() stops the whole call at one: the
  # bytes of such hosts go before it, and the hosts are NA.
  nul <- unique(owner[b == 0L])
  if (length(nul)) {
    keep <- !member(owner, nul, length(x))
    b <- b[keep]
    owner <- owner[keep]
  }
  out <- iconv(split(as.raw(b), factor(owner, seq_along(x))), "UTF-8", "UTF-8")
  out[nul] <- NA_character_
  out[is.na(x)] <- NA_character_
  Encoding(out) <- "UTF-8"
  out
}

# The value of each ASCII hex digit (index: byte + 1), NA for other bytes.
hex_values <- local({
  v <- rep(NA_integer_, 256L)
  v[utf8ToInt("0123456789") + 1L] <- 0:9
  v[utf8ToInt("abcdef") + 1L] <- 10:15
  v[utf8ToInt("ABCDEF") + 1L] <- 10:15
  v
})
