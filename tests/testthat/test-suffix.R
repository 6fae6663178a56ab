test_that("input shape: one answer per element, NA in, NA out", {
  m <- bundled_matcher()
  x <- c(a = "www.example.com", b = NA, c = "example.org")
  expect_identical(registrable_domain(x, matcher = m),
                   c(a = "example.com", b = NA, c = "example.org"))
  expect_identical(public_suffix(factor(c("a.com", "b.net", "a.com")), matcher = m),
                   c("com", "net", "com"))
  expect_identical(public_suffix(character(), matcher = m), character())
  expect_identical(is_public_suffix(character(), matcher = m), logical())
  expect_identical(nrow(host_parts(character(), matcher = m)), 0L)
  expect_identical(registrable_domain(NA_character_, matcher = m), NA_character_)
  latin <- iconv("www.m\u00fcnchen.de", "UTF-8", "latin1")
  expect_identical(registrable_domain(latin, matcher = m), "m\u00fcnchen.de")
})

test_that("bad arguments give errors that name them", {
  m <- bundled_matcher()
  expect_snapshot(error = TRUE, {
    public_suffix(1:3)
    registrable_domain(list("a.com"))
    public_suffix("a.com", section = "ICANN")
    public_suffix("a.com", section = c("icann", "private"))
    public_suffix("a.com", matcher = "default")
    host_parts("a.com", matcher = list(rules = 1))
  })
})

test_that("long batches are matched in chunks with the same answers", {
  m <- bundled_matcher()
  # A name to cut by bytes, an address and a name matched decoded
  # ("recast") fall on every side of the chunks' edges.
  x <- rep(c("www.example.co.uk", NA, "a.b.c.kobe.jp", "10.1.2.3", "\u98df\u72ee.\u516c\u53f8.cn",
             "a.xn--mnchen-3ya.m\u00fcnchen.de"), 2000)
  whole <- host_parts(x, matcher = m)
  ascii <- domain_to_ascii(x)
  old <- options(vorn.chunk_size = 777)
  on.exit(options(old))
  expect_identical(host_parts(x, matcher = m), whole)
  expect_identical(domain_to_ascii(x), ascii)
})

test_that("repeated names and factors get the answers each name gets alone", {
  m <- bundled_matcher()
  latin <- iconv("www.m\u00fcnchen.de", "UTF-8", "latin1")
  bytes <- "www.m\u00fcnchen.de"
  Encoding(bytes) <- "bytes"
  # The latin1 twin equals its UTF-8 text; the bytes twin is no text.
  cases <- c("www.example.co.uk", NA, "a.b.c.kobe.jp", "10.1.2.3", "WWW.Example.COM",
             "https://user@x.github.io:8080/p", "www.m\u00fcnchen.de", latin, bytes,
             "a..b.com", "\u98df\u72ee.\u516c\u53f8.cn", "localhost")
  set.seed(7)
  index <- sample.int(length(cases), 6e4, replace = TRUE)
  index[1:3] <- NA  # factor codes may be NA
  x <- cases[index]
  expect_true(vorn:::mostly_repeats(x))
  f <- factor(x, levels = c(unique(cases[!is.na(cases)]), "unused.example"))
  for (fun in list(public_suffix, registrable_domain, is_public_suffix)) {
    alone <- fun(cases, matcher = m)
    expect_identical(fun(x, matcher = m), alone[index])
    expect_identical(fun(matrix(x, ncol = 2), matcher = m), alone[index])
    expect_identical(fun(f, matcher = m), fun(as.character(f), matcher = m))
  }
  expect_identical(registrable_domain(c(bytes, "www.m\u00fcnchen.de"), matcher = m),
                   c(NA, "m\u00fcnchen.de"))
  parts <- host_parts(cases, matcher = m)
  expect_identical(host_parts(x, matcher = m),
                   structure(lapply(parts, `[`, index), class = "data.frame",
                             row.names = c(NA, -6e4L)))
  expect_identical(host_parts(f, matcher = m), host_parts(as.character(f), matcher = m))
})

