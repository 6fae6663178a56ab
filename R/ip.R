# IP hosts as the WHATWG URL Standard reads and writes them, for whole
# vectors at once: byte-level patterns check the forms, IPv4 numbers are
# read in a few passes across all addresses and IPv6 text is rewritten by a
# few substitutions, never one address at a time. Most addresses are
# already written the way the URL Standard writes them: those are their own
# text, and take no step past the first check.

# A last label (a trailing dot dropped) of ASCII digits, or "0x" and hex
# digits: the name is an IPv4 address or no host at all. The outer group
# backtracks: it must give back a label followed by the trailing dot.
number_ending_re <- paste0("\\A(?:[^.]*+\\.)*", number_label_re, "\\.?\\z")

# `x`: ASCII domains (lower-cased, after IDNA). TRUE where the URL Standard
# reads the host as an IPv4 address, NA for NA.
host_ends_in_number <- function(x) {
  out <- grepl(number_ending_re, x, perl = TRUE, useBytes = TRUE)
  out[is.na(x)] <- NA
  out
}

# One part of an IPv4 host: hex after "0x" (the digits may be absent),
# octal after a leading 0, decimal otherwise. One to four parts, and one
# trailing dot, which is dropped.
ipv4_part <- "(?:0[xX][0-9a-fA-F]*+|0[0-7]*+|[1-9][0-9]*+)"
ipv4_form <- paste0("\\A(?:", ipv4_part, "\\.){0,3}", ipv4_part, "\\.?\\z")

# A byte in plain decimal.
ipv4_byte <- "(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])"

# Four numbers of one to three digits, none with a leading zero, as the
# shape of their digits ("z" for 0, "d" for the others): a lookup in this
# set tells them for a fraction of what a pattern costs.
quad_shapes <- local({
  part <- c("z", "d", "dd", "dz", "ddd", "ddz", "dzd", "dzz")
  four <- do.call(paste, c(expand.grid(part, part, part, part, stringsAsFactors = FALSE),
                           sep = "."))
  c(four, paste0(four, "."))
})

byte_text <- as.character(0:255)

# A part of three digits above 255, in an address of `quad_shapes`.
over_255 <- "(?:\\A|\\.)(?:25[6-9]|2[6-9][0-9]|[3-9][0-9][0-9])(?:\\.|\\z)"

# `x`: hosts (any strings). The IPv4 address each stands for, in dotted
# decimal; NA where the URL Standard's IPv4 parser fails, or for NA.
# `plain`: which are four numbers of the digit shapes in `quad_shapes`,
# when the caller knows (NULL: found here).
ipv4_host <- function(x, plain = NULL) {
  out <- rep(NA_character_, length(x))
  # Four bytes in plain decimal: the address is its own text.
  # (chartr() reads characters: stray bytes are no address anyway.)
  if (is.null(plain)) {
    plain <- logical(length(x))
    ascii <- which(!has_non_ascii(x))
    plain[ascii] <- chartr("0123456789", "zddddddddd", x[ascii]) %in% quad_shapes
  }
  quad <- which(plain)
  if (length(quad)) {
    plain[quad[grepl(over_255, x[quad], perl = TRUE, useBytes = TRUE)]] <- FALSE
  }
  out[plain] <- x[plain]
  dot <- which(plain)[endsWith(x[plain], ".")]
  if (length(dot)) out[dot] <- substr(x[dot], 1L, nchar(x[dot], "bytes") - 1L)
  ok <- which(!plain)
  ok <- ok[grepl(ipv4_form, x[ok], perl = TRUE, useBytes = TRUE)]
  if (!length(ok)) return(out)
  # strsplit() drops the empty part a trailing dot leaves.
  parts <- strsplit(x[ok], ".", fixed = TRUE)
  n <- lengths(parts)
  part <- unlist(parts, use.names = FALSE)
  # strtol's base 0 reads the prefixes as the URL Standard does; "0x" and
  # numbers past 2^31 - 1, which it leaves NA, are read in full.
  value <- as.numeric(strtoi(part, 0L))
  long <- which(is.na(value))
  if (length(long)) value[long] <- ipv4_number(part[long])
  at <- sequence(n)
  last <- cumsum(n)
  # Every part but the last is one byte; the last fills the bytes left.
  weight <- 256^(4L - at)
  weight[last] <- 1
  limit <- rep(256, length(part))
  limit[last] <- 256^(5L - n)
  fits <- value < limit
  owner <- run_of(n)
  # Values that don't fit can be huge: they are kept out of the sums.
  value[!fits] <- 0
  sums <- matrix(0, 4L, length(ok))
  sums[cbind(at, owner)] <- value * weight
  good <- rep(TRUE, length(ok))
  good[owner[!fits]] <- FALSE
  a <- colSums(sums)[good]
  out[ok[good]] <- paste(byte_text[a %/% 16777216 + 1], byte_text[a %/% 65536 %% 256 + 1],
                         byte_text[a %/% 256 %% 256 + 1], byte_text[a %% 256 + 1], sep = ".")
  out
}

# Values of well-formed IPv4 parts, exact: past 12 significant digits a
# part is at least 8^12, more than any address, and becomes Inf; up to 12,
# each 6-digit half fits an integer.
ipv4_number <- function(part) {
  hex <- startsWith(part, "0x") | startsWith(part, "0X")
  oct <- !hex & startsWith(part, "0")
  digits <- part
  digits[hex] <- substring(part[hex], 3L)
  digits <- sub("\\A0++", "", digits, perl = TRUE)
  big <- nchar(digits, "bytes") > 12L
  digits[big] <- ""
  digits <- paste0(strrep("0", 12L - nchar(digits, "bytes")), digits)
  value <- numeric(length(part))
  for (base in c(8L, 10L, 16L)) {
    at <- which(if (base == 16L) hex else if (base == 8L) oct else !hex & !oct)
    if (!length(at)) next
    high <- strtoi(substr(digits[at], 1L, 6L), base)
    low <- strtoi(substr(digits[at], 7L, 12L), base)
    value[at] <- high * as.numeric(base)^6 + low
  }
  value[big] <- Inf
  value
}

