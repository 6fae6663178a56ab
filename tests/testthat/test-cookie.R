# Cookie domains: a table of the shapes, then libpsl's verdicts on pairs
# generated from the bundled list (fixtures/cookie-pairs.tsv.gz, made by
# tools/cookie-pairs.R).

cookie_cases <- cases_table("
host                            domain                   section  ok
www.example.com                 example.com              all      TRUE
www.example.com                 .example.com             all      TRUE
www.example.com                 www.example.com          all      TRUE
www.example.com                 com                      all      FALSE
www.example.com                 .com                     all      FALSE
www.example.com                 xample.com               all      FALSE
www.example.com                 other.example.com        all      FALSE
www.example.com                 a.www.example.com        all      FALSE
www.example.com                 example.com.             all      FALSE
www.example.com.                example.com              all      TRUE
https://user@www.example.com:8443/login  example.com    all      TRUE
a.b.c.example.co.uk             b.c.example.co.uk        all      TRUE
a.b.c.example.co.uk             example.co.uk            all      TRUE
a.b.c.example.co.uk             co.uk                    all      FALSE
co.uk                           co.uk                    all      TRUE
co.uk                           uk                       all      FALSE
ecommstats.s3.amazonaws.com     amazonaws.com            all      FALSE
ecommstats.s3.amazonaws.com     s3.amazonaws.com         all      FALSE
ecommstats.s3.amazonaws.com     ecommstats.s3.amazonaws.com  all  TRUE
ecommstats.s3.amazonaws.com     amazonaws.com            icann    TRUE
0914.global.ssl.fastly.net      fastly.net               all      FALSE
a.me.github.io                  me.github.io             all      TRUE
me.github.io                    github.io                all      FALSE
me.github.io                    github.io                icann    TRUE
me.github.io                    github.io                private  FALSE
github.io                       github.io                all      TRUE
github.io                       io                       all      FALSE
a.x.kobe.jp                     x.kobe.jp                all      FALSE
x.kobe.jp                       kobe.jp                  all      FALSE
www.city.kobe.jp                city.kobe.jp             all      TRUE
city.kobe.jp                    kobe.jp                  all      FALSE
a.b.intranet                    b.intranet               all      TRUE
a.b.intranet                    intranet                 all      FALSE
10.0.0.1                        10.0.0.1                 all      TRUE
http://10.0.0.1/x               10.0.0.1                 all      TRUE
10.0.0.1                        0.0.1                    all      FALSE
10.0.0.1                        1                        all      FALSE
10.0.0.1                        0xa.0.0.1                all      TRUE
http://[::1]/                   [::1]                    all      TRUE
http://[::1]/                   [0::1]                   all      TRUE
http://[::1]/                   [::2]                    all      FALSE
www.b\u00fccher.de              xn--bcher-kva.de         all      TRUE
WWW.XN--BCHER-KVA.DE            B\u00fcCHER.DE           all      TRUE
www.b\u00fccher.de              .B\u00dcCHER.de          all      TRUE
b\u00fccher.de                  de                       all      FALSE
www.\u98df\u72ee.\u516c\u53f8.cn  xn--85x722f.xn--55qx5d.cn  all  TRUE
www.\u98df\u72ee.\u516c\u53f8.cn  xn--55qx5d.cn          all      FALSE
WWW.EXAMPLE.COM                 Example.Com              all      TRUE
NA                              example.com              all      NA
www.example.com                 NA                       all      NA
a..b.com                        b.com                    all      NA
www.example.com                 <empty>                  all      NA
www.example.com                 .                        all      NA
www.example.com                 example..com             all      NA
www.example.com                 http://example.com       all      NA
www.example.com                 example.com:80           all      NA
")
cookie_cases[] <- lapply(cookie_cases, function(col) stringi::stri_unescape_unicode(col))

test_that("cookie domains: the host itself, or a parent at or below its registrable domain", {
  m <- bundled_matcher()
  t <- cookie_cases
  for (s in unique(t$section)) {
    rows <- t[t$section == s, ]
    expect_identical(is_cookie_domain_acceptable(rows$host, rows$domain, section = s, matcher = m),
                     as.logical(rows$ok), label = s)
  }
  all <- t[t$section == "all", ]
  for (i in seq_len(nrow(all))) {
    expect_identical(is_cookie_domain_acceptable(all$host[i], all$domain[i], matcher = m),
                     as.logical(all$ok[i]), label = paste(all$host[i], all$domain[i]))
  }
})

test_that("cookie domains: recycling, names, factors, unlisted names", {
  m <- bundled_matcher()
  d <- c(a = "example.com", b = "com", c = NA)
  expect_identical(is_cookie_domain_acceptable("www.example.com", d, matcher = m),
                   c(a = TRUE, b = FALSE, c = NA))
  expect_identical(is_cookie_domain_acceptable(c(x = "www.example.com", y = "example.org"),
                                               "example.com", matcher = m),
                   c(x = TRUE, y = FALSE))
  expect_identical(is_cookie_domain_acceptable(factor(c("a.example.com", "b.example.com")),
                                               factor("example.com"), matcher = m),
                   c(TRUE, TRUE))
  expect_identical(is_cookie_domain_acceptable(character(), "example.com", matcher = m),
                   logical())
  # Under no rule, a parent's place is unknown; the host itself is acceptable.
  expect_identical(is_cookie_domain_acceptable("a.b.intranet", c("b.intranet", "a.b.intranet",
                                                                 "other"),
                                               matcher = m, default_rule = FALSE),
                   c(NA, TRUE, FALSE))
  err <- error_of(is_cookie_domain_acceptable(c("a.com", "b.com"), c("a.com", "b.com", "c")))
  expect_s3_class(err, "vorn_error_input")
  expect_match(conditionMessage(err), "`host` and `domain` must be as long as each other")
})

test_that("cookie domains: long, repeated and chunked batches answer as each pair alone", {
  m <- bundled_matcher()
  all <- cookie_cases[cookie_cases$section == "all", ]
  alone <- vapply(seq_len(nrow(all)), function(i) {
    is_cookie_domain_acceptable(all$host[i], all$domain[i], matcher = m)
  }, NA)
  set.seed(35)
  # Both sides repeat: their pairs are judged once each.
  index <- sample.int(nrow(all), 6e4, replace = TRUE)
  expect_true(vorn:::mostly_repeats(all$domain[index]))
  expect_identical(is_cookie_domain_acceptable(all$host[index], all$domain[index], matcher = m),
                   alone[index])
  # One side repeating, the other of length one.
  expect_identical(is_cookie_domain_acceptable(all$host[index], all$domain[1], matcher = m),
                   is_cookie_domain_acceptable(all$host, all$domain[1], matcher = m)[index])
  old <- options(vorn.chunk_size = 3)
  on.exit(options(old))
  expect_identical(is_cookie_domain_acceptable(all$host, all$domain, matcher = m), alone)
  expect_identical(is_cookie_domain_acceptable(factor(all$host), factor(all$domain), matcher = m),
                   alone)
})

read_cookie_pairs <- function() {
  utils::read.delim(gzfile(test_path("fixtures", "cookie-pairs.tsv.gz")), comment.char = "#",
                    quote = "", encoding = "UTF-8", na.strings = character(),
                    colClasses = c("character", "character", "integer"))
}

test_that("cookie domains agree with libpsl on pairs made from the same list", {
  m <- bundled_matcher()
  p <- read_cookie_pairs()
  expect_gt(nrow(p), 15000)
  got <- is_cookie_domain_acceptable(p$host, p$domain, matcher = m)
  # Where libpsl and vorn read names apart: a host and a domain that both
  # end in a dot (vorn reads either as the name without it, and refuses a
  # Domain with one), and domains that are no host, such as a label that
  # starts with a combining mark (libpsl refuses, vorn says NA).
  both_dots <- endsWith(p$host, ".") & endsWith(p$domain, ".")
  no_host <- is.na(domain_to_ascii(sub("^[.]", "", p$domain)))
  expect_true(all(got[both_dots] %in% FALSE))
  expect_true(all(is.na(got[no_host])))
  expect_true(all(p$libpsl[no_host] == 0L))
  rest <- !both_dots & !no_host
  expect_identical(got[rest], p$libpsl[rest] == 1L)
  # The rest is the bulk of the fixture, with both verdicts well represented.
  expect_gt(sum(rest), 0.98 * nrow(p))
  expect_gt(sum(got[rest]), 4000)
  expect_gt(sum(!got[rest]), 10000)

  # The same verdicts in any IDN form and letter case on either side.
  ace_host <- domain_to_ascii(p$host[rest])
  # (A domain's trailing dot stays: it makes it another domain.)
  unicode_domain <- paste0(domain_to_unicode(sub("^[.]", "", p$domain[rest])),
                           ifelse(endsWith(p$domain[rest], "."), ".", ""))
  expect_identical(is_cookie_domain_acceptable(ace_host, unicode_domain, matcher = m),
                   got[rest])
  # (ASCII capitals only: toupper() follows the locale, and makes a Turkish
  # dotted capital I.)
  upper <- function(x) chartr(paste(letters, collapse = ""), paste(LETTERS, collapse = ""), x)
  expect_identical(is_cookie_domain_acceptable(upper(ace_host), upper(p$domain[rest]),
                                               matcher = m),
                   got[rest])
  expect_identical(is_cookie_domain_acceptable(paste0("https://", p$host[rest], "/x"),
                                               p$domain[rest], matcher = m),
                   got[rest])
  # Repeated pairs, as in logs, give each pair's verdict.
  set.seed(3)
  i <- sample(which(rest), 8e4, replace = TRUE)
  expect_identical(is_cookie_domain_acceptable(p$host[i], p$domain[i], matcher = m), got[i])
})

test_that("the fixture's verdicts are those of the libpsl installed here", {
  skip_on_cran()
  skip_if(Sys.which("psl") == "", "libpsl's psl tool is not installed")
  p <- read_cookie_pairs()
  set.seed(4)
  # (ASCII domains: an argument to a child process must be text in the
  # session's encoding, which may be ASCII alone.)
  ascii <- !grepl("[^ -~]", p$domain, perl = TRUE)
  domains <- sample(unique(p$domain[p$libpsl == 1L & ascii]), 15)
  for (d in domains) {
    rows <- p[p$domain == d, ]
    input <- tempfile()
    writeLines(enc2utf8(rows$host), input, useBytes = TRUE)
    out <- system2("psl", c("-b", "--load-psl-file", shQuote(bundled_file()),
                            "--is-cookie-domain-acceptable", shQuote(d)),
                   stdin = input, stdout = TRUE, env = "LC_ALL=C.UTF-8")
    unlink(input)
    expect_identical(as.integer(out), rows$libpsl, label = d)
  }
})
