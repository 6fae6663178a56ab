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

# The Unicode form of "xn--" labels; NA where one is not the punycode of a
# non-ASCII label (one that decodes to ASCII would alias a plain label).
ace_decode <- function(labels) {
  decoded <- punycode_decode(ace_body(labels))
  decoded[!has_non_ascii(decoded)] <- NA_character_
  decoded
}

# Names with each non-ASCII label in its ASCII form (UTS #46's ToASCII).
# The sentinel dot makes strsplit() keep a trailing empty label.
ascii_labels <- function(x) {
  x <- enc2utf8(as.character(x))
  rows <- which(!is.na(x) & has_non_ascii(x))
  if (!length(rows)) {
    return(x)
  }
  labels <- strsplit(paste0(x[rows], "."), ".", fixed = TRUE)
  flat <- unlist(labels, use.names = FALSE)
  distinct <- unique(flat)
  x[rows] <- ascii_join(distinct, match(flat, distinct), run_of(lengths(labels)),
                        seq_along(rows), length(rows))
  x
}

# The one writer of the ASCII form, for rule keys and hosts alike: names
# `rows` (of 1..n) from their labels, each the distinct label `d[at]` of
# name `owner` (in order), each distinct one encoded once.
ascii_join <- function(d, at, owner, rows, n) {
  keep <- member(owner, rows, n)
  used <- unique(at[keep])
  d[used] <- ace_encode(d[used])
  join_labels(d[at[keep]], owner[keep], rows)
}

# "xn--" and the punycode of each non-ASCII label; a label that is not
# valid UTF-8 cannot be encoded and stays as it is.
ace_encode <- function(labels) {
  is_non_ascii <- has_non_ascii(labels)
  encoded <- punycode_encode(labels[is_non_ascii])
  labels[is_non_ascii] <- ifelse(
    is.na(encoded), labels[is_non_ascii], paste0(ace_prefix, encoded)
  )
  labels
}

# Vectorised over its arguments so that many labels adapt in one call.
puny_adapt <- function(delta, numpoints, first) {
  delta <- delta %/% (2 + (puny_damp - 2) * first)
  puny_bias(delta + delta %/% numpoints)
}

# The bias from a damped delta.
puny_bias <- function(delta) {
  k <- 0
  repeat {
    big <- delta > ((puny_base - puny_tmin) * puny_tmax) %/% 2
    if (!any(big)) break
    delta <- delta %/% (1 + (puny_base - puny_tmin - 1) * big)
    k <- k + puny_base * big
  }
  k + ((puny_base - puny_tmin + 1) * delta) %/% (delta + puny_skew)
}

puny_threshold <- function(k, bias) {
  t <- k - bias
  t[t < puny_tmin] <- puny_tmin
  t[t > puny_tmax] <- puny_tmax
  t
}

# Digit thresholds and weights for each bias (row bias + 1; none exceeds
# the one adapted from the largest integer accepted) and digit place
# (column), for reading many integers at once. A weight past that integer
# is NaN, which fails the reading: by the 16th place all are, and a 17th
# place, whose threshold no digit reaches, ends any reading there.
puny_table <- local({
  bias <- 0:puny_bias(puny_maxint)
  thresholds <- cbind(
    outer(bias, puny_base * 1:16, function(b, k) puny_threshold(k, b)),
    puny_base
  )
  weights <- t(apply(
    puny_base - thresholds, 1, function(x) cumprod(c(1, x[-length(x)]))
  ))
  weights[weights > puny_maxint] <- NaN
  list(thresholds = thresholds, weights = weights)
})

# Code points of all labels at once, with the label each belongs to.
puny_code_points <- function(labels) {
  size <- nchar(labels, type = "chars")
  cp <- utf8ToInt(paste(labels, collapse = ""))
  list(cp = cp, owner = run_of(size), size = size)
}

# Strings from code points: the first size[1] of `cp` make the first
# string, and so on. One string is built and cut by bytes, as cutting by
# characters would walk the string from its start each time.
puny_strings <- function(cp, size) {
  if (length(size) == 0) {
    return(character())
  }
  bytes <- 1L + (cp >= 0x80) + (cp >= 0x800) + (cp >= 0x10000)
  ends <- c(0, cumsum(bytes))[cumsum(size) + 1]
  starts <- ends - diff(c(0, ends)) + 1
  joined <- intToUtf8(cp)
  Encoding(joined) <- "bytes"
  out <- substring(joined, starts, ends)
  Encoding(out) <- "UTF-8"
  out
}

