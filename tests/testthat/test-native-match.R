# The worked examples: six values per name under each section filter.
worked <- utils::read.table(header = TRUE, na.strings = "NA", text = "
name                  f0               f1               f2
shop.co.test          2,0,0,6,1,9      1,3,NA,9,6,NA    2,0,0,6,1,9
test                  1,0,0,1,NA,NA    1,3,NA,1,NA,NA   1,0,0,1,NA,NA
x.y.wild.test         3,1,0,3,1,5      1,3,NA,10,5,NA   3,1,0,3,1,5
wild.test             1,0,0,6,1,NA     1,3,NA,6,1,NA    1,0,0,6,1,NA
keep.wild.test        2,2,0,6,1,11     1,3,NA,11,6,NA   2,2,0,6,1,11
a.keep.wild.test      2,2,0,8,3,13     1,3,NA,13,8,NA   2,2,0,8,3,13
z.deep.keep.wild.test 2,2,0,13,8,18    4,0,1,3,1,8      2,2,0,13,8,18
blog.host.test        1,0,0,11,6,NA    2,0,1,6,1,11     2,0,1,6,1,11
users.host.test       1,0,0,12,7,NA    2,0,1,7,1,12     2,0,1,7,1,12
x.users.host.test     1,0,0,14,9,NA    4,1,1,1,NA,3     4,1,1,1,NA,3
x.a.wild.test         3,1,0,3,1,5      3,0,1,3,1,5      3,0,1,3,1,5
solo                  0,2,0,NA,1,NA    1,3,NA,1,NA,NA   0,2,0,NA,1,NA
a.solo                0,2,0,NA,3,NA    1,3,NA,3,1,NA    0,2,0,NA,3,NA
example               1,3,NA,1,NA,NA   1,3,NA,1,NA,NA   1,3,NA,1,NA,NA
<empty>               1,3,NA,1,NA,NA   1,3,NA,1,NA,NA   1,3,NA,1,NA,NA
<NA>                  1,3,NA,1,NA,NA   1,3,NA,1,NA,NA   1,3,NA,1,NA,NA
shop.test.            1,3,NA,11,6,NA   1,3,NA,11,6,NA   1,3,NA,11,6,NA
.shop.test            1,0,0,7,2,NA     1,3,NA,7,2,NA    1,0,0,7,2,NA
a..test               1,0,0,4,3,NA     1,3,NA,4,3,NA    1,0,0,4,3,NA
Shop.CO.Test          1,3,NA,9,6,NA    1,3,NA,9,6,NA    1,3,NA,9,6,NA
", stringsAsFactors = FALSE)
worked$name[worked$name == "<empty>"] <- ""
worked$name[worked$name == "<NA>"] <- NA_character_

expected_for <- function(column) {
  values <- strsplit(worked[[column]], ",", fixed = TRUE)
  m <- suppressWarnings(matrix(as.integer(unlist(values)), ncol = 6, byrow = TRUE))
  colnames(m) <- c("ps_depth", "kind", "section", "ps_start", "rd_start", "ps1_start")
  m
}

test_that("the worked examples hold under every section filter", {
  m <- example_matcher()
  filters <- list(
    f0 = list(0L, 0),
    f1 = list(1L, 1),
    # Every value other than 0 and 1 lets both sections take part.
    f2 = list(2L, -1L, NA_integer_, NA_real_, NA, 1e10, -1e10, Inf, -5)
  )
  for (column in names(filters)) {
    for (filter in filters[[column]]) {
      expect_identical(
        match_matrix(m, worked$name, filter), expected_for(column),
        label = paste0("filter ", deparse(filter))
      )
    }
  }
})

test_that("a rule set without rules gives every name the default rule", {
  empty <- native_build(character(), character(), integer())
  got <- match_matrix(empty, c("a.b.c", "com", "", "a.", "x..y"), 2L)
  expect_identical(got[, "ps_depth"], rep(1L, 5))
  expect_identical(got[, "kind"], rep(3L, 5))
  expect_identical(got[, "section"], rep(NA_integer_, 5))
  expect_identical(got[, "ps_start"], c(5L, 1L, 1L, 3L, 4L))
  expect_identical(got[, "rd_start"], c(3L, NA, NA, 1L, 3L))
  expect_identical(got[, "ps1_start"], rep(NA_integer_, 5))
})

test_that("labels are cut at dot bytes only and positions count bytes", {
  m <- native_build(
    c("\u516c\u53f8.cn", "cn", "", "b.", "x..y", "*.co", "!x.co"),
    c("normal", "normal", "normal", "normal", "normal", "normal", "normal"),
    rep(0L, 7)
  )
  names <- c(
    "www.\u98df\u72ee.\u516c\u53f8.cn",  # 3-byte characters
    "a\u3002b.cn",                        # ideographic full stop is no separator
    "a.b.",                               # trailing dot: empty top label
    "x.",                                 # empty top label matches the empty key
    "q.x..y",                             # empty label inside a key
    "v.*.co",                             # '*' and '!' are ordinary text in keys
    "!x.co"
  )
  got <- match_matrix(m, names, 2L)
  expect_identical(unname(got[1, ]), c(2L, 0L, 0L, 12L, 5L, 19L))
  expect_identical(unname(got[2, ]), c(1L, 0L, 0L, 7L, 1L, NA))
  expect_identical(unname(got[3, ]), c(2L, 0L, 0L, 3L, 1L, 5L))
  expect_identical(unname(got[4, ]), c(1L, 0L, 0L, 3L, 1L, NA))
  expect_identical(unname(got[5, ]), c(3L, 0L, 0L, 3L, 1L, 5L))
  expect_identical(unname(got[6, ]), c(2L, 0L, 0L, 3L, 1L, 5L))
  expect_identical(unname(got[7, ]), c(2L, 0L, 0L, 1L, NA, 4L))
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
