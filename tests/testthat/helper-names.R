# Names of every kind the answering functions meet, drawn at random from
# pieces: plain and listed names, bare suffixes, wildcard parents and
# exceptions, unlisted names, URLs around them, IDN in both forms, IP
# addresses, invalid names and encodings, NA. For tests that ask the same
# names in several ways and expect the same answers.
random_names <- function(n) {
  latin <- iconv("caf\u00e9.example.com", "UTF-8", "latin1")
  bytes <- "www.m\u00fcnchen.de"
  Encoding(bytes) <- "bytes"
  marked <- "b\xffd.example.com"
  Encoding(marked) <- "UTF-8"
  labels <- c("www", "a", "b-c", "x_y", "mail", "123", "0x1f", "WWW", "M\u00fcnchen",
              "xn--mnchen-3ya", "\u98df\u72ee", "stra\u00dfe", "\u03c3", "xn--abc", "kobe")
  suffixes <- c("com", "co.uk", "uk", "github.io", "kobe.jp", "city.kobe.jp", "a.kobe.jp",
                "ck", "www.ck", "example", "localhost", "\u516c\u53f8.cn", "xn--55qx5d.cn",
                "test", "wild.test", "keep.wild.test", "solo", "de", "m\u00fcnchen.de",
                "blogspot.com", "jp", "1", "0x7f", "")
  odd <- c(NA, "", " ", "-", ".", "a..b.com", ".com", "%zz.com", "a b.com", "a%41.com",
           "a%00b.com", "x%e2%82%ac.com", "\xff.com", marked, latin, bytes, "10.0.0.1",
           "0x7f.1", "1.2.3.4.5", "256.1.1.1", "[::1]", "http://[2001:db8::1]:80/",
           "user@Example.CO.UK", "a.b.com:99999", "\u0661.com", "1\u05d0.com")
  name <- function() {
    k <- sample(0:3, 1)
    paste(c(sample(labels, k, replace = TRUE), sample(suffixes, 1)), collapse = ".")
  }
  wrap <- function(h) {
    switch(sample(6, 1), h, paste0("https://", h, "/p?q#f"),
           paste0("http://u:p@", h, ":8080/x"), paste0(h, "."), toupper(h),
           paste0("  ", h, " "))
  }
  out <- character(n)
  for (i in seq_len(n)) {
    out[i] <- if (runif(1) < 0.2) sample(odd, 1) else wrap(name())
  }
  out
}