# Encodes valid UTF-8 labels all at once. The encoder walks the states
# (value, insertion point) in order and writes, for each non-basic code
# point, how many states it passed since the last one. The index of each
# code point's state has a closed form, so every delta, every bias (which
# depends only on the delta before) and every digit is found without
# stepping through the labels.
puny_encode_all <- function(labels) {
  count <- length(labels)
  if (count == 0) {
    return(character())
  }
  points <- puny_code_points(labels)
  out <- puny_encode_points(points$cp, points$owner, count)
  start <- run_start(out$size)
  substring(rawToChar(as.raw(out$chars)), start, start + out$size - 1L)
}

# The encoder on code points `cp` of labels 1..count (`owner`, in order):
# the ASCII codes of all encoded labels one after the other (`chars`),
# and the size of each.
puny_encode_points <- function(cp, owner, count) {
  basic <- cp < puny_initial_n
  b <- tabulate(owner[basic], count)

  non_basic <- which(!basic)
  w_owner <- owner[non_basic]
  w_cp <- cp[non_basic]
  # Code points before each one in its label that have a smaller value:
  # all basic ones, and the non-basic ones counted by dominance.
  seen_basic <- cumsum(basic)[non_basic] - (run_start(b) - 1L)[w_owner]
  smaller <- seen_basic + puny_dominance(w_cp, w_owner, count)

  # States are taken in order of value, then position: the emission order.
  emit <- order(w_owner, w_cp, method = "radix")
  e_owner <- w_owner[emit]
  v <- w_cp[emit]
  m <- tabulate(w_owner, count)
  j <- sequence(m[m > 0])
  # For each value below v: one state per code point below it, plus one.
  # Summed, that is (v - 128) states per basic code point and an extra
  # one, and (v - c - 1) per non-basic code point c below v.
  new_value <- j == 1 | v != c(-1, v[-length(v)])
  run <- cumsum(new_value)
  below <- (j - 1)[new_value][run]
  below_sum <- run_sum_before(as.numeric(v), j == 1)[new_value][run]
  state <- (v - puny_initial_n) * (b[e_owner] + 1) + below * (v - 1) -
    below_sum + smaller[emit]
  delta <- state - c(0, state[-length(state)])
  delta[j == 1] <- state[j == 1]

  bias <- rep(puny_initial_bias, length(delta))
  later <- which(j > 1)
  bias[later] <- puny_adapt(
    delta[later - 1], b[e_owner[later]] + j[later] - 1, j[later] == 2
  )
  digits <- puny_write_digits(delta, bias)

  # Each label is its basic code points, a hyphen if there were any, then
  # the digits of its deltas in emission order.
  d_count <- tabulate(rep.int(e_owner, digits$count), count)
  hyphen <- b > 0
  size <- b + hyphen + d_count
  offset <- run_start(size) - 1L
  chars <- integer(sum(size))
  chars[offset[owner[basic]] + sequence(b)] <- cp[basic]
  chars[offset[hyphen] + b[hyphen] + 1] <- 45L
  d_lab <- run_of(d_count)
  chars[(offset + b + hyphen)[d_lab] + sequence(d_count)] <- digits$chars
  list(chars = chars, size = size)
}

# For each element, how many earlier elements of its group have a smaller
# value (`x` in group order). Ties go to the later element, so that equal
# values do not count. Divide and conquer over positions: at each level,
# elements in the right half of a block count those of the left half that
# rank before them, for all blocks of all groups with one order() call.
# Short groups, as nearly all labels are, are counted pair by pair where
# that looks at no more than `pairs` elements per element.
puny_dominance <- function(x, group, count, pairs = 8) {
  size <- tabulate(group, count)
  index <- seq_along(x)
  at <- index - run_start(size)[group]
  if (sum(as.numeric(at)) <= pairs * length(x)) {
    i <- run_of(at)
    earlier <- i - sequence(at)
    return(tabulate(i[x[earlier] < x[i]], length(x)))
  }
  out <- integer(length(x))
  ranked <- order(group, x, -index, method = "radix")
  width <- 1L
  repeat {
    ranked <- ranked[size[group[ranked]] > width]
    if (length(ranked) == 0) break
    block <- ranked - bitwAnd(at[ranked], 2L * width - 1L)
    # Stable, so each block keeps its elements by rank.
    sorted <- order(block, method = "radix")
    member <- ranked[sorted]
    block <- block[sorted]
    left <- bitwAnd(at[member], width) == 0L
    seen <- run_sum_before(left, is_run_start(block))
    out[member[!left]] <- out[member[!left]] + seen[!left]
    width <- 2L * width
  }
  out
}

