# The worked examples: the six values of each name under each section
# filter, from the rules of fixtures/mini.dat:
#
#   ICANN    test  co.test  *.wild.test  !keep.wild.test  !solo
#   PRIVATE  host.test  *.users.host.test  a.wild.test  deep.keep.wild.test
#            app.co.test
#
# `suffix` and `domain` spell out the public suffix and the registrable
# domain that ps_start and rd_start point at (NA where there is none), so a
# row can be checked against the rules by eye; the test checks that the
# positions point there. Kinds: 0 normal, 1 wildcard, 2 exception, 3 the
# default rule (no rule matched). Sections: 0 ICANN, 1 PRIVATE. Filters:
# 0 ICANN only, 1 PRIVATE only, anything else both.
worked <- cases_table("
name                  filter  suffix              domain                ps_depth kind section ps_start rd_start ps1_start
shop.co.test          icann   co.test             shop.co.test          2        0    0       6        1        9
shop.co.test          private test                co.test               1        3    NA      9        6        NA
shop.co.test          both    co.test             shop.co.test          2        0    0       6        1        9

test                  icann   test                NA                    1        0    0       1        NA       NA
test                  private test                NA                    1        3    NA      1        NA       NA
test                  both    test                NA                    1        0    0       1        NA       NA

x.y.wild.test         icann   y.wild.test         x.y.wild.test         3        1    0       3        1        5
x.y.wild.test         private test                wild.test             1        3    NA      10       5        NA
x.y.wild.test         both    y.wild.test         x.y.wild.test         3        1    0       3        1        5

wild.test             icann   test                wild.test             1        0    0       6        1        NA
wild.test             private test                wild.test             1        3    NA      6        1        NA
wild.test             both    test                wild.test             1        0    0       6        1        NA

keep.wild.test        icann   wild.test           keep.wild.test        2        2    0       6        1        11
keep.wild.test        private test                wild.test             1        3    NA      11       6        NA
keep.wild.test        both    wild.test           keep.wild.test        2        2    0       6        1        11

a.keep.wild.test      icann   wild.test           keep.wild.test        2        2    0       8        3        13
a.keep.wild.test      private test                wild.test             1        3    NA      13       8        NA
a.keep.wild.test      both    wild.test           keep.wild.test        2        2    0       8        3        13

z.deep.keep.wild.test icann   wild.test           keep.wild.test        2        2    0       13       8        18
z.deep.keep.wild.test private deep.keep.wild.test z.deep.keep.wild.test 4        0    1       3        1        8
z.deep.keep.wild.test both    wild.test           keep.wild.test        2        2    0       13       8        18

blog.host.test        icann   test                host.test             1        0    0       11       6        NA
blog.host.test        private host.test           blog.host.test        2        0    1       6        1        11
blog.host.test        both    host.test           blog.host.test        2        0    1       6        1        11

users.host.test       icann   test                host.test             1        0    0       12       7        NA
users.host.test       private host.test           users.host.test       2        0    1       7        1        12
users.host.test       both    host.test           users.host.test       2        0    1       7        1        12

x.users.host.test     icann   test                host.test             1        0    0       14       9        NA
x.users.host.test     private x.users.host.test   NA                    4        1    1       1        NA       3
x.users.host.test     both    x.users.host.test   NA                    4        1    1       1        NA       3

x.a.wild.test         icann   a.wild.test         x.a.wild.test         3        1    0       3        1        5
x.a.wild.test         private a.wild.test         x.a.wild.test         3        0    1       3        1        5
x.a.wild.test         both    a.wild.test         x.a.wild.test         3        0    1       3        1        5

solo                  icann   NA                  solo                  0        2    0       NA       1        NA
solo                  private solo                NA                    1        3    NA      1        NA       NA
solo                  both    NA                  solo                  0        2    0       NA       1        NA

a.solo                icann   NA                  solo                  0        2    0       NA       3        NA
a.solo                private solo                a.solo                1        3    NA      3        1        NA
a.solo                both    NA                  solo                  0        2    0       NA       3        NA

example               icann   example             NA                    1        3    NA      1        NA       NA
example               private example             NA                    1        3    NA      1        NA       NA
example               both    example             NA                    1        3    NA      1        NA       NA

<empty>               icann   <empty>             NA                    1        3    NA      1        NA       NA
<empty>               private <empty>             NA                    1        3    NA      1        NA       NA
<empty>               both    <empty>             NA                    1        3    NA      1        NA       NA

shop.test.            icann   <empty>             test.                 1        3    NA      11       6        NA
shop.test.            private <empty>             test.                 1        3    NA      11       6        NA
shop.test.            both    <empty>             test.                 1        3    NA      11       6        NA

.shop.test            icann   test                shop.test             1        0    0       7        2        NA
.shop.test            private test                shop.test             1        3    NA      7        2        NA
.shop.test            both    test                shop.test             1        0    0       7        2        NA

a..test               icann   test                .test                 1        0    0       4        3        NA
a..test               private test                .test                 1        3    NA      4        3        NA
a..test               both    test                .test                 1        0    0       4        3        NA

Shop.CO.Test          icann   Test                CO.Test               1        3    NA      9        6        NA
Shop.CO.Test          private Test                CO.Test               1        3    NA      9        6        NA
Shop.CO.Test          both    Test                CO.Test               1        3    NA      9        6        NA
")

# Every value other than 0 and 1 lets both sections take part.
filter_values <- list(
  icann = list(0L, 0),
  private = list(1L, 1),
  both = list(2L, -1L, NA_integer_, NA_real_, NA, 1e10, -1e10, Inf, -5)
)

test_that("the worked examples hold under every section filter", {
  m <- mini_matcher()
  for (filter in names(filter_values)) {
    for (value in filter_values[[filter]]) {
      expect_worked(m, worked[worked$filter == filter, ], value)
    }
  }
})

test_that("a missing name is matched as the text NA", {
  m <- mini_matcher()
  for (filter in list(0L, 1L, 2L)) {
    expect_identical(native_match(m, NA_character_, filter),
                     native_match(m, "NA", filter))
  }
  expect_identical(native_match(m, NA_character_, 2L)$kind, 3L)
})

test_that("a rule set without rules gives every name the default rule", {
  empty <- native_build(character(), character(), integer())
  rows <- cases_table("
name    suffix  domain ps_depth kind section ps_start rd_start ps1_start
a.b.c   c       b.c    1        3    NA      5        3        NA
com     com     NA     1        3    NA      1        NA       NA
<empty> <empty> NA     1        3    NA      1        NA       NA
a.      <empty> a.     1        3    NA      3        1        NA
x..y    y       .y     1        3    NA      4        3        NA
")
  expect_worked(empty, rows, 2L)
})

# Rules (ICANN, normal): \u516c\u53f8.cn  cn  <empty>  b.  x..y  *.co  !x.co
# The last two are normal rules whose keys hold '*' and '!' as text.
test_that("labels are cut at dot bytes only and positions count bytes", {
  m <- native_build(
    c("\u516c\u53f8.cn", "cn", "", "b.", "x..y", "*.co", "!x.co"),
    rep("normal", 7),
    rep(0L, 7)
  )
  # 3-byte characters; an ideographic full stop, which separates nothing;
  # an empty top label, which only the empty key matches; an empty label
  # inside a key; '*' and '!' as ordinary text.
  rows <- cases_table("
name                             suffix                  domain                        ps_depth kind section ps_start rd_start ps1_start
www.\u98df\u72ee.\u516c\u53f8.cn   \u516c\u53f8.cn               \u98df\u72ee.\u516c\u53f8.cn           2        0    0       12       5        19
a\u3002b.cn                       cn                      a\u3002b.cn                      1        0    0       7        1        NA
a.b.                             b.                      a.b.                          2        0    0       3        1        5
x.                               <empty>                 x.                            1        0    0       3        1        NA
q.x..y                           x..y                    q.x..y                        3        0    0       3        1        5
v.*.co                           *.co                    v.*.co                        2        0    0       3        1        5
!x.co                            !x.co                   NA                            2        0    0       1        NA       4
")
  expect_worked(m, rows, 2L)
})

test_that("names in other encodings are matched by their UTF-8 bytes", {
  m <- native_build("caf\u00e9", "normal", 0L)
  latin <- iconv("x.caf\u00e9", "UTF-8", "latin1")
  expect_identical(Encoding(latin), "latin1")
  got <- match_matrix(m, c(latin, "x.caf\u00e9"), 0L)
  expect_identical(got[1, ], got[2, ])
  expect_identical(unname(got[1, ]), c(1L, 0L, 0L, 3L, 1L, NA))
  # A key given in latin1 lands on the same node as its UTF-8 spelling.
  m2 <- native_build(iconv("caf\u00e9", "UTF-8", "latin1"), "normal", 1L)
  expect_identical(match_matrix(m2, "x.caf\u00e9", 1L)[, "kind"], c(kind = 0L))
})

test_that("repeated keys and kinds combine on one node", {
  once <- native_build(c("a.b", "b"), c("normal", "normal"), c(0L, 0L))
  twice <- native_build(c("a.b", "b", "a.b", "b"), rep("normal", 4), rep(0L, 4))
  names <- c("x.a.b", "a.b", "b", "q.b")
  expect_identical(match_matrix(twice, names, 2L), match_matrix(once, names, 2L))

  # Normal and wildcard on one node: the wildcard covers the label below it.
  both <- native_build(c("b", "b"), c("normal", "wildcard"), c(1L, 0L))
  expect_identical(unname(match_matrix(both, c("b", "x.b", "y.x.b"), 2L)[, 1:3]),
                   rbind(c(1L, 0L, 1L), c(2L, 1L, 0L), c(2L, 1L, 0L)))
  # ICANN decides when both sections carry the same kind on one node.
  same <- native_build(c("b", "b"), c("normal", "normal"), c(1L, 0L))
  expect_identical(match_matrix(same, "x.b", 2L)[, "section"], c(section = 0L))
})
