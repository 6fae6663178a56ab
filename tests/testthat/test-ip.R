# IP hosts against the URL Standard. The tables hold what npm's whatwg-url
# 17.0.0 gives as the hostname of "http://" + input + "/" (NA: the URL is
# rejected; for IPv6, input goes between the brackets); they were made by
# running it. The random checks hold independent, direct models (one
# address at a time) of the URL Standard's steps.

ipv4_cases <- cases_table("
input                                                host
10.7.0.1                                             10.7.0.1
127.0.0.1                                            127.0.0.1
255.255.255.255                                      255.255.255.255
0.0.0.0                                              0.0.0.0
1.2.3.4.                                             1.2.3.4
127.1                                                127.0.0.1
3232235777                                           192.168.1.1
0                                                    0.0.0.0
0x0a.12345                                           10.0.48.57
0x7f.0.0.1                                           127.0.0.1
0X7F.0X0.0X0.0X1                                     127.0.0.1
0xc0.0xa8.0x1.0x1                                    192.168.1.1
0x7f000001                                           127.0.0.1
0177.0.0.1                                           127.0.0.1
017700000001                                         127.0.0.1
0177.1                                               127.0.0.1
00.00                                                0.0.0.0
0x                                                   0.0.0.0
0x.0x.0x.0x                                          0.0.0.0
1.2.3.0x                                             1.2.3.0
0000000000000000000000000000000000000000177.0.0.1    127.0.0.1
0x000000000000000000000000000000000000000000007f.1   127.0.0.1
000000000000000000000000000000000000000000000000001  0.0.0.1
4294967295                                           255.255.255.255
4294967296                                           NA
0xffffffff                                           255.255.255.255
0x100000000                                          NA
037777777777                                         255.255.255.255
040000000000                                         NA
1234567890123456789012345678901234567890             NA
256.0.0.0                                            NA
1.256.0.1                                            NA
1.2.3.256                                            NA
1.2.3.255                                            1.2.3.255
1.2.65535                                            1.2.255.255
1.2.65536                                            NA
1.16777215                                           1.255.255.255
1.16777216                                           NA
0x100.0.0.1                                          NA
1..2                                                 NA
.1.2                                                 NA
1.2.3.4.5                                            NA
09                                                   NA
1.09                                                 NA
08.1                                                 NA
0x1g.1                                               NA
a.1                                                  NA
a.0x1f                                               NA
example.1.                                           NA
1.2.3.4..                                            1.2.3.4..
example.com                                          example.com
0x1g                                                 0x1g
08.a                                                 08.a
1.2.3.a                                              1.2.3.a
1.2.3.4.a                                            1.2.3.4.a
")
# whatwg-url gives a domain back as it is; every other answer (an address
# or a rejection) comes from a host that ends in a number.
ipv4_cases$number <- is.na(ipv4_cases$host) |
  grepl("^[0-9]+[.][0-9]+[.][0-9]+[.][0-9]+$", ipv4_cases$host)

ipv6_cases <- cases_table("
input                                    host
::                                       [::]
:                                        NA
:::                                      NA
::1                                      [::1]
1::                                      [1::]
1::2                                     [1::2]
1::2::3                                  NA
1:2:3:4:5:6:7:8                          [1:2:3:4:5:6:7:8]
1:2:3:4:5:6:7:8:9                        NA
1:2:3:4:5:6:7::                          [1:2:3:4:5:6:7:0]
::1:2:3:4:5:6:7                          [0:1:2:3:4:5:6:7]
1:2:3:4::5:6:7:8                         NA
::1:2:3:4:5:6:7:8                        NA
1:2:3:4:5:6:7:8::                        NA
1:2:3:4:5:6:7                            NA
<empty>                                  NA
1:                                       NA
:1                                       NA
1::2:                                    NA
12345::                                  NA
::g                                      NA
2001:db8::1:2                            [2001:db8::1:2]
2001:DB8::1:2                            [2001:db8::1:2]
2001:0db8:0000:0000:0000:0000:0001:0002  [2001:db8::1:2]
0:0:0:0:0:0:0:0                          [::]
0:0:0:0:0:0:0:1                          [::1]
1:0:0:0:0:0:0:0                          [1::]
1:0:0:2:0:0:0:3                          [1:0:0:2::3]
1:0:0:2:0:0:3:4                          [1::2:0:0:3:4]
1:0:2:0:3:0:4:0                          [1:0:2:0:3:0:4:0]
0::0                                     [::]
1:2:0:0::3                               [1:2::3]
1:2:3:4:5:6::7                           [1:2:3:4:5:6:0:7]
1::2:0:0:0:0                             [1:0:0:2::]
0:0:0:1::2                               [::1:0:0:0:2]
::ffff:1.2.3.4                           [::ffff:102:304]
::FFFF:192.168.0.1                       [::ffff:c0a8:1]
::1.2.3.4                                [::102:304]
1:2:3:4:5:6:1.2.3.4                      [1:2:3:4:5:6:102:304]
1:2:3:4:5:6:7:1.2.3.4                    NA
1:2:3:4:5::1.2.3.4                       [1:2:3:4:5:0:102:304]
1:2:3:4:5:6::1.2.3.4                     NA
::ffff:0.0.0.0                           [::ffff:0:0]
::255.255.255.255                        [::ffff:ffff]
::1.2.3                                  NA
::1.2.3.4.5                              NA
::1.2.3.04                               NA
::01.2.3.4                               NA
::1.2.3.256                              NA
::1.2.3.4:1                              NA
::1a.2.3.4                               NA
1.2.3.4                                  NA
::.1.2.3                                 NA
::ffff:1.2.3.4::                         NA
fe80::1%eth0                             NA
")

test_that("hosts ending in a number are IPv4 addresses or nothing, as whatwg-url reads them", {
  number <- ipv4_cases$number
  expect_identical(host_ends_in_number(ipv4_cases$input), number)
  expect_identical(ipv4_host(ipv4_cases$input[number]), ipv4_cases$host[number])
})

test_that("IPv6 hosts are read and written as whatwg-url does", {
  expect_identical(ipv6_host(ipv6_cases$input), ipv6_cases$host)
})

test_that("NA, empty vectors and stray bytes", {
  expect_identical(host_ends_in_number(c(NA, "1", "a")), c(NA, TRUE, FALSE))
  expect_identical(ipv4_host(c(NA, "1", "a")), c(NA, "0.0.0.1", NA))
  expect_identical(ipv6_host(c(NA, "::", "a")), c(NA, "[::]", NA))
  expect_identical(host_ends_in_number(character()), logical())
  expect_identical(ipv4_host(character()), character())
  expect_identical(ipv6_host(character()), character())
  odd <- c("\xff1.2", "1.2\xff", "\u00e9.1", "::\xff", "1.2.3.4\n", "::1\n", "1 .2")
  expect_identical(ipv4_host(odd), rep(NA_character_, length(odd)))
  expect_identical(ipv6_host(odd), rep(NA_character_, length(odd)))
  expect_identical(host_ends_in_number(odd), c(TRUE, FALSE, TRUE, FALSE, FALSE, FALSE, TRUE))
})

# Direct models of the URL Standard's steps, one string at a time.

# Splits on every dot, keeping empty parts (strsplit() drops a last one).
split_dots <- function(s) {
  parts <- character()
  part <- ""
  for (ch in strsplit(s, "")[[1]]) {
    if (ch == ".") {
      parts <- c(parts, part)
      part <- ""
    } else {
      part <- paste0(part, ch)
    }
  }
  c(parts, part)
}

hex_digits <- c(0:9, letters[1:6], LETTERS[1:6])
hex_values <- c(0:15, 10:15)

# An IPv4 number's value, NA for failure; values past 2^40 (more than any
# address) stay at 2^40.
model_number <- function(s) {
  if (s == "") return(NA)
  radix <- 10
  if (startsWith(s, "0x") || startsWith(s, "0X")) {
    radix <- 16
    s <- substring(s, 3)
  } else if (nchar(s) >= 2 && startsWith(s, "0")) {
    radix <- 8
    s <- substring(s, 2)
  }
  if (s == "") return(0)
  digits <- hex_values[match(strsplit(s, "")[[1]], hex_digits)]
  if (anyNA(digits) || any(digits >= radix)) return(NA)
  value <- 0
  for (d in digits) value <- min(value * radix + d, 2^40)
  value
}

model_ends_in_number <- function(s) {
  parts <- split_dots(s)
  if (parts[length(parts)] == "") {
    if (length(parts) == 1) return(FALSE)
    parts <- parts[-length(parts)]
  }
  last <- parts[length(parts)]
  if (last != "" && all(strsplit(last, "")[[1]] %in% as.character(0:9))) return(TRUE)
  !is.na(model_number(last))
}

model_ipv4 <- function(s) {
  parts <- split_dots(s)
  if (parts[length(parts)] == "" && length(parts) > 1) parts <- parts[-length(parts)]
  if (length(parts) > 4) return(NA_character_)
  numbers <- vapply(parts, model_number, 0, USE.NAMES = FALSE)
  if (anyNA(numbers)) return(NA_character_)
  n <- length(numbers)
  if (any(numbers[-n] > 255) || numbers[n] >= 256^(5 - n)) return(NA_character_)
  address <- numbers[n]
  for (i in seq_len(n - 1)) address <- address + numbers[i] * 256^(4 - i)
  paste(address %/% 256^(3:0) %% 256, collapse = ".")
}

# Eight pieces, or NULL for failure. Indices as the URL Standard counts
# them, from 0.
model_ipv6_parse <- function(s) {
  chars <- strsplit(s, "")[[1]]
  at <- function(i) if (i < length(chars)) chars[i + 1] else ""
  address <- numeric(8)
  piece <- 0
  compress <- NA
  p <- 0
  if (at(p) == ":") {
    if (at(p + 1) != ":") return(NULL)
    p <- p + 2
    piece <- piece + 1
    compress <- piece
  }
  while (at(p) != "") {
    if (piece == 8) return(NULL)
    if (at(p) == ":") {
      if (!is.na(compress)) return(NULL)
      p <- p + 1
      piece <- piece + 1
      compress <- piece
      next
    }
    value <- 0
    length <- 0
    while (length < 4 && at(p) %in% hex_digits) {
      value <- value * 16 + hex_values[match(at(p), hex_digits)]
      p <- p + 1
      length <- length + 1
    }
    if (at(p) == ".") {
      if (length == 0) return(NULL)
      p <- p - length
      if (piece > 6) return(NULL)
      seen <- 0
      while (at(p) != "") {
        number <- NA
        if (seen > 0) {
          if (at(p) == "." && seen < 4) p <- p + 1 else return(NULL)
        }
        if (!at(p) %in% as.character(0:9)) return(NULL)
        while (at(p) %in% as.character(0:9)) {
          d <- match(at(p), as.character(0:9)) - 1
          if (is.na(number)) {
            number <- d
          } else if (number == 0) {
            return(NULL)
          } else {
            number <- number * 10 + d
          }
          if (number > 255) return(NULL)
          p <- p + 1
        }
        address[piece + 1] <- address[piece + 1] * 256 + number
        seen <- seen + 1
        if (seen == 2 || seen == 4) piece <- piece + 1
      }
      if (seen != 4) return(NULL)
      break
    } else if (at(p) == ":") {
      p <- p + 1
      if (at(p) == "") return(NULL)
    } else if (at(p) != "") {
      return(NULL)
    }
    address[piece + 1] <- value
    piece <- piece + 1
  }
  if (!is.na(compress)) {
    swaps <- piece - compress
    piece <- 7
    while (piece != 0 && swaps > 0) {
      other <- compress + swaps - 1
      kept <- address[piece + 1]
      address[piece + 1] <- address[other + 1]
      address[other + 1] <- kept
      piece <- piece - 1
      swaps <- swaps - 1
    }
  } else if (piece != 8) {
    return(NULL)
  }
  address
}

model_ipv6_text <- function(address) {
  # The first longest run of zero pieces, if two long at least.
  start <- NA
  best <- 1
  i <- 1
  while (i <= 8) {
    j <- i
    while (j <= 8 && address[j] == 0) j <- j + 1
    if (j - i > best) {
      best <- j - i
      start <- i
    }
    i <- max(j, i + 1)
  }
  out <- ""
  skip_zeros <- FALSE
  for (i in 1:8) {
    if (skip_zeros && address[i] == 0) next
    skip_zeros <- FALSE
    if (!is.na(start) && start == i) {
      out <- paste0(out, if (i == 1) "::" else ":")
      skip_zeros <- TRUE
      next
    }
    out <- paste0(out, sprintf("%x", as.integer(address[i])), if (i != 8) ":")
  }
  paste0("[", out, "]")
}

model_ipv6 <- function(s) {
  address <- model_ipv6_parse(s)
  if (is.null(address)) NA_character_ else model_ipv6_text(address)
}

test_that("the models agree with whatwg-url on the tables' cases", {
  # So that they can judge random strings.
  number <- ipv4_cases$number
  expect_identical(vapply(ipv4_cases$input, model_ends_in_number, NA, USE.NAMES = FALSE), number)
  expect_identical(vapply(ipv4_cases$input[number], model_ipv4, "", USE.NAMES = FALSE),
                   ipv4_cases$host[number])
  expect_identical(vapply(ipv6_cases$input, model_ipv6, "", USE.NAMES = FALSE), ipv6_cases$host)
})

random_strings <- function(n, tokens, most) {
  vapply(seq_len(n), function(i) {
    paste(sample(tokens, sample(0:most, 1), replace = TRUE), collapse = "")
  }, "")
}

test_that("random strings: the IPv4 checks agree with the model", {
  set.seed(4)
  x <- random_strings(3000, c("0", "1", "7", "8", "9", "a", "f", "g", "x", "X", "00",
                               "0x", "255", "256", "4294967296", ".", ".", ".", "-", " "), 8)
  expect_identical(host_ends_in_number(x), vapply(x, model_ends_in_number, NA, USE.NAMES = FALSE))
  expect_identical(ipv4_host(x), vapply(x, model_ipv4, "", USE.NAMES = FALSE))
})

test_that("random strings: the IPv6 reading agrees with the model", {
  set.seed(6)
  x <- random_strings(3000, c("0", "1", "a", "F", "ffff", "0000", "12345", "g", ":", ":", ":",
                               "::", ".", "1.2.3.4", "255", "256", "01"), 12)
  expect_identical(ipv6_host(x), vapply(x, model_ipv6, "", USE.NAMES = FALSE))
})

test_that("answers that skip reading addresses agree with host_parts()", {
  set.seed(12)
  v4 <- random_strings(1500, c("0", "1", "7", "9", "a", "x", "0x", "255", "256", ".", ".", ".",
                               "com", "\uff11", "\u3002"), 7)
  v6 <- paste0("http://[", random_strings(1500, c("0", "1", "a", "F", ":", ":", "::", ".",
                                                   "1.2.3.4", "256"), 10), "]/")
  x <- c(v4, v6, "10.0.0.1", "example.com", "com", NA)
  m <- bundled_matcher()
  parts <- host_parts(x, matcher = m)
  expect_identical(public_suffix(x, matcher = m), parts$public_suffix)
  expect_identical(registrable_domain(x, matcher = m), parts$registrable_domain)
  # An IP address is a host, and no public suffix.
  expect_identical(is_public_suffix(x, matcher = m),
                   ifelse(parts$is_ip %in% TRUE, FALSE,
                          ifelse(is.na(parts$public_suffix), NA, parts$host == parts$public_suffix)))
  # The table holds addresses of both kinds, valid and not, and names.
  expect_true(all(c(TRUE, FALSE) %in% parts$is_ip[seq_along(v4)]))
  expect_true(all(c(TRUE, NA) %in% parts$is_ip[length(v4) + seq_along(v6)]))
})

# `value` in base `base`, lower-case.
digits_in <- function(value, base) {
  if (value == 0) return("0")
  out <- character()
  while (value > 0) {
    out <- c(c(0:9, letters[1:6])[value %% base + 1], out)
    value <- value %/% base
  }
  paste(out, collapse = "")
}

upper_hex <- function(s) chartr("abcdef", "ABCDEF", s)

# An IPv4 part in decimal, octal or hex, with leading zeros as those allow.
write_part <- function(value) {
  zeros <- strrep("0", sample(0:25, 1))
  switch(sample(3, 1),
    digits_in(value, 10),
    paste0("0", zeros, digits_in(value, 8)),
    {
      hex <- if (value == 0 && runif(1) < 0.5) "" else digits_in(value, 16)
      if (runif(1) < 0.5) hex <- upper_hex(hex)
      paste0(sample(c("0x", "0X"), 1), zeros, hex)
    }
  )
}

test_that("random IPv4 addresses, written in random forms", {
  set.seed(32)
  n <- 3000
  cases <- lapply(seq_len(n), function(i) {
    address <- floor(runif(1) * 2^32)
    size <- sample(4, 1)
    numbers <- c(address %/% 256^(3:1) %% 256, 0)[seq_len(size - 1)]
    numbers <- c(numbers, address %% 256^(5 - size))
    expected <- paste(address %/% 256^(3:0) %% 256, collapse = ".")
    # Some made wrong: a byte too big, a last part too big, a fifth part,
    # or a digit its base lacks.
    fault <- if (runif(1) < 0.25) sample(4, 1) else 0
    if (fault == 1 && size > 1) {
      i <- sample(size - 1, 1)
      numbers[i] <- numbers[i] + 256 * sample(c(1, 2, 1000), 1)
    } else if (fault == 2) {
      numbers[size] <- numbers[size] + 256^(5 - size) * sample(c(1, 2, 1000), 1)
    } else if (fault == 3 && size == 4) {
      numbers <- c(numbers, sample(0:255, 1))
    }
    parts <- vapply(numbers, write_part, "")
    if (fault == 4) {
      i <- sample(length(parts), 1)
      parts[i] <- sample(c("08", "0x1g", "1a", "019"), 1)
    }
    text <- paste(parts, collapse = ".")
    if (runif(1) < 0.2) text <- paste0(text, ".")
    wrong <- fault == 4 || (fault == 1 && size > 1) || fault == 2 || (fault == 3 && size == 4)
    c(text, if (wrong) NA else expected)
  })
  cases <- do.call(rbind, cases)
  expect_identical(ipv4_host(cases[, 1]), cases[, 2])
  expect_true(all(host_ends_in_number(cases[!is.na(cases[, 2]), 1])))
})

# An address's pieces written with random leading zeros and case (or,
# half the time, neither), one random run of zero pieces (maybe none) as
# "::" and maybe the last two as a dotted IPv4 address.
write_ipv6 <- function(address) {
  tidy <- runif(1) < 0.5
  pieces <- vapply(address, function(value) {
    hex <- sprintf("%x", as.integer(value))
    if (tidy) return(hex)
    hex <- paste0(strrep("0", sample(0:(4 - nchar(hex)), 1)), hex)
    if (runif(1) < 0.3) upper_hex(hex) else hex
  }, "")
  zeros <- which(address == 0)
  from <- to <- 0
  if (length(zeros) && runif(1) < 0.7) {
    from <- to <- zeros[sample.int(length(zeros), 1)]
    while (to < 8 && address[to + 1] == 0 && runif(1) < 0.8) to <- to + 1
  }
  if (runif(1) < 0.25 && to < 7) {
    bytes <- c(address[7] %/% 256, address[7] %% 256, address[8] %/% 256, address[8] %% 256)
    pieces <- c(pieces[1:6], paste(bytes, collapse = "."))
  }
  if (from == 0) return(paste(pieces, collapse = ":"))
  paste0(paste(pieces[seq_len(from - 1)], collapse = ":"), "::",
         paste(pieces[-seq_len(to)], collapse = ":"))
}

test_that("random IPv6 addresses, written in random forms", {
  set.seed(128)
  n <- 3000
  addresses <- lapply(seq_len(n), function(i) {
    value <- sample(0:65535, 8, TRUE)
    small <- runif(8) < 0.2
    value[small] <- sample(0:15, sum(small), TRUE)
    value[runif(8) < 0.45] <- 0
    value
  })
  text <- vapply(addresses, write_ipv6, "")
  expected <- vapply(addresses, model_ipv6_text, "")
  expect_identical(ipv6_host(text), expected)
  # Hosts as written are read back as themselves.
  inside <- substr(expected, 2, nchar(expected) - 1)
  expect_identical(ipv6_host(inside), expected)
  # A piece more fits only where "::" stands for two pieces or more.
  more <- paste0(text, ":1")
  expect_identical(ipv6_host(more), vapply(more, model_ipv6, "", USE.NAMES = FALSE))
})