# Digits of each delta under its bias, as ASCII codes, one delta after the
# other; a few passes, one per digit place.
puny_write_digits <- function(delta, bias) {
  count <- integer(length(delta))
  place <- list()
  live <- seq_along(delta)
  q <- delta
  k <- puny_base
  while (length(live)) {
    t <- puny_threshold(k, bias[live])
    more <- q >= t
    digit <- q
    digit[more] <- t[more] + (q[more] - t[more]) %% (puny_base - t[more])
    count[live] <- count[live] + 1L
    place[[length(place) + 1]] <- list(live, count[live], digit)
    q <- ((q - t) %/% (puny_base - t))[more]
    live <- live[more]
    k <- k + puny_base
  }
  offset <- run_start(count) - 1L
  chars <- integer(sum(count))
  for (p in place) {
    chars[offset[p[[1]]] + p[[2]]] <- puny_digits[p[[3]] + 1]
  }
  list(count = count, chars = chars)
}

# Decodes ASCII labels all at once: reads the integers of every label,
# turns them into code points and insertion indices, then puts each label's
# code points in order. `block`: digits per run in puny_read_labels().
puny_decode_all <- function(labels, block = 1024) {
  count <- length(labels)
  out <- rep(NA_character_, count)
  if (count == 0) {
    return(out)
  }
  points <- puny_code_points(labels)
  ch <- points$cp
  owner <- points$owner
  size <- points$size
  pos <- sequence(size)
  hyphen <- which(ch == 45L)
  last <- hyphen[!duplicated(owner[hyphen], fromLast = TRUE)]
  cut <- integer(count)
  cut[owner[last]] <- pos[last]
  # A hyphen in first place leaves no basic code points, so it is a digit
  # (and invalid) rather than a delimiter.
  cut[cut == 1L] <- 0L
  basic <- pos < cut[owner]
  is_digit <- pos > cut[owner]
  b <- pmax(cut - 1L, 0L)
  d_count <- size - cut
  d_owner <- owner[is_digit]
  value <- puny_digit_values[ch[is_digit] + 1L]
  ok <- tabulate(d_owner[is.na(value)], count) == 0

  # All digits in one stream, each label's followed by a -1: an integer
  # that runs past its label's end stops there, and fails.
  stop <- cumsum(d_count + 1L)
  stream <- rep(-1, stop[count])
  stream[(stop - d_count - 1L)[d_owner] + pos[is_digit] - cut[d_owner]] <- value
  todo <- which(ok & d_count > 0)
  read <- puny_read_labels(
    stream, stop[todo] - d_count[todo], stop[todo], b[todo], block
  )
  ok[todo[!read$ok]] <- FALSE
  lab <- todo[read$label]
  ins <- puny_insertions(read$value, lab, b)
  # An index past puny_maxint, or a code point that is no character (a
  # surrogate, or past U+10FFFF), fails its label.
  cp <- ins$cp
  ok[lab[ins$over | cp > 0x10FFFF | (cp >= 0xD800 & cp <= 0xDFFF)]] <- FALSE

  keep <- ok[lab]
  lab <- lab[keep]
  inserted <- tabulate(lab, count)
  size <- (b + inserted)[ok]
  offset <- numeric(count)
  offset[ok] <- run_start(size) - 1L
  slot <- offset[lab] +
    puny_final_slots(ins$at[keep], lab, inserted) + 1
  chars <- integer(sum(size))
  chars[slot] <- cp[keep]
  # Basic code points keep their order in the slots left over.
  free <- rep(TRUE, length(chars))
  free[slot] <- FALSE
  chars[free] <- ch[basic & ok[owner]]
  out[ok] <- puny_strings(chars, size)
  out
}