# The text inside an IPv6 host's brackets, as the URL Standard's parser
# takes it: eight pieces of 1-4 hex digits, or six and a dotted IPv4 tail;
# or, with one "::", fewer (their count is checked apart). The tail is four
# decimal numbers of at most 255 with no leading zero, and comes last.
ipv6_piece <- "[0-9A-Fa-f]{1,4}+"
ipv6_tail <- paste0(ipv4_byte, "(?:\\.", ipv4_byte, "){3}")
ipv6_form <- paste0(
  "\\A(?:",
  "(?:", ipv6_piece, ":){6}(?:", ipv6_piece, ":", ipv6_piece, "|", ipv6_tail, ")",
  "|(?:", ipv6_piece, "(?::", ipv6_piece, ")*+)?::",
  "(?:(?:", ipv6_piece, ":)*(?:", ipv6_tail, "|", ipv6_piece, "))?",
  ")\\z"
)

# Addresses written as the URL Standard writes them: lower-case pieces
# with no leading zeros, no dotted tail, no two zero pieces side by side
# and none beside the "::", which stands for two pieces at least (at most
# six are written; the alternatives count those before it).
ipv6_canonical <- local({
  nonzero <- "[1-9a-f][0-9a-f]{0,3}+"
  # A piece and its colon; a zero one is not followed by another.
  unit <- paste0("(?:0:(?!0)|", nonzero, ":)")
  # A piece after a colon.
  next_piece <- paste0("(?:0(?!:0)|", nonzero, ")")
  before <- 0:6
  compressed <- paste0(
    ifelse(before > 0L, paste0(unit, "{", before - 1L, "}", nonzero), ""), "::",
    ifelse(before < 6L, paste0("(?:", nonzero, "(?::", next_piece, "){0,", 5L - before, "})?"), "")
  )
  paste0("\\A(?:", unit, "{7}(?:0|", nonzero, ")|", paste(compressed, collapse = "|"), ")\\z")
})

# The first longest run of two zero pieces or more in a full address
# (lower-case, no leading zeros): the first run not followed by a longer
# one. With the colons around it, it becomes "::".
ipv6_longest_zeros <- "(?:\\A|:)(0(?::0)++)(?!.*:\\1:0(?::|\\z))(?::|\\z)"

# `x`: the text inside an IPv6 host's brackets (any strings). The host as
# the URL Standard writes it, brackets and all; NA where its IPv6 parser
# fails, or for NA.
ipv6_host <- function(x) {
  out <- rep(NA_character_, length(x))
  canon <- grepl(ipv6_canonical, x, perl = TRUE, useBytes = TRUE)
  out[canon] <- paste0("[", x[canon], "]")
  ok <- which(!canon)
  ok <- ok[grepl(ipv6_form, x[ok], perl = TRUE, useBytes = TRUE)]
  if (!length(ok)) return(out)
  s <- x[ok]
  # chartr() is slow: only where it changes something.
  up <- which(grepl("[A-F]", s, perl = TRUE, useBytes = TRUE))
  if (length(up)) s[up] <- chartr("ABCDEF", "abcdef", s[up])
  # A dotted tail becomes the two pieces it stands for.
  v4 <- which(grepl(".", s, fixed = TRUE))
  if (length(v4)) {
    tail <- sub("\\A.*:", "", s[v4], perl = TRUE)
    n <- matrix(as.integer(unlist(strsplit(tail, ".", fixed = TRUE), use.names = FALSE)), 4L)
    s[v4] <- paste0(substr(s[v4], 1L, nchar(s[v4]) - nchar(tail)),
                    sprintf("%x:%x", n[1L, ] * 256L + n[2L, ], n[3L, ] * 256L + n[4L, ]))
  }
  # Leading zeros go. A pattern that starts with a lookbehind rather than
  # "(?:\\A|:)" scans faster (bench/README.md, method notes).
  lead <- which(grepl("(?<![0-9a-f])0[0-9a-f]", s, perl = TRUE, useBytes = TRUE))
  if (length(lead)) s[lead] <- gsub("(?<![0-9a-f])0+(?=[0-9a-f])", "", s[lead], perl = TRUE)
  # "::" becomes the zero pieces it stands for. With a zero piece put
  # beside one at either end, an address holds as many pieces as colons.
  zip <- which(grepl("::", s, fixed = TRUE))
  if (length(zip)) {
    z <- s[zip]
    first <- startsWith(z, "::")
    end <- endsWith(z, "::")
    z[first] <- paste0("0", z[first])
    z[end] <- paste0(z[end], "0")
    colons <- nchar(z) - nchar(gsub(":", "", z, fixed = TRUE))
    # "::" stands for one zero piece at least.
    fits <- colons - first - end <= 7L
    z <- z[fits]
    cut <- regexpr("::", z, fixed = TRUE)
    s[zip[fits]] <- paste0(substr(z, 1L, cut), strrep("0:", 8L - colons[fits]),
                           substr(z, cut + 2L, nchar(z)))
    if (!all(fits)) {
      s <- s[-zip[!fits]]
      ok <- ok[-zip[!fits]]
    }
  }
  out[ok] <- paste0("[", sub(ipv6_longest_zeros, "::", s, perl = TRUE), "]")
  out
}
