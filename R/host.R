# From what users hold (host names, URLs) to the host the URL Standard's
# parser sees, in its order of steps:
#   1. text: strings in UTF-8 (as_utf8()), ASCII capitals lower-cased;
#   2. the host of a URL, input trimmed (url.R);
#   3. an IPv6 literal in brackets is read as one (ip.R), else
#   4. percent-decoded (url.R);
#   5. domain to ASCII: an all-ASCII host is lower-cased, any other is
#      processed by UTS #46 (idna.R), and may hold no forbidden domain code
#      point;
#   6. a host that ends in a number is an IPv4 address or nothing (ip.R);
#   7. vorn's own checks: one trailing dot dropped, no empty label.
# Names stay in the form they were written, after mapping: Unicode labels
# stay Unicode, "xn--" labels ASCII. A name all in ASCII meets the rules'
# ASCII forms as it is; any other is matched with its "xn--" labels decoded,
# so that a name in either form, or mixed, meets rules in either form.

# How names are read, made once on each exported function's path and
# passed whole to every step that reads one of them:
# - `addresses`: FALSE when only answers from the list are wanted, which
#   are NA for IP addresses as for invalid hosts: addresses are then not
#   read (writing each in its standard form costs several times a plain
#   name), and their `host` is NA;
# - `ascii`: TRUE to have the record's `ascii` too, written while the
#   labels are at hand.
# An option that users set is checked here, once (check_flag()).
read_opts <- function(addresses = TRUE, ascii = FALSE) {
  list(addresses = addresses, ascii = ascii)
}

# The host record of rows of input:
# - `host`: each row's host, after mapping; NA where the row holds no host;
# - `ip`: positions of the IP addresses (their `host` is the address text);
# - `wide`: positions of the hosts that are not plain ASCII;
# - `recast`: the rows whose matching form differs from `host` (`rows`), and
#   that form (`key`): names with both non-ASCII and "xn--" labels;
# - `ascii` (with the option `ascii`): the rows whose host is not ASCII
#   (`rows`) and that host in ASCII form (`text`);
# - `index`: from distinct_hosts(), the row of each input row (NULL: one
#   row each).
# Positions in `ip` and `wide` are in order.
host_record <- function(host, ip = integer(), wide = integer(),
                        recast = list(rows = integer(), key = character()),
                        ascii = list(rows = integer(), text = character()), index = NULL) {
  list(host = host, ip = ip, wide = wide, recast = recast, ascii = ascii, index = index)
}

# The record `part`, read from rows `at` of the record `whole`, lifted into
# it: its hosts put at `at`, its positions made positions of `whole` and
# joined to those `whole` holds. `at`: positions in order, or (`distinct`
# TRUE, for distinct_hosts()) the row of `whole` holding each row's host,
# which is there already; each position is then kept once.
lift_record <- function(whole, part, at, distinct = FALSE) {
  # (All rows: no copy of the hosts, no positions moved.)
  every <- !distinct && length(at) == length(whole$host)
  if (every) {
    whole$host <- part$host
  } else if (!distinct) {
    whole$host[at] <- part$host
  }
  moved <- function(p) if (every) p else at[p]
  positions <- function(old, p) {
    p <- moved(p)
    if (distinct) p <- sort(unique(p))
    if (length(old)) sort(c(old, p)) else p
  }
  rows_and <- function(old, new, text) {
    rows <- moved(new$rows)
    value <- new[[text]]
    if (distinct) {
      first <- !duplicated(rows)
      rows <- rows[first]
      value <- value[first]
    }
    structure(list(c(old$rows, rows), c(old[[text]], value)), names = c("rows", text))
  }
  whole$ip <- positions(whole$ip, part$ip)
  whole$wide <- positions(whole$wide, part$wide)
  whole$recast <- rows_and(whole$recast, part$recast, "key")
  whole$ascii <- rows_and(whole$ascii, part$ascii, "text")
  whole
}

# `x` at positions `at` (in order): `x` itself where they are all of it.
pick <- function(x, at) if (length(at) == length(x)) x else x[at]

# Hosts of `x`, a plain character vector, as a host record; `opts`:
# read_opts().
hosts <- function(x, opts = read_opts()) {
  out <- host_record(x)
  # Most input is clean already (see clean_host_re): one anchored pattern
  # finds the rest, and only those take the steps. (URL batches hold no
  # clean name: every full-length copy avoided is garbage collection time
  # saved.)
  todo <- grep(clean_host_re, x, perl = TRUE, useBytes = TRUE, invert = TRUE)
  if (!length(todo)) return(out)
  lift_record(out, read_hosts(pick(x, todo), opts), todo)
}