# Reads one integer at each start position `q` (vectorised) of a digit
# stream under the bias in table row `row`: where it ends and its value
# (NaN or more than puny_maxint: too large). Each pass reads one more
# digit of the integers still going.
puny_read <- function(stream, q, row) {
  thresholds <- puny_table$thresholds
  weights <- puny_table$weights
  digit <- stream[q]
  value <- digit * weights[row]
  going <- which(digit >= thresholds[row])
  cell <- row[going]
  at <- q[going]
  while (length(going)) {
    cell <- cell + nrow(thresholds)
    at <- at + 1
    digit <- stream[at]
    value[going] <- value[going] + digit * weights[cell]
    q[going] <- at
    more <- digit >= thresholds[cell]
    going <- going[more]
    cell <- cell[more]
    at <- at[more]
  }
  list(end = q, value = value)
}

# Table row of the bias that follows an integer.
puny_row <- function(value, numpoints, first) {
  puny_adapt(value, numpoints, first) + 1
}

# The integers of labels whose digits lie in `stream` from `from` up to
# `stop` (which holds -1), after `b` basic code points: `value`, with its
# `label`, in order; `ok` is FALSE for a label that fails.
#
# Each integer's bias comes from the one before (RFC 3492, 6.2), so a
# label reads in order, one integer per pass. To make fewer passes, a long
# label is read from many points at once, one run per block of digits:
# run 0 from where the label is known to stand, the others from a guessed
# state. A run soon falls into step with the run before it (both start an
# integer at the same digit under the same bias) and is right from there
# on, so runs are joined where they meet. Runs guess how many integers
# came before them, which the bias also depends on, so the biases are then
# worked out again with the true counts, and an integer read under
# another bias is read again. The label is known up to the first integer
# that reads differently, or to where a run did not meet the one before;
# from there it goes round again, with longer blocks.
puny_read_labels <- function(stream, from, stop, b, block = 1024) {
  count <- length(from)
  if (all(stop - from <= block)) return(puny_read_whole(stream, from, stop, b))
  # Where each label stands: next start, bias row, integers read so far.
  at <- from
  row <- rep(puny_initial_bias + 1, count)
  done <- numeric(count)
  ok <- rep(TRUE, count)
  block <- rep(block, count)
  found <- list(matrix(numeric(), 0, 3))
  pending <- seq_len(count)
  while (length(pending)) {
    runs <- puny_plan_runs(pending, from, at, stop, done, block)
    rec <- puny_runs(stream, runs$start, runs$limit, row[runs$lab], runs$before,
                     b[runs$lab])
    read <- puny_reread(stream, rec, runs, done, b)
    known <- puny_known(read)
    lab <- read$lab[known]
    found[[length(found) + 1]] <- cbind(lab, read$nth[known], read$value[known])

    # Where each label stands now.
    last <- known[!duplicated(lab, fromLast = TRUE)]
    lab <- lab[!duplicated(lab, fromLast = TRUE)]
    ok[lab[read$bad[last]]] <- FALSE
    last <- last[!read$bad[last]]
    lab <- lab[ok[lab]]
    at[lab] <- read$end[last] + 1
    done[lab] <- read$nth[last]
    row[lab] <- puny_row(read$value[last], b[lab] + done[lab], done[lab] == 1)
    block[lab] <- 2 * block[lab]
    pending <- lab[at[lab] < stop[lab]]
  }
  # Rounds add to labels in turn: put each label's integers together.
  found <- do.call(rbind, found)
  found <- found[ok[found[, 1]], , drop = FALSE]
  found <- found[order(found[, 1], found[, 2]), , drop = FALSE]
  list(ok = ok, label = found[, 1], value = found[, 3])
}

# Labels of one block or less, read from their start in one run each,
# with no bias to guess. As for puny_read_labels().
puny_read_whole <- function(stream, from, stop, b) {
  count <- length(from)
  rec <- puny_runs(stream, from, stop, rep(puny_initial_bias + 1, count), numeric(count), b)
  bad <- !((rec$value <= puny_maxint & stream[rec$end] >= 0) %in% TRUE)
  ok <- tabulate(rec$run[bad], count) == 0L
  read <- order(rec$run, method = "radix")
  read <- read[ok[rec$run[read]]]
  list(ok = ok, label = rec$run[read], value = rec$value[read])
}

