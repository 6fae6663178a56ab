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
# Each step that reads an option takes the options (read_opts()) whole, and
# each returns its rows as a host record (host_record()), which
# lift_record() puts back into the record of the rows it was given.

# How names are read, made once on each exported function's path and
# passed whole to every step that reads one of them:
# - `addresses`: FALSE when only answers from the list are wanted, which
#   are NA for IP addresses as for invalid hosts: addresses are then not
#   read (writing each in its standard form costs several times a plain
#   name), and their `host` is NA;
# - `ascii`: TRUE to have the record's `ascii` too, written while the
#   labels are at hand.
# An option that users set (none yet) would be checked here, once, with
# check_flag().
read_opts <- function(addresses = TRUE, ascii = FALSE) {
  list(addresses = addresses, ascii = ascii)
}

# The host record of rows of input:
# - `host`: each row's host, after mapping; NA where the row holds no host;
# - `ip`: positions of the IP addresses (their `host` is the address text);
# - `non_ascii`: positions of the hosts that are not plain ASCII;
# - `recast`: the rows whose matching form differs from `host` (`rows`), and
#   that form (`key`): names with both non-ASCII and "xn--" labels;
# - `ascii` (with the option `ascii`): the rows whose host is not ASCII
#   (`rows`) and that host in ASCII form (`text`);
# - `index`: from distinct_hosts(), the row of each input row (NULL: one
#   row each).
# Positions in `ip` and `non_ascii` are in order. A field added here is
# named in `record_positions` or `record_texts` too, for lift_record().
host_record <- function(host, ip = integer(), non_ascii = integer(),
                        recast = list(rows = integer(), key = character()),
                        ascii = list(rows = integer(), text = character()), index = NULL) {
  list(host = host, ip = ip, non_ascii = non_ascii, recast = recast, ascii = ascii,
       index = index)
}

# The fields of a host record that hold positions, and those that hold rows
# with a text for each (named: the text's field).
record_positions <- c("ip", "non_ascii")
record_texts <- c(recast = "key", ascii = "text")

