# The Punycode decoder. The package only ever encodes (rules and host names
# are brought to their "xn--" form); the tests decode to hold the encoder to
# a round trip and to RFC 3492's examples in both directions. It uses the
# package's own constants and helpers (puny_adapt(), map_labels(), ...).

# Digit value of each ASCII code point (index cp + 1), NA where it has none.
puny_digit_values <- local({
  values <- rep(NA_real_, 128)
  values[utf8ToInt("abcdefghijklmnopqrstuvwxyz") + 1] <- 0:25
  values[utf8ToInt("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + 1] <- 0:25
  values[utf8ToInt("0123456789") + 1] <- 26:35
  values
})

punycode_decode <- function(x) {
  x <- enc2utf8(as.character(x))
  out <- rep(NA_character_, length(x))
  # Punycode is plain ASCII; anything else cannot be decoded.
  todo <- unique(x[!is.na(x) & !has_non_ascii(x)])
  hit <- match(x, todo)
  out[!is.na(hit)] <- puny_decode_all(todo)[hit[!is.na(hit)]]
  out
}

domain_to_unicode <- function(x) {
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