# The steps for names that failed clean_host_re, as a host record of `x`.
read_hosts <- function(x, opts = read_opts()) {
  input <- x
  # (Full-length temporaries are few: each costs collection time.)
  is_wide <- has_non_ascii(x)
  some_wide <- any(is_wide)
  if (some_wide) {
    x <- as_utf8(x, which(is_wide))
    if (anyNA(x)) is_wide[is.na(x)] <- FALSE
  }
  # Capitals are the commonest reason to be here. Lower-casing a whole
  # URL changes no host (scheme, user info and path are dropped, "%XX"
  # reads either case), and most hosts are clean after it.
  if (some_wide) {
    upper <- logical(length(x))
    upper[!is_wide] <- grepl("[A-Z]", x[!is_wide], perl = TRUE, useBytes = TRUE)
  } else {
    upper <- grepl("[A-Z]", x, perl = TRUE, useBytes = TRUE)
  }
  if (any(upper)) x[upper] <- lower_ascii(x[upper])
  host <- x
  # Only strings with a URL delimiter, whitespace or "%" need the URL steps.
  url <- which(grepl(paste0("[%", url_delimiters, "]"), x, perl = TRUE, useBytes = TRUE))
  if (length(url)) {
    breaks <- url[grepl("[\t\n\r]", x[url], perl = TRUE, useBytes = TRUE)]
    if (length(breaks)) signal_breaks(input[breaks])
  }
  # Rows that are done (IPv6 literals, and hosts clean after the steps
  # above), and rows that the steps changed, which may be clean now.
  # (Logical masks: set operations on positions sort and hash.)
  done <- logical(length(x))
  changed <- upper
  v6 <- integer()
  if (length(url)) {
    u <- url_hosts(x[url], is_wide[url])
    h <- u$host
    done[url[u$clean]] <- TRUE
    changed[url] <- TRUE
    changed[url[u$clean]] <- FALSE
    six <- which(startsWith(h, "["))
    if (length(six)) {
      h[six] <- if (opts$addresses) ipv6_host(substr(h[six], 2L, nchar(h[six]) - 1L)) else NA
      v6 <- url[six[!is.na(h[six])]]
      done[v6] <- TRUE
      changed[v6] <- FALSE
    }
    pct <- which(grepl("%", h, fixed = TRUE, useBytes = TRUE))
    if (length(pct)) h[pct] <- percent_decode(h[pct])
    host[url] <- h
    # Cutting may remove non-ASCII text and decoding make it.
    maybe <- is_wide[url]
    maybe[pct] <- TRUE
    maybe <- which(maybe)
    if (length(maybe)) is_wide[url[maybe]] <- has_non_ascii(h[maybe])
  }
  # Hosts that are clean now need no other step; the others failed the
  # screen already, as do those still not ASCII.
  changed[is_wide] <- FALSE
  changed <- which(changed)
  if (length(changed)) {
    done[changed[grepl(clean_host_re, host[changed], perl = TRUE, useBytes = TRUE)]] <- TRUE
  }
  # (A string with no host has none to read.)
  if (anyNA(host)) done[is.na(host)] <- TRUE
  name <- which(!done)
  r <- read_names(pick(host, name), opts, screened = TRUE, is_wide = pick(is_wide, name))
  lift_record(host_record(host, ip = v6), r, name)
}

