# The behaviours of the list's own test cases, with the bundled list.
test_that("registrable domains follow the list's algorithm", {
  cases <- cases_table("
input                    expected
NA                       NA
COM                      NA
example.COM              example.com
WwW.example.COM          example.com
.com                     NA
.example                 NA
.example.com             NA
.example.example         NA
example                  NA
example.example          example.example
b.example.example        example.example
a.b.example.example      example.example
biz                      NA
domain.biz               domain.biz
b.domain.biz             domain.biz
a.b.domain.biz           domain.biz
com                      NA
example.com              example.com
b.example.com            example.com
a.b.example.com          example.com
uk.com                   NA
example.uk.com           example.uk.com
b.example.uk.com         example.uk.com
a.b.example.uk.com       example.uk.com
test.ac                  test.ac
mm                       NA
c.mm                     NA
b.c.mm                   b.c.mm
a.b.c.mm                 b.c.mm
jp                       NA
test.jp                  test.jp
www.test.jp              test.jp
ac.jp                    NA
test.ac.jp               test.ac.jp
www.test.ac.jp           test.ac.jp
kyoto.jp                 NA
test.kyoto.jp            test.kyoto.jp
ide.kyoto.jp             NA
b.ide.kyoto.jp           b.ide.kyoto.jp
a.b.ide.kyoto.jp         b.ide.kyoto.jp
c.kobe.jp                NA
b.c.kobe.jp              b.c.kobe.jp
a.b.c.kobe.jp            b.c.kobe.jp
city.kobe.jp             city.kobe.jp
www.city.kobe.jp         city.kobe.jp
ck                       NA
test.ck                  NA
b.test.ck                b.test.ck
a.b.test.ck              b.test.ck
www.ck                   www.ck
www.www.ck               www.ck
us                       NA
test.us                  test.us
www.test.us              test.us
ak.us                    NA
test.ak.us               test.ak.us
www.test.ak.us           test.ak.us
k12.ak.us                NA
test.k12.ak.us           test.k12.ak.us
www.test.k12.ak.us       test.k12.ak.us
xn--85x722f.com.cn       xn--85x722f.com.cn
xn--85x722f.xn--55qx5d.cn xn--85x722f.xn--55qx5d.cn
www.xn--85x722f.xn--55qx5d.cn xn--85x722f.xn--55qx5d.cn
shishi.xn--55qx5d.cn     shishi.xn--55qx5d.cn
xn--55qx5d.cn            NA
xn--85x722f.xn--fiqs8s   xn--85x722f.xn--fiqs8s
www.xn--85x722f.xn--fiqs8s xn--85x722f.xn--fiqs8s
shishi.xn--fiqs8s        shishi.xn--fiqs8s
xn--fiqs8s               NA
")
  cases$input[cases$input == "NA"] <- NA
  got <- registrable_domain(cases$input, matcher = bundled_matcher())
  expect_identical(got, cases$expected)

  # The same IDN cases in Unicode.
  unicode <- c("\u98df\u72ee.com.cn", "\u98df\u72ee.\u516c\u53f8.cn",
               "www.\u98df\u72ee.\u516c\u53f8.cn", "shishi.\u516c\u53f8.cn",
               "\u516c\u53f8.cn", "\u98df\u72ee.\u4e2d\u56fd",
               "www.\u98df\u72ee.\u4e2d\u56fd", "shishi.\u4e2d\u56fd", "\u4e2d\u56fd")
  expect_identical(
    registrable_domain(unicode, matcher = bundled_matcher()),
    c("\u98df\u72ee.com.cn", "\u98df\u72ee.\u516c\u53f8.cn", "\u98df\u72ee.\u516c\u53f8.cn",
      "shishi.\u516c\u53f8.cn", NA, "\u98df\u72ee.\u4e2d\u56fd", "\u98df\u72ee.\u4e2d\u56fd",
      "shishi.\u4e2d\u56fd", NA)
  )
  expect_identical(public_suffix("www.\u98df\u72ee.\u516c\u53f8.cn", matcher = bundled_matcher()),
                   "\u516c\u53f8.cn")
})

test_that("host_parts splits names and names the deciding section", {
  got <- host_parts(c("a.b.example.co.uk", "me.github.io", "github.io", "localhost",
                      "www.example.example", "Sub.Example.COM."),
                    matcher = bundled_matcher())
  expect_identical(names(got), c("host", "subdomain", "domain_without_suffix",
                                 "registrable_domain", "public_suffix", "section", "is_ip"))
  expect_identical(got$host, c("a.b.example.co.uk", "me.github.io", "github.io", "localhost",
                               "www.example.example", "sub.example.com"))
  expect_identical(got$subdomain, c("a.b", "", NA, NA, "www", "sub"))
  expect_identical(got$domain_without_suffix, c("example", "me", NA, NA, "example", "example"))
  expect_identical(got$registrable_domain, c("example.co.uk", "me.github.io", NA, NA,
                                             "example.example", "example.com"))
  expect_identical(got$public_suffix, c("co.uk", "github.io", "github.io", "localhost",
                                        "example", "com"))
  expect_identical(got$section, c("icann", "private", "private", NA, NA, "icann"))
  expect_identical(is_public_suffix(c("com", "github.io", "example.com", "c.mm", NA, ""),
                                    matcher = bundled_matcher()),
                   c(TRUE, TRUE, FALSE, TRUE, NA, NA))
})
