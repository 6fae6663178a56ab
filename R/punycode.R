# Punycode (RFC 3492) for single labels, and the IDNA-style "xn--" mapping of
# whole names built on it. Rule lists and host names may carry Unicode labels
# in either form, so both sides are brought to one form before matching.

puny_base <- 36
puny_tmin <- 1
puny_tmax <- 26
puny_skew <- 38
puny_damp <- 700
puny_initial_bias <- 72
puny_initial_n <- 128
# Far beyond any real label, yet small enough that doubles stay exact.
puny_maxint <- 2^48

puny_digits <- utf8ToInt("abcdefghijklmnopqrstuvwxyz0123456789")

# Digit value of each ASCII code point (index cp + 1), NA where it has none.
puny_digit_values <- local({
  values <- rep(NA_real_, 128)
  values[utf8ToInt("abcdefghijklmnopqrstuvwxyz") + 1] <- 0:25
  values[utf8ToInt("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + 1] <- 0:25
  values[utf8ToInt("0123456789") + 1] <- 26:35
  values
})

punycode_encode <- function(x) {
  x <- enc2utf8(as.character(x))
  out <- rep(NA_character_, length(x))
  # Rule lists repeat labels a lot, so each distinct label is encoded once.
  todo <- unique(x[!is.na(x) & validUTF8(x)])
  hit <- match(x, todo)
  out[!is.na(hit)] <- puny_encode_all(todo)[hit[!is.na(hit)]]
  out
}

punycode_decode <- function(x) {
  x <- enc2utf8(as.character(x))
  out <- rep(NA_character_, length(x))
  # Punycode is plain ASCII; anything else cannot be decoded.
  todo <- unique(x[!is.na(x) & !has_non_ascii(x)])
  hit <- match(x, todo)
  out[!is.na(hit)] <- puny_decode_all(todo)[hit[!is.na(hit)]]
  out
}

ascii_labels <- function(x) {
  x <- enc2utf8(as.character(x))
  wide <- !is.na(x) & has_non_ascii(x)
  if (!any(wide)) {
    return(x)
  }
  x[wide] <- map_labels(x[wide], function(labels) {
    non_ascii <- has_non_ascii(labels)
    encoded <- punycode_encode(labels[non_ascii])
    # A label that is not valid UTF-8 cannot be encoded; leave it alone.
    labels[non_ascii] <- ifelse(
      is.na(encoded), labels[non_ascii], paste0("xn--", encoded)
    )
    labels
  })
  x
}

unicode_labels <- function(x) {
  x <- enc2utf8(as.character(x))
  ace <- !is.na(x) & grepl("(^|\\.)xn--", x, ignore.case = TRUE, perl = TRUE)
  if (!any(ace)) {
    return(x)
  }
  x[ace] <- map_labels(x[ace], function(labels) {
    prefixed <- grepl("^xn--", labels, ignore.case = TRUE, perl = TRUE)
    decoded <- punycode_decode(substring(labels[prefixed], 5))
    # An "xn--" label that decodes to plain ASCII would alias an ordinary
    # label, so only genuinely non-ASCII results replace the original.
    keep <- is.na(decoded) | !has_non_ascii(decoded)
    labels[prefixed] <- ifelse(keep, labels[prefixed], decoded)
    labels
  })
  x
}

# Applies `f` to the labels of all names at once and joins them back. The
# sentinel dot makes strsplit() keep a trailing empty label.
map_labels <- function(names, f) {
  labels <- strsplit(paste0(names, "."), ".", fixed = TRUE)
  sizes <- lengths(labels)
  mapped <- f(unlist(labels, use.names = FALSE))
  ends <- cumsum(sizes)
  starts <- ends - sizes + 1L
  vapply(seq_along(names), function(i) {
    paste(mapped[starts[i]:ends[i]], collapse = ".")
  }, character(1))
}

# Vectorised over its arguments so that many labels adapt in one call.
puny_adapt <- function(delta, numpoints, first) {
  delta <- delta %/% (2 + (puny_damp - 2) * first)
  delta <- delta + delta %/% numpoints
  k <- 0 * delta
  big <- delta > ((puny_base - puny_tmin) * puny_tmax) %/% 2
  while (any(big)) {
    delta[big] <- delta[big] %/% (puny_base - puny_tmin)
    k[big] <- k[big] + puny_base
    big <- delta > ((puny_base - puny_tmin) * puny_tmax) %/% 2
  }
  k + ((puny_base - puny_tmin + 1) * delta) %/% (delta + puny_skew)
}

puny_threshold <- function(k, bias) {
  t <- k - bias
  t[t < puny_tmin] <- puny_tmin
  t[t > puny_tmax] <- puny_tmax
  t
}

# Encodes valid UTF-8 labels all at once. The deltas do not depend on the
# bias, so they are computed up front for every label; only the digit
# writing, which does, steps through the labels' i-th deltas together.
puny_encode_all <- function(labels) {
  if (length(labels) == 0) {
    return(character())
  }
  cps <- lapply(labels, utf8ToInt)
  size <- lengths(cps)
  cp <- unlist(cps, use.names = FALSE)
  id <- rep(seq_along(cps), size)
  pos <- sequence(size)
  basic <- cp < puny_initial_n
  b <- tabulate(id[basic], length(cps))

  wide <- which(!basic)
  wide <- wide[order(id[wide], cp[wide])]
  state <- puny_state_index(cp, id, pos, size, wide)
  w_id <- id[wide]
  first <- !duplicated(w_id)
  delta <- state - c(0, state[-length(state)])
  delta[first] <- state[first]
  rank <- seq_along(wide) - match(w_id, w_id) + 1L
  h <- b[w_id] + rank - 1

  bias <- rep(puny_initial_bias, length(labels))
  d_row <- d_step <- d_value <- vector("list", 0)
  for (rows in split(seq_along(wide), rank)) {
    q <- delta[rows]
    lab_bias <- bias[w_id[rows]]
    live <- rows
    k <- puny_base
    step <- 1
    while (length(live)) {
      t <- puny_threshold(k, lab_bias)
      more <- q >= t
      d_row[[length(d_row) + 1]] <- live
      d_step[[length(d_step) + 1]] <- rep(step, length(live))
      d_value[[length(d_value) + 1]] <-
        ifelse(more, t + (q - t) %% (puny_base - t), q)
      q <- ((q - t) %/% (puny_base - t))[more]
      lab_bias <- lab_bias[more]
      live <- live[more]
      k <- k + puny_base
      step <- step + 1
    }
    bias[w_id[rows]] <- puny_adapt(delta[rows], h[rows] + 1, rank[rows] == 1)
  }
  d_row <- unlist(d_row)
  d_step <- unlist(d_step)

  # Each label is its basic code points, a hyphen if there were any, its
  # digits, and an U+0080 terminator, which can never occur in the output.
  hyphen <- which(b > 0)
  ends <- seq_along(labels)
  label <- c(id[basic], hyphen, w_id[d_row], ends)
  major <- c(rep(0, sum(b) + length(hyphen)), d_row, rep(Inf, length(ends)))
  minor <- c(pos[basic], rep(Inf, length(hyphen)), d_step, rep(0, length(ends)))
  value <- c(
    cp[basic],
    rep(45L, length(hyphen)),
    puny_digits[unlist(d_value) + 1],
    rep(0x80L, length(ends))
  )
  joined <- intToUtf8(value[order(label, major, minor)])
  strsplit(joined, "\u0080", fixed = TRUE)[[1]]
}

# Position of each non-basic code point in the encoder's walk over states:
# every value v from 128 up has one state per insertion point among the
# code points below v. The cost grows with the square of the label length,
# so very long labels are handled a batch of code points at a time.
puny_state_index <- function(cp, id, pos, size, wide) {
  start <- cumsum(size) - size
  out <- numeric(length(wide))
  batch <- cumsum(as.numeric(size[id[wide]])) %/% 1e6
  for (rows in split(seq_along(wide), batch)) {
    j <- wide[rows]
    span <- size[id[j]]
    pair_j <- rep(j, span)
    pair_i <- sequence(span, from = start[id[j]] + 1L)
    c_i <- cp[pair_i]
    c_j <- cp[pair_j]
    passed <- pmax(c_j - pmax(c_i + 1L, puny_initial_n), 0L) +
      (pos[pair_i] < pos[pair_j] & c_i < c_j)
    total <- cumsum(as.numeric(passed))[cumsum(span)]
    out[rows] <- cp[j] - puny_initial_n + total - c(0, total[-length(total)])
  }
  out
}

# Decodes ASCII labels all at once. Each pass reads the next integer of
# every label still going and inserts the code point it stands for; the
# characters themselves are only put in order at the end.
puny_decode_all <- function(labels) {
  out <- rep(NA_character_, length(labels))
  if (length(labels) == 0) {
    return(out)
  }
  # A hyphen in first place leaves no basic code points, so it is a digit
  # (and invalid) rather than a delimiter.
  cut <- regexpr("-[^-]*$", labels)
  has_basic <- cut > 1
  basic <- ifelse(has_basic, substr(labels, 1, cut - 1), "")
  tail <- ifelse(has_basic, substring(labels, cut + 1), labels)
  basic <- lapply(basic, utf8ToInt)
  tail <- lapply(tail, utf8ToInt)
  digit_count <- lengths(tail)
  digits <- puny_digit_values[unlist(tail, use.names = FALSE) + 1L]
  id <- rep(seq_along(labels), digit_count)
  ok <- tabulate(id[is.na(digits)], length(labels)) == 0

  # Every code point, basic or decoded, with the label it belongs to and
  # its current index in that label's output.
  basic_count <- lengths(basic)
  used <- sum(basic_count)
  spare <- sum(digit_count)
  ch_label <- c(rep(seq_along(labels), basic_count), integer(spare))
  ch_index <- c(sequence(basic_count) - 1, numeric(spare))
  ch_value <- c(unlist(basic, use.names = FALSE), numeric(spare))

  at <- cumsum(digit_count) - digit_count + 1
  end <- cumsum(digit_count)
  n <- rep(puny_initial_n, length(labels))
  i <- numeric(length(labels))
  bias <- rep(puny_initial_bias, length(labels))
  len <- basic_count
  live <- which(ok & at <= end)
  while (length(live)) {
    old_i <- i[live]
    value <- old_i
    w <- rep(1, length(live))
    reading <- seq_along(live)
    k <- puny_base
    while (length(reading)) {
      short <- at[live[reading]] > end[live[reading]]
      ok[live[reading[short]]] <- FALSE
      reading <- reading[!short]
      digit <- digits[at[live[reading]]]
      at[live[reading]] <- at[live[reading]] + 1
      value[reading] <- value[reading] + digit * w[reading]
      t <- puny_threshold(k, bias[live[reading]])
      ok[live[reading[value[reading] > puny_maxint]]] <- FALSE
      more <- digit >= t
      reading <- reading[more]
      w[reading] <- w[reading] * (puny_base - t[more])
      ok[live[reading[w[reading] > puny_maxint]]] <- FALSE
      k <- k + puny_base
    }
    keep <- ok[live]
    live <- live[keep]
    value <- value[keep]
    size <- len[live] + 1
    bias[live] <- puny_adapt(value - old_i[keep], size, old_i[keep] == 0)
    n[live] <- n[live] + value %/% size
    value <- value %% size
    # Surrogates and values past U+10FFFF are not characters at all.
    bad <- n[live] > 0x10FFFF | (n[live] >= 0xD800 & n[live] <= 0xDFFF)
    ok[live[bad]] <- FALSE
    live <- live[!bad]
    value <- value[!bad]

    # Make room at each insertion point, then insert.
    slot <- match(ch_label[seq_len(used)], live)
    shift <- which(!is.na(slot))
    shift <- shift[ch_index[shift] >= value[slot[shift]]]
    ch_index[shift] <- ch_index[shift] + 1
    added <- used + seq_along(live)
    ch_label[added] <- live
    ch_index[added] <- value
    ch_value[added] <- n[live]
    used <- used + length(live)

    i[live] <- value + 1
    len[live] <- len[live] + 1
    live <- live[at[live] <= end[live]]
  }

  chars <- seq_len(used)
  chars <- chars[ok[ch_label[chars]]]
  chars <- chars[order(ch_label[chars], ch_index[chars])]
  decoded <- vapply(
    split(ch_value[chars], factor(ch_label[chars], seq_along(labels))),
    intToUtf8,
    character(1),
    USE.NAMES = FALSE
  )
  out[ok] <- decoded[ok]
  out
}