# Steps 5 to 7 for hosts `x` (UTF-8, percent-decoded; NA allowed; `is_wide`:
# which are not ASCII), as a host record of `x`. Rule keys take them too,
# so that every key meets the names it is for.
# `opts`: read_opts(); `screened`: no name of `x` passes clean_host_re
# (read_hosts() has looked); `is_wide`: has_non_ascii(x), when known.
read_names <- function(x, opts = read_opts(), screened = FALSE, is_wide = has_non_ascii(x)) {
  recast <- list(rows = integer(), key = character())
  in_ascii <- list(rows = integer(), text = character())
  number <- logical(length(x))
  quads <- integer()
  w <- which(is_wide)
  a <- if (length(w)) which(!is_wide) else seq_along(x)
  if (length(a)) {
    y <- x[a]
    # ASCII is lower-cased by chartr(): tolower() follows the locale, and
    # in a Turkish one makes "I" a dotless i. (Percent-decoding and cutting
    # URLs make capitals too.)
    upper <- which(grepl("[A-Z]", y, perl = TRUE, useBytes = TRUE))
    if (length(upper)) y[upper] <- lower_ascii(y[upper])
    # Names that are clean once lower-cased need no other step.
    rest <- if (screened) {
      seq_along(y)
    } else {
      grep(clean_host_re, y, perl = TRUE, useBytes = TRUE, invert = TRUE)
    }
    # Dotted-decimal IPv4 addresses, the commonest kind in logs, are told
    # apart before the other checks.
    is_quad <- chartr("0123456789", "zddddddddd", y[rest]) %in% quad_shapes
    quad <- rest[is_quad]
    if (length(quad)) {
      number[a[quad]] <- TRUE
      rest <- rest[!is_quad]
    }
    # For ipv4_host(), which would look for them again.
    quads <- a[quad]
    if (length(rest)) {
      z <- y[rest]
      dot <- which(endsWith(z, "."))
      if (length(dot)) z[dot] <- substr(z[dot], 1L, nchar(z[dot]) - 1L)
      z[!grepl(valid_host_re, z, perl = TRUE, useBytes = TRUE)] <- NA_character_
      # An all-ASCII name is not checked further, as the URL Standard
      # reads it, and meets the rules' ASCII forms as it is.
      number[a[rest]] <- host_ends_in_number(z) %in% TRUE
      y[rest] <- z
    }
    x[a] <- y
  }
  if (length(w)) {
    screen <- uts46_kept(x[w])
    kept <- screen$kept
    if (any(kept) && opts$ascii) in_ascii <- list(rows = w[kept], text = ascii_labels(x[w[kept]]))
    refused <- screen$refused
    x[w[refused]] <- NA_character_
    kept[refused] <- TRUE
    w <- w[!kept]
  }
  if (length(w)) {
    u <- uts46_names(x[w], opts)
    x[w] <- u$host
    number[w] <- u$number
    diff <- which(!is.na(u$host) & u$key != u$host)
    recast <- list(rows = w[diff], key = u$key[diff])
    if (opts$ascii) {
      to <- which(!is.na(u$ascii))
      in_ascii <- list(rows = c(in_ascii$rows, w[to]), text = c(in_ascii$text, u$ascii[to]))
    }
  }
  ip <- which(number)
  if (length(ip)) {
    # Only ASCII names were looked at; a mapped one may be plain too.
    x[ip] <- if (opts$addresses) ipv4_host(x[ip], if (!length(w)) ip %in% quads) else NA
    ip <- ip[!is.na(x[ip])]
    keep <- !number[recast$rows]
    recast <- list(rows = recast$rows[keep], key = recast$key[keep])
    keep <- !number[in_ascii$rows]
    in_ascii <- list(rows = in_ascii$rows[keep], text = in_ascii$text[keep])
  }
  host_record(x, ip = ip, wide = which(is_wide & !is.na(x) & !number), recast = recast,
              ascii = in_ascii)
}

# All-ASCII names (no empty label) with their "xn--" labels decoded by
# `decode` (labels in, their Unicode form or NA out), each distinct label
# once: names share most of theirs. A label that does not decode is kept as
# it is (`whole` FALSE), or makes its name NA (`whole` TRUE).
decode_ace_names <- function(x, decode, whole) {
  labels <- strsplit(x, ".", fixed = TRUE)
  flat <- unlist(labels, use.names = FALSE)
  ace <- which(is_ace(flat))
  if (!length(ace)) return(x)
  owner <- run_of(lengths(labels))
  distinct <- unique(flat[ace])
  decoded <- decode(distinct)[match(flat[ace], distinct)]
  good <- !is.na(decoded)
  swap <- ace[good]
  if (length(swap)) {
    flat[swap] <- decoded[good]
    changed <- unique(owner[swap])
    keep <- member(owner, changed, length(x))
    x[changed] <- join_labels(flat[keep], owner[keep], changed)
  }
  if (whole && !all(good)) x[unique(owner[ace[!good]])] <- NA_character_
  x
}

# All-ASCII names in their matching form: each "xn--" label that decodes
# to a valid non-ASCII label (alone, with the bidi rule within it) in that
# form, the others as they are (a label that decodes to ASCII would alias a
# plain one).
unicode_form <- function(x) decode_ace_names(x, ace_label_form, whole = FALSE)

# Rule keys as hosts: the same steps after the URL ones; NA where no host
# can be the key (an IP address among them, which no rule applies to).
map_names <- function(x) {
  r <- read_names(x, read_opts())
  # A key names no absolute name: a trailing dot is a slip, not a rule.
  r$host[c(r$ip, which(endsWith(x, ".")))] <- NA_character_
  r$host
}

