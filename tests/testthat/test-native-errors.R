# Every error the routines raise: exact text, and no call attached.
expect_native_error <- function(expr, message) {
  err <- error_of(expr)
  expect_s3_class(err, "error")
  expect_identical(conditionMessage(err), message)
  expect_null(conditionCall(err))
}

type_msg <- function(expected, actual) {
  sprintf("Invalid input type, expected '%s' actual '%s'", expected, actual)
}

test_that("the builder rejects bad columns with exact messages", {
  cases <- list(
    list(quote(native_build(c("a", "b", "c"), rep("normal", 3), c(0L, 0L))),
         "keys, kinds, and sections must have the same length (got 3, 3, 2)"),
    list(quote(native_build("a", c("normal", "normal"), 0L)),
         "keys, kinds, and sections must have the same length (got 1, 2, 1)"),
    list(quote(native_build("a", "normal", 2L)),
         "section code 2 out of range: expected 0 (ICANN) or 1 (PRIVATE)"),
    list(quote(native_build("a", "normal", -1L)),
         "section code -1 out of range: expected 0 (ICANN) or 1 (PRIVATE)"),
    list(quote(native_build("a", "normal", NA_integer_)),
         "section code -2147483648 out of range: expected 0 (ICANN) or 1 (PRIVATE)"),
    # Rule by rule, section before kind.
    list(quote(native_build("a", "bogus", 5L)),
         "section code 5 out of range: expected 0 (ICANN) or 1 (PRIVATE)"),
    list(quote(native_build(c("a", "b"), c("normal", "odd"), c(0L, 0L))),
         "unknown rule kind 'odd': expected 'normal', 'wildcard', or 'exception'"),
    list(quote(native_build(c("a", "b"), c("odd", "normal"), c(0L, 7L))),
         "unknown rule kind 'odd': expected 'normal', 'wildcard', or 'exception'"),
    list(quote(native_build("a", "Normal", 0L)),
         "unknown rule kind 'Normal': expected 'normal', 'wildcard', or 'exception'"),
    list(quote(native_build("a", "WILDCARD", 0L)),
         "unknown rule kind 'WILDCARD': expected 'normal', 'wildcard', or 'exception'"),
    list(quote(native_build("a", "", 0L)),
         "unknown rule kind '': expected 'normal', 'wildcard', or 'exception'"),
    list(quote(native_build("a", NA_character_, 0L)),
         "unknown rule kind 'NA': expected 'normal', 'wildcard', or 'exception'"),
    list(quote(native_build("a", " normal", 0L)),
         "unknown rule kind ' normal': expected 'normal', 'wildcard', or 'exception'"),
    # Types, converted right to left: the last wrong argument is named.
    list(quote(native_build("a", "normal", 0)), type_msg("integer", "double")),
    list(quote(native_build(1, "normal", 0)), type_msg("integer", "double")),
    list(quote(native_build(1, 2L, 0L)), type_msg("character", "integer")),
    list(quote(native_build(1, "normal", 0L)), type_msg("character", "double")),
    list(quote(native_build(NULL, "normal", 0L)), type_msg("character", "NULL")),
    list(quote(native_build(list("a"), "normal", 0L)), type_msg("character", "list"))
  )
  for (case in cases) {
    expect_native_error(eval(case[[1]]), case[[2]])
  }
})

test_that("a factor passes as sections and its codes are the sections", {
  m <- native_build(c("a", "b"), c("normal", "normal"), factor(c("x", "x")))
  # Code 1 is PRIVATE.
  expect_identical(native_match(m, "q.a", 2L)$section, 1L)
  expect_native_error(
    native_build("a", "normal", factor("x", levels = c("x", "y", "z"))[0][1]),
    "section code -2147483648 out of range: expected 0 (ICANN) or 1 (PRIVATE)"
  )
})

test_that("the matcher rejects bad arguments with exact messages", {
  m <- mini_matcher()
  cleared <- unserialize(serialize(m, NULL))
  single <- "Expected single integer value"
  null_msg <- "matcher external pointer is NULL (not built or already freed)"
  cases <- list(
    list(quote(native_match(m, "a", 1.5)), single),
    list(quote(native_match(m, "a", NaN)), single),
    list(quote(native_match(m, "a", TRUE)), single),
    list(quote(native_match(m, "a", FALSE)), single),
    list(quote(native_match(m, "a", "1")), single),
    list(quote(native_match(m, "a", c(1L, 2L))), single),
    list(quote(native_match(m, "a", integer())), single),
    list(quote(native_match(m, "a", NULL)), single),
    list(quote(native_match(m, "a", factor("1"))), single),
    list(quote(native_match(m, "a", list(1L))), single),
    list(quote(native_match(m, 1, 1L)), type_msg("character", "double")),
    list(quote(native_match(m, list("a"), 1L)), type_msg("character", "list")),
    list(quote(native_match(m, factor("a"), 1L)), type_msg("character", "integer")),
    list(quote(native_match(m, NULL, 1L)), type_msg("character", "NULL")),
    # Both wrong: the filter is converted first.
    list(quote(native_match(m, 1, 1.5)), single),
    # A cleared handle is examined only after the other arguments.
    list(quote(native_match(cleared, "a", 0L)), null_msg),
    list(quote(native_match(cleared, character(), 0L)), null_msg),
    list(quote(native_match(cleared, "a", 1.5)), single),
    list(quote(native_match(cleared, 1, 0L)), type_msg("character", "double"))
  )
  for (case in cases) {
    expect_native_error(eval(case[[1]]), case[[2]])
  }
})

test_that("anything but an external pointer is refused as a matcher", {
  for (bad in list(NULL, 1L, 3.5, "x", list(1), mini_rules, as.name("m"))) {
    err <- error_of(native_match(bad, "a.b", 0L))
    expect_s3_class(err, "error")
    expect_match(conditionMessage(err), "^`matcher` must be a matcher handle")
    expect_match(conditionMessage(err), typeof(bad), fixed = TRUE)
    expect_null(conditionCall(err))
  }
})

test_that("the routines can be reached only through their registered symbols", {
  expect_error(.Call("_vorn_psl_match", mini_matcher(), "a", 0L, PACKAGE = "vorn"))
  expect_error(.Call(`_vorn_psl_match`, mini_matcher(), "a"))
  expect_error(.Call(`_vorn_psl_build_matcher`, "a", "normal"))
})

test_that("R's own errors while reading strings keep R's message and leave nothing", {
  bytes <- "x.\xff.co"
  Encoding(bytes) <- "bytes"
  err <- error_of(native_build(c("ok", bytes), c("normal", "normal"), c(0L, 0L)))
  expect_s3_class(err, "error")
  expect_match(conditionMessage(err), "bytes", fixed = TRUE)
  err <- error_of(native_match(mini_matcher(), c("a.test", bytes), 0L))
  expect_match(conditionMessage(err), "bytes", fixed = TRUE)
  # The same calls keep working afterwards.
  expect_identical(native_match(mini_matcher(), "a.test", 0L)$ps_start, 3L)
})