test_that("repeats are seen however the batch draws them", {
  set.seed(9)
  hosts <- sprintf("h%d.example.com", seq_len(5e4))
  distinct <- sprintf("n%d.example.com", seq_len(4e5))
  thrice <- rep(distinct[1:1.2e5], 3)
  cases <- list(
    # (batch, at least half repeats)
    evenly = list(hosts[sample.int(5e4, 2e6, replace = TRUE)], TRUE),
    sorted = list(sort(hosts[sample.int(5e4, 4e5, replace = TRUE)]), TRUE),
    skewed = list(hosts[sample.int(5e4, 4e5, replace = TRUE, prob = 1 / seq_len(5e4))], TRUE),
    each_thrice_shuffled = list(thrice[sample.int(length(thrice))], TRUE),
    each_thrice_far_apart = list(thrice, TRUE),
    distinct = list(distinct, FALSE),
    one_in_three_repeated = list(c(distinct, distinct[1:1.3e5])[sample.int(5.3e5)], FALSE),
    # A list's bare suffixes among distinct names: a few values repeated
    # often, the rest distinct.
    few_hot = list(c(distinct, hosts[sample.int(2000, 4e4, replace = TRUE)])[sample.int(4.4e5)],
                   FALSE),
    short = list(rep("a.example.com", 100), FALSE),
    # A handful of hosts, each seen many times: the estimate's root sits
    # at its lower end, where rounding once made it fail.
    three_hosts = list(rep(hosts[1:3], 2e4), TRUE),
    eleven_hosts = list(rep(hosts[1:11], length.out = 6e4), TRUE)
  )
  for (name in names(cases)) {
    expect_identical(vorn:::mostly_repeats(cases[[name]][[1]]), cases[[name]][[2]], label = name)
  }
  expect_identical(registrable_domain(rep(c("a.example.com", "b.example.org"), 3e4),
                                      matcher = bundled_matcher()),
                   rep(c("example.com", "example.org"), 3e4))
})

test_that("distinct URLs of repeated hosts get the answers each host gets alone", {
  m <- bundled_matcher()
  hosts <- c("www.example.co.uk", "a.b.c.kobe.jp", "WWW.M\u00fcnchen.DE", "x.y.\u516c\u53f8.cn",
             "me.github.io", "10.1.2.3", "a..b.com", "\u00e9.\u00f8.co.uk")
  set.seed(8)
  index <- sample.int(length(hosts), 5e4, replace = TRUE)
  # Every URL differs, so only their hosts repeat.
  urls <- paste0("https://", hosts[index], ":443/p", seq_along(index), "?q=\u00fc")
  expect_false(vorn:::mostly_repeats(urls))
  for (fun in list(public_suffix, registrable_domain, is_public_suffix)) {
    expect_identical(fun(urls, matcher = m), fun(hosts, matcher = m)[index])
  }
  parts <- host_parts(hosts, matcher = m)
  expect_identical(host_parts(urls, matcher = m),
                   structure(lapply(parts, `[`, index), class = "data.frame",
                             row.names = c(NA, -5e4L)))
})

test_that("parts are cut by characters wherever the non-ASCII ones sit", {
  m <- bundled_matcher()
  # Non-ASCII left of, inside and right of each cut, and a mapped
  # character that changes its byte length (U+0130 becomes "i" and a
  # combining dot, as browsers map it; U+1E9E becomes the two-byte "\u00df").
  x <- c("\u00f8.b.\u516c\u53f8.cn", "a.\u00f8.com", "\u00e9.\u00f8.co.uk",
         "www.m\u00fcnchen.de", "a.b.\u0130.com", "x.y.z\u00e9.com.cn", "\u1e9e.\u1e9e.com")
  got <- host_parts(x, matcher = m)
  expect_identical(got$subdomain, c("\u00f8", "a", "\u00e9", "www", "a.b", "x.y", "\u00df"))
  expect_identical(got$registrable_domain,
                   c("b.\u516c\u53f8.cn", "\u00f8.com", "\u00f8.co.uk",
                     "m\u00fcnchen.de", "i\u0307.com", "z\u00e9.com.cn", "\u00df.com"))
  expect_identical(got$public_suffix,
                   c("\u516c\u53f8.cn", "com", "co.uk", "de", "com", "com.cn", "com"))
  expect_identical(Encoding(got$subdomain[c(1, 3)]), c("UTF-8", "UTF-8"))
  expect_identical(public_suffix(x, matcher = m), got$public_suffix)
})

