# A garbage collection at every allocation: any R object the native code
# forgot to protect is then freed under its feet.
tortured <- function(expr) {
  gctorture(TRUE)
  on.exit(gctorture(FALSE))
  expr
}

test_that("builds, matches and failures are the same under gctorture", {
  skip_on_cran()
  keys <- mini_rules$key
  kinds <- mini_rules$kind
  sections <- mini_rules$section
  names <- c("shop.co.test", "x.users.host.test", "", NA, "a.solo",
             iconv("caf\u00e9.test", "UTF-8", "latin1"))
  bytes <- "\xff"
  Encoding(bytes) <- "bytes"
  m <- mini_matcher()
  cleared <- unserialize(serialize(m, NULL))

  m2 <- tortured(native_build(keys, kinds, sections))
  expect_identical(tortured(native_match(m2, names, 2L)), native_match(m, names, 2L))
  expect_identical(tortured(native_match(m, names, 1L)), native_match(m, names, 1L))
  calls <- list(
    quote(native_build("a", "odd", 0L)),
    quote(native_build(c("a", bytes), kinds[1:2], c(0L, 0L))),
    quote(native_match(m, c("a", bytes), 0L)),
    quote(native_match(cleared, "a", 0L)),
    quote(native_match(m, "a", 1.5))
  )
  for (call in calls) {
    expected <- error_of(eval(call))
    got <- error_of(tortured(eval(call)))
    expect_identical(conditionMessage(got), conditionMessage(expected))
  }
})