# The runs of one round for labels `pending`: one a block from where each
# stands (`at`), run `k` of its label, each reading on for half a block
# past its own, to meet the next run. `before`: the integers guessed to
# come before each run, from the digits per integer so far (else 3).
puny_plan_runs <- function(pending, from, at, stop, done, block) {
  n_runs <- ceiling((stop[pending] - at[pending]) / block[pending])
  runs <- data.frame(lab = rep.int(pending, n_runs), k = sequence(n_runs) - 1)
  runs$start <- at[runs$lab] + runs$k * block[runs$lab]
  runs$end <- pmin(runs$start + block[runs$lab], stop[runs$lab])
  runs$limit <- pmin(runs$end + block[runs$lab] %/% 2, stop[runs$lab])
  pace <- ((at - from) / done)[runs$lab]
  pace[!is.finite(pace)] <- 3
  runs$before <- done[runs$lab] + round(runs$k * block[runs$lab] / pace)
  runs
}

# The integers the runs of a round (`rec`, from puny_runs()) make up, each
# label's in order (`lab`, its `nth` integer, `start`, `end`, `value`;
# `bad` where too large or past its label's end). The biases that later
# runs guessed are checked against the one the integer before gives with
# the true count (RFC 3492, 6.2's adapt()); where they differ it is read
# again (`again`: those that then read differently).
puny_reread <- function(stream, rec, runs, done, b) {
  use <- puny_join_runs(rec, runs)
  run <- rec$run[use]
  lab <- runs$lab[run]
  start <- rec$start[use]
  end <- rec$end[use]
  value <- rec$value[use]
  first <- !duplicated(lab)
  nth <- done[lab] + seq_along(lab) - which(first)[cumsum(first)] + 1
  bad <- !((value <= puny_maxint & stream[end] >= 0) %in% TRUE)
  check <- which(!first & runs$k[run] > 0)
  check <- check[!bad[check - 1]]
  true_row <- puny_row(value[check - 1], b[lab[check]] + nth[check] - 1,
                       nth[check] == 2)
  differ <- true_row != rec$row[use[check]]
  again <- check[differ]
  int <- puny_read(stream, start[again], true_row[differ])
  moved <- !((int$end == end[again] & int$value == value[again]) %in% TRUE)
  again <- again[moved]
  end[again] <- int$end[moved]
  value[again] <- int$value[moved]
  bad[again] <- !((value[again] <= puny_maxint &
                     stream[end[again]] >= 0) %in% TRUE)
  list(lab = lab, nth = nth, end = end, value = value, bad = bad, again = again,
       first = first)
}

# Which integers of puny_reread() are known: a label's up to its first
# integer read again or bad, that one included.
puny_known <- function(read) {
  cut <- read$bad
  cut[read$again] <- TRUE
  which(run_sum_before(cut, read$first) == 0L)
}

# Which of the integers that runs read (`rec`, from puny_runs()) make up
# each label, in order. A later run meets the one before at the first
# start in its own block that the run before (reading past its own block)
# also read, under the same bias. A label takes its runs up to the first
# that did not meet the one before, each from where it met the one before
# to where the next met it; the last one taken as far as it read.
puny_join_runs <- function(rec, runs) {
  own <- rec$start < runs$end[rec$run]
  mine <- which(own & runs$k[rec$run] > 0)
  # Starts are positions in the stream; rows are below 1024.
  key <- rec$start * 1024 + rec$row
  met <- mine[match(key[mine], key[!own], 0L) > 0]
  met <- met[order(rec$run[met], rec$start[met])]
  met <- met[!duplicated(rec$run[met])]
  join <- rep(NA_real_, nrow(runs))
  join[runs$k == 0] <- runs$start[runs$k == 0]
  join[rec$run[met]] <- rec$start[met]
  unmet <- which(is.na(join))
  first_unmet <- rep(Inf, max(runs$lab))
  first_unmet[rev(runs$lab[unmet])] <- rev(runs$k[unmet])
  taken <- runs$k < first_unmet[runs$lab]
  upto <- runs$limit
  handed <- which(c(taken[-1] & runs$k[-1] > 0, FALSE))
  upto[handed] <- join[handed + 1]
  use <- which(taken[rec$run] & rec$start >= join[rec$run] &
                 rec$start < upto[rec$run])
  use[order(rec$run[use], rec$start[use])]
}