test_that("a name with a code point that is no character is NA, not an error for the batch", {
  m <- bundled_matcher()
  # U+FFFF is no character.
  expect_identical(registrable_domain(c("A\uffff.example.COM", "WWW.Example.com"), matcher = m),
                   c(NA, "example.com"))
})

# What users of other suffix tools expect, each with the convention it
# follows (tldextract: Python; tldts: JavaScript; node: WHATWG URL hosts).

test_that("a column with no value, typed logical, gives NAs; names are kept", {
  m <- bundled_matcher()
  # read.csv() of an empty column; base R: toupper(NA) is NA.
  expect_identical(registrable_domain(c(NA, NA), matcher = m), c(NA_character_, NA_character_))
  expect_identical(is_public_suffix(NA, matcher = m), NA)
  expect_identical(host_parts(rep(NA, 3), matcher = m)$is_ip, rep(NA, 3))
  expect_error(public_suffix(TRUE, matcher = m), "`x` must be a character vector",
               class = "vorn_error_input")
  # Named input: answers named alike, as toupper() keeps them.
  x <- c(home = "www.example.com", shop = "shop.bbc.co.uk", none = NA)
  expect_identical(names(public_suffix(x, matcher = m)), names(x))
  expect_identical(is_public_suffix(c(a = "com", b = "a.com"), matcher = m), c(a = TRUE, b = FALSE))
  expect_identical(names(domain_to_ascii(x)), names(x))
  expect_identical(public_suffix(factor(c(a = "x.com")), matcher = m), c(a = "com"))
})

