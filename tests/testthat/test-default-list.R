# A cache directory of the test's own, so that downloads never touch the
# user's and the ranking of copies starts from the bundled list alone.
local_cache <- function(env = parent.frame()) {
  dir <- tempfile("cache")
  old <- Sys.getenv("R_USER_CACHE_DIR", unset = NA)
  Sys.setenv(R_USER_CACHE_DIR = dir)
  opt <- options(vorn.psl_file = NULL)
  withr_undo <- function() {
    if (is.na(old)) Sys.unsetenv("R_USER_CACHE_DIR") else Sys.setenv(R_USER_CACHE_DIR = old)
    options(opt)
    reset_default_matcher()
  }
  do.call(on.exit, list(substitute(undo()), add = TRUE), envir = env)
  assign("undo", withr_undo, envir = env)
  reset_default_matcher()
  dir
}

test_that("the bundled list is the 2026-08-19 one, and is the default", {
  local_cache()
  rules <- psl_rules()
  expect_identical(attr(rules, "date"), "2026-08-19")
  lines <- readLines(bundled_file(), encoding = "UTF-8")
  written <- lines[nzchar(lines) & !startsWith(lines, "//")]
  expect_length(written, 10248L)
  # One row per rule the list writes, as it writes it: no rows of its own.
  expect_identical(rules$rule, written)
  expect_identical(psl_rules(bundled_file())$rule, written)
  # The parsed copy shipped with the package is the file's parse.
  expect_identical(psl_rules(bundled_file())[c("key", "kind", "section")],
                   rules[c("key", "kind", "section")])
  expect_identical(psl_default_file(), bundled_file())
  # Rules added since the 2023 snapshot answer; rules dropped since do not.
  expect_identical(public_suffix(c("www.x.ac.bd", "a.aem.live", "x.academy.museum")),
                   c("ac.bd", "aem.live", "museum"))
})

test_that("the default list follows the option, then the newest copy", {
  local_cache()
  file <- tempfile(fileext = ".dat")
  writeLines(c("// VERSION: 2099-01-01_00-00-00_UTC", "onlyhere"), file)
  options(vorn.psl_file = file)
  expect_identical(psl_default_file(), file)
  expect_identical(public_suffix(c("a.onlyhere", "a.co.uk")), c("onlyhere", "uk"))
  options(vorn.psl_file = NULL)
  expect_identical(public_suffix("a.co.uk"), "co.uk")
  expect_identical(list_date(file), "2099-01-01")
  options(vorn.psl_file = file.path(tempdir(), "missing.dat"))
  expect_error(public_suffix("a.com"), "names '.*missing.dat', which does not exist",
               class = "vorn_error_list")
})

test_that("a download's date is its VERSION line or the day it was fetched, never the file time", {
  cache <- local_cache()
  dest <- download_dest()
  lines <- readLines(bundled_file(), encoding = "UTF-8")
  src <- tempfile(fileext = ".dat")

  # No VERSION line: dated the day of the download, and newest.
  writeLines(lines, src, useBytes = TRUE)
  psl_download(paste0("file://", src))
  today <- format(Sys.time(), "%Y-%m-%d", tz = "UTC")
  expect_identical(list_date(dest), today)
  expect_identical(unname(read.dcf(date_file(dest))[1, "url"]), paste0("file://", src))
  expect_identical(psl_default_file(), dest)

  # A VERSION line older than the bundled list: installed, not the default.
  writeLines(c("// VERSION: 2024-01-01_00-00-00_UTC", lines), src, useBytes = TRUE)
  expect_message(psl_download(paste0("file://", src)), "older than the default list")
  expect_identical(list_date(dest), "2024-01-01")
  expect_identical(psl_default_file(), bundled_file())

  # A file put there by hand, whatever its time, does not outrank the bundled list.
  unlink(date_file(dest))
  writeLines(lines[1:3], dest)
  Sys.setFileTime(dest, as.POSIXct("2099-01-01", tz = "UTC"))
  expect_true(is.na(list_date(dest)))
  expect_identical(psl_default_file(), bundled_file())

  # revert = TRUE goes back to the bundled list.
  writeLines(lines, src, useBytes = TRUE)
  psl_download(paste0("file://", src))
  expect_identical(psl_default_file(), dest)
  expect_identical(psl_download(revert = TRUE), bundled_file())
  expect_false(file.exists(dest) || file.exists(date_file(dest)))
  expect_identical(registrable_domain("news.bbc.co.uk"), "bbc.co.uk")
})

