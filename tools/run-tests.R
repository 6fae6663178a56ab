# Runs the test suite against the installed package and ends with one line
# "N passed, N failed"; exits non-zero when anything failed or errored.
#   Rscript tools/run-tests.R [FILTER]   (FILTER: a pattern of test file names)
library(testthat)
# Snapshot and slow tests run here; CRAN skips them.
Sys.setenv(NOT_CRAN = "true")
# Every file runs, however many fail: the counts below must be whole.
options(testthat.progress.max_fails = Inf)
library(vorn)

filter <- commandArgs(trailingOnly = TRUE)[1]
results <- as.data.frame(test_dir(
  "tests/testthat",
  filter = if (is.na(filter)) NULL else filter,
  package = "vorn",
  load_package = "installed",
  reporter = ProgressReporter$new(show_praise = FALSE),
  stop_on_failure = FALSE
))
passed <- sum(results$passed)
failed <- sum(results$failed) + sum(results$error)
skipped <- sum(results$skipped)
cat(sprintf("%d passed, %d failed, %d skipped\n", passed, failed, skipped))
quit(status = if (failed > 0) 1 else 0)
