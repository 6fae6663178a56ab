test_that("the default list follows the option, then the newest copy", {
  file <- tempfile(fileext = ".dat")
  writeLines(c("// VERSION: 2099-01-01_00-00-00_UTC", "onlyhere"), file)
  withr_opt <- options(vorn.psl_file = file)
  on.exit(options(withr_opt), add = TRUE)
  expect_identical(psl_default_file(), file)
  expect_identical(public_suffix(c("a.onlyhere", "a.co.uk")), c("onlyhere", "uk"))
  options(vorn.psl_file = NULL)
  expect_identical(public_suffix("a.co.uk"), "co.uk")
  expect_true(psl_default_file() %in% c(bundled_file(), system_list_files(), download_dest()))
  expect_identical(list_date(file), "2099-01-01")
  options(vorn.psl_file = file.path(tempdir(), "missing.dat"))
  expect_error(public_suffix("a.com"), "does not exist")
})

test_that("psl_download parses before it replaces, and replaces atomically", {
  src <- tempfile(fileext = ".dat")
  writeLines(c("// ===BEGIN ICANN DOMAINS===", "fresh", "co.fresh"), src)
  dest <- file.path(tempfile(), "cache", "list.dat")
  expect_identical(psl_download(paste0("file://", src), dest), dest)
  expect_identical(psl_rules(dest)$key, c("fresh", "co.fresh"))

  broken <- tempfile(fileext = ".dat")
  writeLines(c("fresh", "bad..rule"), broken)
  expect_error(psl_download(paste0("file://", broken), dest), "invalid rule")
  expect_error(suppressWarnings(psl_download(paste0("file://", tempfile()), dest)),
               "Could not download")
  # The good list is still in place and nothing was left beside it.
  expect_identical(psl_rules(dest)$key, c("fresh", "co.fresh"))
  expect_identical(list.files(dirname(dest)), "list.dat")
  expect_error(psl_download(NA_character_, dest), "`url` must be a single string")
})

test_that("downloads go where tools::R_user_dir() says", {
  expect_identical(user_cache_dir(), tools::R_user_dir("vorn", "cache"))
  old <- Sys.getenv("R_USER_CACHE_DIR", unset = NA)
  on.exit(if (is.na(old)) Sys.unsetenv("R_USER_CACHE_DIR") else Sys.setenv(R_USER_CACHE_DIR = old))
  Sys.setenv(R_USER_CACHE_DIR = tempdir())
  expect_identical(user_cache_dir(), tools::R_user_dir("vorn", "cache"))
})
