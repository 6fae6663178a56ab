# The part of the test suite that exercises the compiled code, for valgrind.
library(testthat)
library(vorn)
Sys.setenv(NOT_CRAN = "true")
res <- as.data.frame(test_dir("tests/testthat", package = "vorn", load_package = "installed",
                              filter = Sys.getenv("VORN_VALGRIND_FILTER",
                                                  "native-(match|errors|shape)|serialise|conformance|rules"),
                              reporter = "summary", stop_on_failure = FALSE))
failed <- sum(res$failed) + sum(res$error)
cat(sprintf("%d passed, %d failed\n", sum(res$passed), failed))
quit(status = if (failed > 0) 1 else 0)