# The matching form of keys already mapped.
match_form <- function(x) {
  ace <- which(grepl(ace_label_re, x, perl = TRUE, useBytes = TRUE) & !has_non_ascii(x))
  if (length(ace)) x[ace] <- unicode_form(x[ace])
  wide <- which(has_non_ascii(x))
  if (length(wide)) x[wide] <- uts46_names(x[wide])$key
  x
}

# Strings as UTF-8 text; NA where they are none (strings marked as raw
# bytes). Unmarked strings are taken as UTF-8 where the native encoding is
# UTF-8 or holds no more than ASCII (the C locale, as for Rscript under
# cron: UTF-8 is what they nearly always are); in another locale they are
# converted from it.
# Bytes that are not UTF-8 are read as a browser reads them, each bad
# sequence a U+FFFD, whether the string is marked UTF-8 or not: in a host
# it makes the host invalid (NA), in user info, a path or a query it is
# no part of the host, and the host is answered. (enc2utf8() would write an
# unmarked string's bad bytes as "<ff>" in a UTF-8 locale, and the answer
# would hang on the mark.)
as_utf8 <- function(x, rows = which(has_non_ascii(x))) {
  # Non-ASCII bytes (in `rows`) are all that can make a string need either
  # (R never marks an ASCII string).
  if (!length(rows)) return(x)
  y <- x[rows]
  enc <- Encoding(y)
  other <- which(enc != "UTF-8")
  if (length(other)) {
    z <- y[other]
    z[enc[other] == "bytes"] <- NA_character_
    unknown <- enc[other] == "unknown"
    if (native_is_ascii() || isTRUE(l10n_info()[["UTF-8"]])) {
      Encoding(z[unknown]) <- "UTF-8"
      z[!unknown] <- enc2utf8(z[!unknown])
    } else {
      z <- enc2utf8(z)
    }
    y[other] <- z
  }
  bad <- which(!validUTF8(y))
  if (length(bad)) {
    # Each byte that starts no UTF-8 character becomes U+FFFD. (Not
    # iconv(sub =): glibc's passes code points above U+10FFFF.)
    y[bad] <- gsub(utf8_then_bad_byte, "\\1\ufffd", y[bad], perl = TRUE, useBytes = TRUE)
    Encoding(y) <- "UTF-8"
  }
  if (length(other) || length(bad)) x[rows] <- y
  x
}

# A run of UTF-8 characters (group 1) and the byte after it, which starts
# none, as byte patterns.
utf8_then_bad_byte <- paste0(
  "\\G((?:[\\x00-\\x7f]|[\\xc2-\\xdf][\\x80-\\xbf]|\\xe0[\\xa0-\\xbf][\\x80-\\xbf]",
  "|[\\xe1-\\xec\\xee\\xef][\\x80-\\xbf]{2}|\\xed[\\x80-\\x9f][\\x80-\\xbf]",
  "|\\xf0[\\x90-\\xbf][\\x80-\\xbf]{2}|[\\xf1-\\xf3][\\x80-\\xbf]{3}",
  "|\\xf4[\\x80-\\x8f][\\x80-\\xbf]{2})*+)[\\x80-\\xff]")

native_is_ascii <- function() {
  l10n_info()[["codeset"]] %in% c("ANSI_X3.4-1968", "US-ASCII", "ASCII", "646")
}

# For ASCII strings. chartr() works in wide characters in a multibyte
# locale, where ICU's lower-casing (whose "en" rules no locale changes) is
# faster once stringi is loaded (bench/README.md): batches of ASCII names
# never load it.
lower_ascii <- function(x) {
  if (l10n_info()[["MBCS"]] && isNamespaceLoaded("stringi")) {
    stringi::stri_trans_tolower(x, "en")
  } else {
    chartr(ascii_upper, ascii_lower, x)
  }
}

ascii_upper <- "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
ascii_lower <- "abcdefghijklmnopqrstuvwxyz"

check_x <- function(x, arg = "x") {
  if (is.factor(x)) x <- as.character(x)
  # read.csv() and readr type a column with no value as logical.
  if (is.logical(x) && all(is.na(x))) x <- as.character(x)
  if (is.data.frame(x)) {
    text <- names(x)[vapply(x, function(col) is.character(col) || is.factor(col), NA)]
    abort(sprintf("`%s` must be a character vector or factor of host names or URLs, not a data frame: pass one of its columns, such as `df$%s`.",
                  arg, if (length(text)) text[1] else "host"))
  }
  if (!is.character(x)) {
    abort(sprintf("`%s` must be a character vector or factor of host names or URLs, not %s.",
                  arg, describe(x)))
  }
  if (!is.null(attributes(x))) attributes(x) <- NULL
  x
}
