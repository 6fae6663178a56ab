columns <- c("ps_depth", "kind", "section", "ps_start", "rd_start", "ps1_start")

test_that("the result is a plain named list of six integer columns", {
  m <- mini_matcher()
  domains <- c(first = "shop.co.test", second = "solo", third = "shop.co.test")
  res <- native_match(m, domains, 2L)
  expect_identical(typeof(res), "list")
  expect_identical(names(attributes(res)), "names")
  expect_identical(names(res), columns)
  for (col in res) {
    expect_identical(typeof(col), "integer")
    expect_length(col, 3L)
    expect_null(attributes(col))
  }
  # Rows follow input order; repeated names repeat their row.
  expect_identical(vapply(res, `[`, 1L, 1L), vapply(res, `[`, 1L, 3L))
  expect_identical(res$ps_depth, c(2L, 0L, 2L))
})

test_that("zero names give six empty integer columns", {
  res <- native_match(mini_matcher(), character(), 0L)
  expect_identical(res, setNames(rep(list(integer()), 6), columns))
})

test_that("ALTREP and long inputs are read element by element", {
  m <- native_build("1", "normal", 0L)
  deferred <- as.character(1:5)  # a deferred-string ALTREP vector
  res <- native_match(m, deferred, 0L)
  expect_identical(res$kind, c(0L, 3L, 3L, 3L, 3L))
  big <- rep(c("shop.co.test", "x.y.wild.test", ""), 1e5)
  res <- native_match(mini_matcher(), big, 0L)
  expect_identical(lengths(res, use.names = FALSE), rep(3e5L, 6))
  expect_identical(res$ps_depth[1:6], c(2L, 3L, 1L, 2L, 3L, 1L))
})
