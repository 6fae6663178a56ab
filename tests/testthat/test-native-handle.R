test_that("a handle is a bare external pointer that serves many calls", {
  m <- mini_matcher()
  expect_identical(typeof(m), "externalptr")
  expect_null(attributes(m))
  first <- native_match(m, c("shop.co.test", "x.users.host.test"), 2L)
  for (i in 1:20) {
    expect_identical(native_match(m, c("shop.co.test", "x.users.host.test"), 2L), first)
  }
  # Zero rules still make a live handle.
  expect_identical(native_match(native_build(character(), character(), integer()),
                                "a.b", 0L)$kind, 3L)
})

test_that("a serialised handle comes back cleared and is refused", {
  m <- mini_matcher()
  path <- tempfile(fileext = ".rds")
  saveRDS(list(handle = m), path)
  restored <- readRDS(path)$handle
  msg <- "matcher external pointer is NULL (not built or already freed)"
  expect_error(native_match(restored, "a.test", 0L), msg, fixed = TRUE)
  expect_error(native_match(restored, character(), 0L), msg, fixed = TRUE)
  # The original is untouched.
  expect_identical(native_match(m, "a.test", 0L)$ps_start, 3L)
})

test_that("a rule key of a million labels is built, matched and freed", {
  key <- paste(rep("a", 1e6), collapse = ".")
  m <- native_build(key, "normal", 0L)
  res <- native_match(m, c(key, paste0("b.", key), "a"), 2L)
  expect_identical(res$ps_depth, c(1e6L, 1e6L, 1L))
  expect_identical(res$kind, c(0L, 0L, 3L))
  expect_identical(res$ps_start, c(1L, 3L, 1L))
  expect_identical(res$rd_start, c(NA, 1L, NA))
  expect_identical(res$ps1_start, c(3L, 5L, NA))
  rm(m)
  invisible(gc())
  # A failed build with the same key frees its partial trie as well.
  bytes <- "\xff"
  Encoding(bytes) <- "bytes"
  expect_error(native_build(c(key, bytes), c("normal", "normal"), c(0L, 0L)))
  invisible(gc())
  expect_identical(native_match(native_build("a", "normal", 0L), "a.a", 0L)$rd_start, 1L)
})

test_that("dropped handles and failed builds give their memory back", {
  skip_if(is.na(rss_mb()), "no /proc on this system")
  keys <- paste0("k", seq_len(1e5), ".", rep(c("x", "y", "z"), length.out = 1e5))
  bytes <- "\xff"
  Encoding(bytes) <- "bytes"
  bad_keys <- c(keys, bytes)
  kinds <- rep("normal", length(bad_keys))
  sections <- rep(0L, length(bad_keys))
  # Warm up allocator pools before the baseline.
  for (i in 1:2) {
    m <- native_build(keys, kinds[-1], sections[-1])
    rm(m)
    invisible(gc())
    try(native_build(bad_keys, kinds, sections), silent = TRUE)
  }
  before <- rss_mb()
  for (i in 1:8) {
    m <- native_build(keys, kinds[-1], sections[-1])
    rm(m)
    invisible(gc())
    expect_error(native_build(bad_keys, kinds, sections), "bytes")
  }
  # Each trie is tens of MB: a leak of either path would show many times over.
  expect_lt(rss_mb() - before, 40)
})
