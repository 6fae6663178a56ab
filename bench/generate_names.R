# Deterministic host names built from a public suffix list file, for
# benchmarks: a mix that reaches every kind of rule in both sections.
#   source("bench/generate_names.R")
#   x <- generate_names(1e6, "/usr/share/publicsuffix/public_suffix_list.dat")
#   write_names(x, "bench/build/names.txt")

# Rules as a data frame (rule, section), read the simple way: comments and
# blanks skipped, each rule up to its first whitespace.
read_rules <- function(list_file) {
  lines <- readLines(list_file, encoding = "UTF-8", warn = FALSE)
  section <- cumsum(grepl("===BEGIN (ICANN|PRIVATE) DOMAINS===", lines))
  section <- c("none", "icann", "private")[section + 1L]
  lines <- trimws(lines, "left")
  keep <- nzchar(lines) & !startsWith(lines, "//")
  data.frame(rule = sub("[[:space:]].*$", "", lines[keep]),
             section = section[keep])
}

# m random bytes drawn from `chars`, three per draw: sample.int is the
# slow part, so each draw picks a whole triple.
random_bytes <- function(m, chars) {
  pool <- charToRaw(paste(chars, collapse = ""))
  k <- length(pool)
  triples <- rbind(rep(pool, times = k * k),
                   rep(rep(pool, each = k), times = k),
                   rep(pool, each = k * k))
  as.vector(triples[, sample.int(k^3, m %/% 3L + 1L, replace = TRUE)])[seq_len(m)]
}

# m random labels of 3 to 12 characters.
random_labels <- function(m, chars = c(letters, 0:9)) {
  if (m == 0L) return(character())
  len <- sample.int(10L, m, replace = TRUE) + 2L
  bytes <- random_bytes(sum(len + 1L), chars)
  bytes[cumsum(len + 1L)] <- charToRaw("\n")
  strsplit(rawToChar(bytes), "\n", fixed = TRUE, useBytes = TRUE)[[1L]]
}

# Name i is depth[i] random labels, each followed by a dot, then
# suffixes[index[i]]. All names are laid out in one byte string and split
# once: a million small pastes would cost several times more.
assemble <- function(depth, index, suffixes) {
  n <- length(depth)
  if (n == 0L) return(character())
  m <- sum(depth)
  label_len <- sample.int(10L, m, replace = TRUE) + 2L
  label_end <- cumsum(label_len + 1L)
  before <- c(0L, label_end)[cumsum(depth) - depth + 1L]
  prefix_len <- c(0L, label_end)[cumsum(depth) + 1L] - before

  suffix_bytes <- charToRaw(paste(suffixes, collapse = ""))
  suffix_len <- nchar(suffixes, type = "bytes")
  suffix_from <- cumsum(c(1L, suffix_len))[seq_along(suffixes)]

  total <- prefix_len + suffix_len[index] + 1L
  start <- cumsum(c(1L, total))[seq_len(n)]
  bytes <- raw(sum(total))
  bytes[sequence(prefix_len, from = start)] <- random_bytes(sum(prefix_len), c(letters, 0:9))
  owner <- rep.int(seq_len(n), depth)
  bytes[start[owner] + label_end - before[owner] - 1L] <- charToRaw(".")
  bytes[sequence(suffix_len[index], from = start + prefix_len)] <-
    suffix_bytes[sequence(suffix_len[index], from = suffix_from[index])]
  bytes[start + total - 1L] <- charToRaw("\n")

  # Marking the one string UTF-8 makes the split mark its pieces too.
  text <- rawToChar(bytes)
  Encoding(text) <- "UTF-8"
  strsplit(text, "\n", fixed = TRUE)[[1L]]
}

