# Batches and lists far larger than the other tests use. Nothing here
# depends on the locale, so tools/locales.sh leaves this file out.

test_that("a list file of 400,000 rules parses in full", {
  skip_on_cran()
  big <- tempfile(fileext = ".dat")
  rules <- paste0("r", seq_len(4e5), ".example")  # about 13 MB with comments
  lines <- rbind(rules, "// a comment line")
  writeLines(lines, big)
  expect_gt(file.size(big), 8e6)
  parsed <- psl_rules(big)
  expect_identical(nrow(parsed), length(rules))
  expect_identical(parsed$key[c(1, 4e5)], rules[c(1, 4e5)])
})

test_that("a long batch can be interrupted and leaves nothing behind", {
  skip_on_cran()
  m <- bundled_matcher()
  # Distinct names: repeats would be answered once each, far too fast.
  x <- paste0("h", seq_len(4e5), c(".example.co.uk", ".a.b.c.kobe.jp"))
  old <- options(vorn.chunk_size = 1000)
  on.exit(options(old), add = TRUE)
  result <- "untouched"
  err <- local({
    setTimeLimit(elapsed = 0.2, transient = TRUE)
    on.exit(setTimeLimit(), add = TRUE)
    tryCatch({
      for (i in 1:50) result <- registrable_domain(x, matcher = m)
      NULL
    }, error = identity)
  })
  expect_s3_class(err, "error")
  expect_match(conditionMessage(err), "time limit")
  # A call is either whole or not at all: never a partial answer.
  expect_true(identical(result, "untouched") || length(result) == length(x))
  # The matcher still answers afterwards.
  expect_identical(registrable_domain("www.example.co.uk", matcher = m), "example.co.uk")
})

test_that("a batch of a million names shows a progress bar when asked, and only then", {
  skip_on_cran()
  skip_if_not_installed("cli")
  m <- bundled_matcher()
  x <- paste0("h", seq_len(1e6), ".example.co.uk")
  # cli's logger prints each step of a bar as a line, at once.
  old <- options(vorn.chunk_size = 2.5e5, cli.progress_show_after = 0,
                 cli.progress_handlers_only = "logger", vorn.progress = TRUE)
  on.exit(options(old), add = TRUE)
  shown <- capture.output(got <- registrable_domain(x, matcher = m))
  expect_identical(unique(got), "example.co.uk")
  steps <- sub("^\\S+ \\S+ ", "", shown)
  expect_identical(steps[1], "0/1000000 created")
  # Chunks end where their pace puts them, and cli throttles the updates it
  # reports: any one of them will do.
  updated <- as.numeric(sub("/1000000 updated$", "", grep("updated$", steps, value = TRUE)))
  expect_true(length(updated) > 0 && all(updated > 0 & updated <= 1e6))
  expect_identical(steps[length(steps)], "1000000/1000000 terminated (done)")

  options(vorn.progress = FALSE)
  expect_identical(capture.output(got <- registrable_domain(x, matcher = m)), character())
  # Short batches never show one.
  options(vorn.progress = TRUE, vorn.chunk_size = 10)
  expect_identical(capture.output(got <- registrable_domain(x[1:1000], matcher = m)),
                   character())
})