test_that("host_parts() gives the parts peers give, IPs included", {
  # Rules at play: co.uk, com (ICANN); github.io (PRIVATE). Hosts as node's
  # URL parser writes them; subdomain "" when nothing is left of the
  # registrable domain (tldextract, tldts), NA when there is none.
  want <- cases_table("
input                         host             subdomain  domain_without_suffix  registrable_domain  public_suffix  is_ip
news.bbc.co.uk                news.bbc.co.uk   news       bbc                    bbc.co.uk           co.uk          FALSE
bbc.co.uk                     bbc.co.uk        <empty>    bbc                    bbc.co.uk           co.uk          FALSE
co.uk                         co.uk            NA         NA                     NA                  co.uk          FALSE
x.y.a.b.github.io             x.y.a.b.github.io x.y.a     b                      b.github.io         github.io      FALSE
<sp><sp>https://www.bing.com/<sp> www.bing.com www        bing                   bing.com            com            FALSE
<tab>http://news.bbc.co.uk/x  news.bbc.co.uk   news       bbc                    bbc.co.uk           co.uk          FALSE
ex<tab>ample.com              example.com      <empty>    example                example.com         com            FALSE
http://10.0.0.1/x             10.0.0.1         NA         NA                     NA                  NA             TRUE
http://0x7f.1/                127.0.0.1        NA         NA                     NA                  NA             TRUE
3232235777                    192.168.1.1      NA         NA                     NA                  NA             TRUE
http://[::1]/                 [::1]            NA         NA                     NA                  NA             TRUE
[2001:DB8:0:0:1:0:0:1]:8080   [2001:db8::1:0:0:1] NA      NA                     NA                  NA             TRUE
http://[::ffff:1.2.3.4]/      [::ffff:102:304] NA         NA                     NA                  NA             TRUE
a..b.com                      NA               NA         NA                     NA                  NA             NA
<empty>                       NA               NA         NA                     NA                  NA             NA
")
  want$input <- gsub("<sp>", " ", want$input, fixed = TRUE)
  want$is_ip <- as.logical(want$is_ip)
  expect_warning(got <- host_parts(want$input, matcher = bundled_matcher()),
                 "^1 name held a tab", class = "vorn_warning_input")
  for (col in setdiff(names(want), "input")) {
    expect_identical(got[[col]], want[[col]], label = col)
  }
})

test_that("default_rule = FALSE: names under no listed rule get no answer", {
  m <- bundled_matcher()
  # libpsl's NO_STAR_RULE, tldextract's and publicsuffixlist's unknown
  # suffixes refused: typos, intranet names, a log's "-".
  x <- c("www.example.com", "intranet", "a.b.intranet", "-", "www.exmaple.cmo", "com", "10.0.0.1")
  expect_identical(registrable_domain(x, matcher = m, default_rule = FALSE),
                   c("example.com", NA, NA, NA, NA, NA, NA))
  expect_identical(public_suffix(x, matcher = m, default_rule = FALSE),
                   c("com", NA, NA, NA, NA, "com", NA))
  # An IP address is no suffix, listed or not.
  expect_identical(is_public_suffix(x, matcher = m, default_rule = FALSE),
                   c(FALSE, NA, NA, NA, NA, TRUE, FALSE))
  parts <- host_parts(x, matcher = m, default_rule = FALSE)
  # The host stays: the name is valid, only its suffix is unknown.
  expect_identical(parts$host, c("www.example.com", "intranet", "a.b.intranet", "-",
                                 "www.exmaple.cmo", "com", "10.0.0.1"))
  expect_identical(parts$subdomain, c("www", NA, NA, NA, NA, NA, NA))
  expect_identical(parts$is_ip, c(FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, TRUE))
  # With the default rule (the list's algorithm, and the default), they answer.
  expect_identical(public_suffix(x, matcher = m), c("com", "intranet", "intranet", "-", "cmo", "com", NA))
  # Under one section, a rule of the other section is no rule.
  expect_identical(public_suffix(c("www.example.com", "me.github.io"), "private", matcher = m,
                                 default_rule = FALSE), c(NA, "github.io"))
  expect_error(public_suffix("a.com", default_rule = NA), "`default_rule` must be TRUE or FALSE",
               class = "vorn_error_input")
})

test_that("default_rule = FALSE gives one answer for either form of a name", {
  m <- bundled_matcher()
  # Each name in Unicode and in ASCII form: unlisted top labels, a listed
  # one, a private rule and a name that is itself a suffix.
  both <- cases_table("
unicode                  ascii                        registrable
www.m\u00fcnchen.intranet  www.xn--mnchen-3ya.intranet  NA
m\u00fcnchen.b\u00fccher    xn--mnchen-3ya.xn--bcher-kva NA
www.m\u00fcnchen.de        www.xn--mnchen-3ya.de        m\u00fcnchen.de
\u00fc.b\u00fccher.github.io xn--tda.xn--bcher-kva.github.io b\u00fccher.github.io
\u516c\u53f8.cn            xn--55qx5d.cn                NA
")
  both[] <- lapply(both, stringi::stri_unescape_unicode)
  for (form in c("unicode", "ascii")) {
    x <- both[[form]]
    rd <- registrable_domain(x, matcher = m, default_rule = FALSE)
    expect_identical(domain_to_unicode(rd), both$registrable, label = form)
    parts <- host_parts(x, matcher = m, default_rule = FALSE)
    expect_identical(parts$registrable_domain, rd, label = form)
    known <- !is.na(public_suffix(x, matcher = m, default_rule = FALSE))
    expect_identical(known, c(FALSE, FALSE, TRUE, TRUE, TRUE), label = form)
    expect_identical(is.na(is_public_suffix(x, matcher = m, default_rule = FALSE)), !known,
                     label = form)
    expect_identical(is.na(parts$section), !known, label = form)
  }
})