test_that("a much smaller list is refused unless forced", {
  local_cache()
  lines <- readLines(bundled_file(), encoding = "UTF-8")
  small <- tempfile(fileext = ".dat")
  # A whole list (both sections, all markers) with a fifth of the rules.
  writeLines(lines[c(1:2000, grep("===", lines, fixed = TRUE))], small, useBytes = TRUE)
  url <- paste0("file://", small)
  expect_error(psl_download(url), "under 90% of the .* `force = TRUE`",
               class = "vorn_error_download")
  expect_false(file.exists(download_dest()))
  expect_identical(psl_download(url, force = TRUE), download_dest())
  expect_lt(nrow(psl_rules(download_dest())), nrow(psl_rules(bundled_file())) / 2)
})

test_that("rules given twice count once in the size check", {
  lines <- readLines(bundled_file(), encoding = "UTF-8")
  rule <- nzchar(lines) & !startsWith(lines, "//")
  write <- function(x) {
    path <- tempfile(fileext = ".dat")
    writeLines(x, path, useBytes = TRUE)
    paste0("file://", path)
  }
  every_rule_twice <- write(rep(lines, ifelse(rule, 2L, 1L)))
  # Half the rules, each twice: as many lines of rules as the whole list.
  half <- rule & cumsum(rule) %% 2 == 0
  half_twice <- write(rep(lines, ifelse(half, 2L, ifelse(rule, 0L, 1L))))
  genuine <- write(lines)
  # list in place, list downloaded over it, whether it is installed
  cases <- list(
    list(every_rule_twice, genuine, TRUE),
    list(genuine, every_rule_twice, TRUE),
    list(genuine, half_twice, FALSE)
  )
  for (case in cases) {
    dest <- file.path(tempfile(), "public_suffix_list.dat")
    psl_download(case[[1]], dest)
    if (case[[3]]) {
      expect_identical(psl_download(case[[2]], dest), dest)
    } else {
      expect_error(psl_download(case[[2]], dest),
                   sprintf("holds %d rules, under 90%% of the %d ", sum(half), sum(rule)),
                   class = "vorn_error_download")
    }
  }
})

test_that("download failures are conditions a caller can catch", {
  dest <- file.path(tempfile(), "list.dat")
  missing <- paste0("file://", tempfile())
  err <- expect_error(suppressWarnings(psl_download(missing, dest)),
                      class = "vorn_error_download")
  expect_match(conditionMessage(err), paste0("Could not download the list from '", missing, "'"),
               fixed = TRUE)
  expect_s3_class(err, "vorn_error")
  expect_false(file.exists(dest))
  expect_identical(list.files(dirname(dest)), character())
  expect_error(psl_download(NA_character_, dest), "`url` must be a single string",
               class = "vorn_error_input")
  expect_error(psl_download(dest = dest, force = NA), "`force` must be TRUE or FALSE")
})

test_that("downloads go where tools::R_user_dir() says", {
  expect_identical(user_cache_dir(), tools::R_user_dir("vorn", "cache"))
  old <- Sys.getenv("R_USER_CACHE_DIR", unset = NA)
  on.exit(if (is.na(old)) Sys.unsetenv("R_USER_CACHE_DIR") else Sys.setenv(R_USER_CACHE_DIR = old))
  Sys.setenv(R_USER_CACHE_DIR = tempdir())
  expect_identical(user_cache_dir(), tools::R_user_dir("vorn", "cache"))
})