# Reads on from each start up to its limit, all runs together, one integer
# per pass: what each run read (`run`), in the order read, with the start,
# bias row, end and value of each integer. Runs guess `before`, the number
# of integers before their start. A run stops at an integer too large or
# running past its label's end.
puny_runs <- function(stream, start, limit, row, before, b) {
  size <- sum(limit - start)
  run <- integer(size)
  from <- end <- bias_row <- value <- numeric(size)
  filled <- 0
  live <- seq_along(start)
  q <- start
  n <- before
  while (length(live)) {
    int <- puny_read(stream, q, row)
    k <- filled + seq_along(live)
    run[k] <- live
    from[k] <- q
    bias_row[k] <- row
    end[k] <- int$end
    value[k] <- int$value
    filled <- filled + length(live)
    q <- int$end + 1
    n <- n + 1
    go <- (int$value <= puny_maxint & stream[int$end] >= 0 &
             q < limit[live]) %in% TRUE
    live <- live[go]
    q <- q[go]
    n <- n[go]
    row <- puny_row(int$value[go], b[live] + n, n == 1)
  }
  k <- seq_len(filled)
  list(run = run[k], start = from[k], row = bias_row[k], end = end[k],
       value = value[k])
}

# Insertion index (`at`, from 0) and code point of each integer (`delta`,
# grouped by label `owner`, in order) of labels with `b` basic code points;
# `over` where the index before reducing it passes puny_maxint. Each index
# depends on the one before, so one pass takes the j-th integers of all
# labels together; labels with more integers go first, so that those still
# going are always the first few.
puny_insertions <- function(delta, owner, b) {
  size <- tabulate(owner, length(b))
  j <- sequence(size[size > 0])
  room <- b[owner] + j
  rank <- integer(length(b))
  rank[order(-size)] <- seq_along(b)
  steps <- split(order(j, rank[owner]), sort(j))
  at <- numeric(length(delta))
  after <- 0
  for (k in steps) {
    if (length(k) < length(after)) after <- after[seq_along(k)]
    i <- (after + delta[k]) %% room[k]
    at[k] <- i
    after <- i + 1
  }
  # Each integer moves the code point up by the whole rounds of room it
  # passed.
  after <- c(0, at[-length(at)] + 1)
  after[j == 1] <- 0
  step <- (after + delta - at) / room
  total <- cumsum(step)
  cp <- puny_initial_n + total - (total - step)[j == 1][cumsum(j == 1)]
  list(at = at, cp = cp, over = after + delta > puny_maxint)
}

# Final index (from 0) in its label of each inserted code point, given the
# index it was inserted at (`at`, in insertion order, grouped by label;
# `count` per label), without moving code points at every insertion.
# Divide and conquer over time: a block of insertions applied to some base
# string leaves each of its code points after `g` code points of that base,
# and at `rank` among the block's own. Two neighbouring blocks combine by
# merging the left block's final positions with the right block's `g`,
# which count positions in the string the left block left behind.
puny_final_slots <- function(at, owner, count) {
  index <- seq_along(at)
  t <- index - run_start(count)[owner]
  g <- as.integer(at)
  rank <- integer(length(at))
  # Kept by block, and by rank within each block.
  active <- index
  width <- 1L
  repeat {
    active <- active[count[owner[active]] > width]
    if (length(active) == 0) break
    block <- active - bitwAnd(t[active], 2L * width - 1L)
    right <- bitwAnd(t[active], width) != 0L
    # A left code point at position P goes before a right one after g
    # base code points when P < g. Ties between right ones keep their
    # order, which is their rank, as the sort is stable.
    key <- 2L * g[active] + (!right) * (2L * rank[active] + 1L)
    sorted <- order(block, key, method = "radix")
    active <- active[sorted]
    block <- block[sorted]
    right <- right[sorted]
    new <- is_run_start(block)
    merged <- seq_along(active)
    merged <- merged - merged[new][cumsum(new)]
    moved <- active[right]
    g[moved] <- g[moved] - (merged[right] - rank[moved])
    rank[active] <- merged
    width <- 2L * width
  }
  g + rank
}