# The record `part`, read from rows `at` of the record `whole`, lifted into
# it: its hosts put at `at`, its positions made positions of `whole` and
# joined to those `whole` holds (`part` NULL: none). `at`: positions in
# order, or (`distinct` TRUE, for distinct_hosts()) the row of `whole`
# holding each row's host, which is there already; each position is then
# kept once. (R copies the hosts of a `whole` that a variable holds; one
# made in the call, or by an inner lift_record(), is written in place.)
lift_record <- function(whole, part, at, distinct = FALSE) {
  if (is.null(part) || !length(at)) return(whole)
  # (All rows: no copy of the hosts, no positions moved.)
  every <- !distinct && length(at) == length(whole$host)
  if (every) {
    whole$host <- part$host
  } else if (!distinct) {
    # Only rows whose host the steps changed are written: most that fail
    # the screen keep theirs (Unicode names, names ending in a digit), and
    # where none changes, the hosts are not copied at all.
    changed <- changed_texts(whole$host[at], part$host)
    if (length(changed)) whole$host[at[changed]] <- part$host[changed]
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
  for (f in record_positions) whole[[f]] <- positions(whole[[f]], part[[f]])
  for (f in names(record_texts)) whole[[f]] <- rows_and(whole[[f]], part[[f]], record_texts[[f]])
  whole
}

# Positions where `new` differs from `old` in bytes or mark, or in being
# NA. (`!=` compares text, not bytes, across marks: a latin1 name
# re-encoded reads as equal. So marks are compared first, and the strings
# only where they agree, which compares them without translating either.)
changed_texts <- function(old, new) {
  changed <- Encoding(new) != Encoding(old)
  same <- which(!changed)
  changed[same] <- new[same] != old[same]
  which(changed %in% TRUE | xor(is.na(new), is.na(old)))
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
  u <- read_url_hosts(x, opts)
  name <- u$to_read
  r <- read_names(pick(u$host, name), opts, screened = TRUE,
                  is_non_ascii = pick(u$is_non_ascii, name))
  lift_record(host_record(u$host, ip = u$v6), r, name)
}

# Step 1, text: `x` in UTF-8 (NA where it is none), and lower-cased where
# it is ASCII with capitals, the commonest reason to be here: lower-casing
# a whole URL changes no host (scheme, user info and path are dropped,
# "%XX" reads either case), and most hosts are clean after it.
# `is_non_ascii`: which are not ASCII; `upper`: which were lower-cased.
# (Full-length temporaries are few: each costs collection time.)
read_text <- function(x) {
  is_non_ascii <- has_non_ascii(x)
  some_non_ascii <- any(is_non_ascii)
  if (some_non_ascii) {
    x <- as_utf8(x, which(is_non_ascii))
    if (anyNA(x)) is_non_ascii[is.na(x)] <- FALSE
    upper <- logical(length(x))
    upper[!is_non_ascii] <- grepl("[A-Z]", x[!is_non_ascii], perl = TRUE, useBytes = TRUE)
  } else {
    upper <- grepl("[A-Z]", x, perl = TRUE, useBytes = TRUE)
  }
  if (any(upper)) x[upper] <- lower_ascii(x[upper])
  list(x = x, is_non_ascii = is_non_ascii, upper = upper)
}

# Steps 2 to 4 for `input`, after step 1 (read_text()): the host of each
# string with a URL delimiter, whitespace or "%" (the others are hosts
# already), an IPv6 literal read as one, any other host percent-decoded.
# `host`; `is_non_ascii`, which hosts are not ASCII; `v6`, the rows of IPv6
# addresses; `to_read`, the rows steps 5 to 7 must read.
read_url_hosts <- function(input, opts) {
  t <- read_text(input)
  x <- t$x
  is_non_ascii <- t$is_non_ascii
  changed <- t$upper
  # (Out of `t`, the masks are changed in place: no copy.)
  t$is_non_ascii <- t$upper <- NULL
  host <- x
  done <- logical(length(x))
  v6 <- integer()
  url <- which(grepl(paste0("[%", url_delimiters, "]"), x, perl = TRUE, useBytes = TRUE))
  if (length(url)) {
    breaks <- url[grepl("[\t\n\r]", x[url], perl = TRUE, useBytes = TRUE)]
    if (length(breaks)) signal_breaks(input[breaks])
    u <- url_hosts(x[url], is_non_ascii[url])
    done[url[u$clean]] <- TRUE
    changed[url] <- TRUE
    changed[url[u$clean]] <- FALSE
    six <- read_ipv6_literals(u$host, opts)
    v6 <- url[six$v6]
    done[v6] <- TRUE
    changed[v6] <- FALSE
    h <- six$host
    pct <- which(grepl("%", h, fixed = TRUE, useBytes = TRUE))
    if (length(pct)) h[pct] <- percent_decode(h[pct])
    # (A batch of URLs: no copy of `x`.)
    if (length(url) == length(x)) host <- h else host[url] <- h
    # Cutting may remove non-ASCII text and decoding make it.
    maybe <- is_non_ascii[url]
    maybe[pct] <- TRUE
    maybe <- which(maybe)
    if (length(maybe)) is_non_ascii[url[maybe]] <- has_non_ascii(h[maybe])
  }
  # Left for steps 5 to 7: not the rows done (IPv6 literals, hosts the URL
  # step found clean), nor those that the steps changed and are clean now
  # (the others failed the screen already, as do those still not ASCII),
  # nor those with no host. (Logical masks: set operations on positions
  # sort and hash. Changed here: an argument changed in another function
  # would be copied.)
  changed[is_non_ascii] <- FALSE
  changed <- which(changed)
  if (length(changed)) {
    done[changed[grepl(clean_host_re, host[changed], perl = TRUE, useBytes = TRUE)]] <- TRUE
  }
  if (anyNA(host)) done[is.na(host)] <- TRUE
  list(host = host, is_non_ascii = is_non_ascii, v6 = v6, to_read = which(!done))
}

# Step 3: the hosts `h` in brackets read as IPv6 literals, written as the
# URL Standard writes them (NA where one is no address, or where addresses
# are not read: `opts$addresses` FALSE); `v6`: the positions of addresses.
read_ipv6_literals <- function(h, opts) {
  six <- which(startsWith(h, "["))
  if (!length(six)) return(list(host = h, v6 = integer()))
  h[six] <- if (opts$addresses) ipv6_host(substr(h[six], 2L, nchar(h[six]) - 1L)) else NA
  list(host = h, v6 = six[!is.na(h[six])])
}

# Steps 5 to 7 for hosts `x` (UTF-8, percent-decoded; NA allowed), as a
# host record of `x`. Rule keys take them too, so that every key meets the
# names it is for. `opts`: read_opts(); `screened`: no name of `x` passes
# clean_host_re (read_hosts() has looked); `is_non_ascii`: has_non_ascii(x),
# when known.
read_names <- function(x, opts = read_opts(), screened = FALSE, is_non_ascii = has_non_ascii(x)) {
  non_ascii <- which(is_non_ascii)
  plain <- if (length(non_ascii)) which(!is_non_ascii) else seq_along(x)
  a <- if (length(plain)) read_ascii_names(pick(x, plain), screened)
  u <- if (length(non_ascii)) read_unicode_names(x[non_ascii], opts)
  # (Lifted in one expression: the hosts are copied once at most.)
  read_ipv4_names(lift_record(lift_record(host_record(x), a, plain), u, non_ascii), opts,
                  plain[a$quads], is_non_ascii)
}

# Steps 5 to 7 for all-ASCII names `x`: lower-cased (step 5), one trailing
# dot dropped and NA where a label is empty (7) or holds a forbidden code
# point (5). As the URL Standard reads it, such a name is not checked
# further, and meets the rules' ASCII forms as it is. A host record whose
# `ip` holds the names whose last label is a number, for step 6, and
# `quads` those of them in dotted decimal.
read_ascii_names <- function(x, screened) {
  # ASCII is lower-cased by chartr(): tolower() follows the locale, and in
  # a Turkish one makes "I" a dotless i. (Percent-decoding and cutting URLs
  # make capitals too.)
  upper <- which(grepl("[A-Z]", x, perl = TRUE, useBytes = TRUE))
  if (length(upper)) x[upper] <- lower_ascii(x[upper])
  # Names that are clean once lower-cased need no other step.
  rest <- if (screened) {
    seq_along(x)
  } else {
    grep(clean_host_re, x, perl = TRUE, useBytes = TRUE, invert = TRUE)
  }
  number <- logical(length(x))
  # Dotted-decimal IPv4 addresses, the commonest kind in logs, are told
  # apart before the other checks.
  is_quad <- chartr("0123456789", "zddddddddd", x[rest]) %in% quad_shapes
  quads <- rest[is_quad]
  if (length(quads)) {
    number[quads] <- TRUE
    rest <- rest[!is_quad]
  }
  if (length(rest)) {
    z <- x[rest]
    dot <- which(endsWith(z, "."))
    if (length(dot)) z[dot] <- substr(z[dot], 1L, nchar(z[dot]) - 1L)
    z[!grepl(valid_host_re, z, perl = TRUE, useBytes = TRUE)] <- NA_character_
    number[rest] <- host_ends_in_number(z) %in% TRUE
    x[rest] <- z
  }
  c(host_record(x, ip = which(number)), list(quads = quads))
}

# Step 5 for names `x` not all ASCII, with step 7 inside it: those that
# UTS #46 would keep as they are, or refuse, told at a glance
# (uts46_kept()), the others through its steps (uts46_names()). A host
# record of `x` whose `ip` holds the names whose last label is a number,
# for step 6.
read_unicode_names <- function(x, opts) {
  screen <- uts46_kept(x)
  kept <- screen$kept
  r <- host_record(x)
  if (opts$ascii && any(kept)) {
    k <- which(kept)
    r$ascii <- list(rows = k, text = ascii_labels(x[k]))
  }
  kept[screen$refused] <- TRUE
  rest <- which(!kept)
  if (length(rest)) {
    u <- uts46_names(x[rest], opts)
    diff <- which(!is.na(u$host) & u$key != u$host)
    to <- if (opts$ascii) which(!is.na(u$ascii)) else integer()
    r <- lift_record(r, host_record(u$host, ip = which(u$number),
                                    recast = list(rows = diff, key = u$key[diff]),
                                    ascii = list(rows = to, text = u$ascii[to])), rest)
  }
  r$host[screen$refused] <- NA_character_
  r$non_ascii <- which(!is.na(r$host))
  r
}

# Step 6 for the record `r` of names `is_non_ascii` marks as not ASCII: a name
# whose last label is a number (`r$ip`) is an IPv4 address, in dotted
# decimal, or no host (NA), and has no other form; addresses are not read
# where `opts$addresses` is FALSE (NA). `quads`: which of them
# read_ascii_names() found in dotted decimal.
read_ipv4_names <- function(r, opts, quads, is_non_ascii) {
  number <- r$ip
  if (!length(number)) return(r)
  n <- length(r$host)
  # ipv4_host() would look for dotted decimal again, and a mapped name may
  # be one too.
  plain <- if (!any(is_non_ascii[number])) member(number, quads, n)
  r$host[number] <- if (opts$addresses) ipv4_host(r$host[number], plain) else NA
  r$ip <- number[!is.na(r$host[number])]
  is_number <- logical(n)
  is_number[number] <- TRUE
  r$non_ascii <- r$non_ascii[!is_number[r$non_ascii]]
  keep <- !is_number[r$recast$rows]
  r$recast <- list(rows = r$recast$rows[keep], key = r$recast$key[keep])
  keep <- !is_number[r$ascii$rows]
  r$ascii <- list(rows = r$ascii$rows[keep], text = r$ascii$text[keep])
  r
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
  non_ascii <- which(has_non_ascii(x))
  if (length(non_ascii)) x[non_ascii] <- uts46_names(x[non_ascii])$key
  x
}
