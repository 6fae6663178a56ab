# Sites and same-site checks, by tables of the shapes a host comes in.

site_cases <- cases_table("
input                           section  site
www.example.com                 all      example.com
example.com                     all      example.com
a.b.c.example.co.uk             all      example.co.uk
co.uk                           all      co.uk
uk                              all      uk
me.github.io                    all      me.github.io
a.me.github.io                  all      me.github.io
github.io                       all      github.io
me.github.io                    icann    github.io
www.example.com                 private  example.com
kobe.jp                         all      kobe.jp
x.kobe.jp                       all      x.kobe.jp
a.x.kobe.jp                     all      a.x.kobe.jp
www.city.kobe.jp                all      city.kobe.jp
localhost                       all      localhost
a.b.intranet                    all      b.intranet
http://10.0.0.1/x               all      10.0.0.1
0x7f.1                          all      127.0.0.1
http://[0:0::1]:80/             all      [::1]
WWW.Example.COM                 all      example.com
www.B\u00fccher.DE              all      b\u00fccher.de
WWW.XN--BCHER-KVA.DE            all      xn--bcher-kva.de
www.\u98df\u72ee.\u516c\u53f8.cn  all    \u98df\u72ee.\u516c\u53f8.cn
\u516c\u53f8.cn                 all      \u516c\u53f8.cn
www.example.com.                all      example.com
.example.com                    all      NA
a..example.com                  all      NA
<empty>                         all      NA
NA                              all      NA
https://user@www.example.org:8080/p?q  all  example.org
jane@mail.Example.CO.UK         all      example.co.uk
")
site_cases[] <- lapply(site_cases, function(col) stringi::stri_unescape_unicode(col))

test_that("site(): the registrable domain, else the host; NA only for no host", {
  m <- bundled_matcher()
  for (s in unique(site_cases$section)) {
    rows <- site_cases[site_cases$section == s, ]
    expect_identical(site(rows$input, section = s, matcher = m), rows$site, label = s)
    for (i in seq_len(nrow(rows))) {
      expect_identical(site(rows$input[i], section = s, matcher = m), rows$site[i],
                       label = paste(rows$input[i], s))
    }
  }
  # Where registrable_domain() has an answer, the site is that answer.
  rows <- site_cases[site_cases$section == "all", ]
  rd <- registrable_domain(rows$input, matcher = m)
  expect_identical(site(rows$input, matcher = m)[!is.na(rd)], rd[!is.na(rd)])
  expect_true(any(is.na(rd) & !is.na(rows$site)))
})

test_that("site(): names under no rule have no site with default_rule = FALSE", {
  m <- bundled_matcher()
  x <- c("www.example.com", "a.b.intranet", "localhost", "10.0.0.1", "github.io", NA)
  expect_identical(site(x, matcher = m, default_rule = FALSE),
                   c("example.com", NA, NA, "10.0.0.1", "github.io", NA))
})

same_site_cases <- cases_table("
x                           y                              same   schemeful
www.example.com             example.com                    TRUE   NA
https://a.example.com/      http://b.example.com/x         TRUE   FALSE
https://a.example.com/      HTTPS://b.EXAMPLE.com          TRUE   TRUE
https://a.example.com/      wss://b.example.com            TRUE   FALSE
https://example.com         https://example.org            FALSE  FALSE
a.example.co.uk             b.other.co.uk                  FALSE  FALSE
co.uk                       co.uk                          TRUE   NA
co.uk                       example.co.uk                  FALSE  FALSE
me.github.io                you.github.io                  FALSE  FALSE
a.me.github.io              b.me.github.io                 TRUE   NA
github.io                   github.io                      TRUE   NA
github.io                   me.github.io                   FALSE  FALSE
a.x.kobe.jp                 b.x.kobe.jp                    FALSE  FALSE
a.city.kobe.jp              b.city.kobe.jp                 TRUE   NA
http://10.0.0.1/            http://10.0.0.1:8080/x         TRUE   TRUE
http://10.0.0.1/            http://0xa.0.0.1/              TRUE   TRUE
http://10.0.0.1/            http://10.0.0.2/               FALSE  FALSE
http://[::1]/               http://[0::1]/                 TRUE   TRUE
http://[::1]/               http://[::2]/                  FALSE  FALSE
www.b\u00fccher.de          xn--bcher-kva.de               TRUE   NA
WWW.B\u00dcCHER.DE          XN--BCHER-KVA.DE               TRUE   NA
\u98df\u72ee.\u516c\u53f8.cn  www.xn--85x722f.xn--55qx5d.cn  TRUE   NA
b\u00fccher.de              bucher.de                      FALSE  FALSE
example.com.                www.example.com                TRUE   NA
.example.com                example.com                    NA     NA
a..b.com                    b.com                          NA     NA
NA                          example.com                    NA     NA
example.com                 NA                             NA     NA
<empty>                     <empty>                        NA     NA
")
same_site_cases[] <- lapply(same_site_cases, function(col) stringi::stri_unescape_unicode(col))

test_that("same_site(): sites compared across forms and case, schemes when asked", {
  m <- bundled_matcher()
  t <- same_site_cases
  expect_identical(same_site(t$x, t$y, matcher = m), as.logical(t$same))
  expect_identical(same_site(t$y, t$x, matcher = m), as.logical(t$same))
  expect_identical(same_site(t$x, t$y, matcher = m, schemeful = TRUE), as.logical(t$schemeful))
  # Each row alone, and each against a batch of its own.
  for (i in seq_len(nrow(t))) {
    expect_identical(same_site(t$x[i], t$y[i], matcher = m), as.logical(t$same[i]),
                     label = paste(t$x[i], t$y[i]))
  }
  # Sections: me.github.io is under github.io for ICANN rules only.
  expect_identical(same_site("me.github.io", "you.github.io", section = "icann", matcher = m),
                   TRUE)
})

test_that("same_site(): recycling one side, names, lengths", {
  m <- bundled_matcher()
  y <- c(a = "www.example.com", b = "example.org", c = NA)
  expect_identical(same_site("example.com", y, matcher = m), c(a = TRUE, b = FALSE, c = NA))
  expect_identical(same_site(y, "example.com", matcher = m), c(a = TRUE, b = FALSE, c = NA))
  expect_identical(same_site(c(p = "a.com", q = "b.com"), c(r = "a.com", s = "c.com"), matcher = m),
                   c(p = TRUE, q = FALSE))
  expect_identical(same_site(character(), "a.com", matcher = m), logical())
  expect_identical(same_site(factor(c("a.com", "b.a.com")), "a.com", matcher = m), c(TRUE, TRUE))
  err <- error_of(same_site(c("a.com", "b.com"), c("a.com", "b.com", "c.com")))
  expect_s3_class(err, "vorn_error_input")
  expect_match(conditionMessage(err), "`x` and `y` must be as long as each other")
  expect_s3_class(error_of(same_site("a.com", "b.com", schemeful = NA)), "vorn_error_input")
})

test_that("long and repeated batches give the answers each name gets alone", {
  m <- bundled_matcher()
  t <- same_site_cases
  set.seed(36)
  index <- sample.int(nrow(t), 6e4, replace = TRUE)
  x <- t$x[index]
  expect_true(vorn:::mostly_repeats(x))
  expect_identical(site(x, matcher = m), site(t$x, matcher = m)[index])
  expect_identical(same_site(x, t$y[index], matcher = m), as.logical(t$same)[index])
  # URLs of one host with other paths are read as one host.
  urls <- paste0("https://www.b\u00fccher.de/", seq_len(5e4))
  expect_identical(unique(site(urls, matcher = m)), "b\u00fccher.de")
  old <- options(vorn.chunk_size = 777)
  on.exit(options(old))
  expect_identical(site(x, matcher = m), site(t$x, matcher = m)[index])
  expect_identical(same_site(x, t$y[index], matcher = m), as.logical(t$same)[index])
})