generate_names <- function(n = 1e6, list_file, seed = 42,
                           mix = c(bare = 0.10, below = 0.45, wildcard = 0.10,
                                   exception = 0.05, unlisted = 0.10,
                                   unicode = 0.20),
                           upper = 0.05) {
  # Leave the caller's random stream as it was.
  if (exists(".Random.seed", globalenv())) {
    old_seed <- get(".Random.seed", globalenv())
    on.exit(assign(".Random.seed", old_seed, globalenv()), add = TRUE)
  } else {
    on.exit(rm(".Random.seed", envir = globalenv()), add = TRUE)
  }
  set.seed(seed, kind = "Mersenne-Twister", normal.kind = "Inversion",
           sample.kind = "Rejection")

  n <- as.integer(n)
  rules <- read_rules(list_file)$rule
  wild <- substring(rules[startsWith(rules, "*.")], 3L)
  except <- substring(rules[startsWith(rules, "!")], 2L)
  normal <- rules[!startsWith(rules, "*.") & !startsWith(rules, "!")]
  unicode <- normal[grepl("[^ -~]", normal, perl = TRUE)]

  kind <- sample(names(mix), n, replace = TRUE, prob = mix)
  count <- tabulate(factor(kind, names(mix)), length(mix))
  names(count) <- names(mix)

  # Top labels no rule knows; a clash with a listed one gets a suffix.
  unlisted <- random_labels(count[["unlisted"]], letters)
  tlds <- sub("^.*\\.", "", c(normal, wild, except))
  unlisted[unlisted %in% tlds] <- paste0(unlisted[unlisted %in% tlds], "zq")

  # Per category: where its suffixes sit in one shared table, and how many
  # random labels go above them.
  suffixes <- c(normal, wild, except, unicode, unlisted)
  offset <- cumsum(c(0L, lengths(list(normal, wild, except, unicode))))
  between <- function(lo, hi, m, prob = NULL) sample(lo:hi, m, TRUE, prob)
  index <- integer(n)
  depth <- integer(n)
  fill <- function(k, first, pool_size, labels) {
    i <- which(kind == k)
    index[i] <<- first + sample.int(pool_size, length(i), replace = TRUE)
    depth[i] <<- labels(length(i))
  }
  fill("bare", offset[1], length(normal), integer)
  fill("below", offset[1], length(normal), function(m) between(1L, 3L, m))
  # "*.x" gives "lbl.x" or "a.lbl.x".
  fill("wildcard", offset[2], length(wild), function(m) between(1L, 2L, m))
  # "!www.ck" gives "www.ck" or "sub.www.ck".
  fill("exception", offset[3], length(except), function(m) between(0L, 1L, m))
  fill("unicode", offset[4], length(unicode),
       function(m) between(0L, 2L, m, c(0.2, 0.4, 0.4)))
  i <- which(kind == "unlisted")
  index[i] <- offset[5] + seq_along(i)
  depth[i] <- between(1L, 2L, length(i))

  out <- assemble(depth, index, suffixes)
  up <- runif(n) < upper
  out[up] <- toupper(out[up])
  out
}

# One name a line, UTF-8 bytes as they are, "\n" endings.
write_names <- function(x, path) {
  con <- file(path, open = "wb")
  on.exit(close(con))
  writeLines(enc2utf8(x), con, sep = "\n", useBytes = TRUE)
  invisible(path)
}

# n distinct lower-case names from the list's rules (no Unicode labels of
# their own, no capitals), as peers that read names alike want them: drawn
# from a tenth more, duplicates dropped. They are not all ASCII: the names
# under the list's Unicode rules (about 3%) end in them.
plain_names <- function(n, list_file) {
  mix <- c(bare = 0.02, below = 0.60, wildcard = 0.12, exception = 0.03, unlisted = 0.23,
           unicode = 0)
  x <- unique(generate_names(1.1 * n, list_file, seed = 42, mix = mix, upper = 0))
  stopifnot(length(x) >= n)
  x[seq_len(n)]
}

# plain_names(n) written to `path`, and the first million of them to
# `path_1m`, once: benchmarks reuse the files from run to run.
plain_names_files <- function(n, list_file, path, path_1m) {
  if (file.exists(path)) return(invisible(path))
  x <- plain_names(n, list_file)
  writeLines(x, path)
  writeLines(x[1:1e6], path_1m)
  invisible(path)
}
