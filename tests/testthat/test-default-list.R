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
  writeLines(c("// VERSION: 2025-06-01_00-00-00_UTC", "onlyhere"), file)
  options(vorn.psl_file = file)
  expect_identical(psl_default_file(), file)
  expect_identical(public_suffix(c("a.onlyhere", "a.co.uk")), c("onlyhere", "uk"))
  options(vorn.psl_file = NULL)
  expect_identical(public_suffix("a.co.uk"), "co.uk")
  expect_identical(list_date(file), "2025-06-01")
  options(vorn.psl_file = file.path(tempdir(), "missing.dat"))
  expect_error(public_suffix("a.com"), "names '.*missing.dat', which does not exist",
               class = "vorn_error_list")
})

# The messages and warnings of `expr`, each pasted into one string.
conditions <- function(expr) {
  said <- list(message = character(), warning = character(), class = character())
  withCallingHandlers(expr, message = function(m) {
    said$message <<- c(said$message, conditionMessage(m))
    invokeRestart("muffleMessage")
  }, warning = function(w) {
    said$warning <<- c(said$warning, conditionMessage(w))
    said$class <<- c(said$class, class(w))
    invokeRestart("muffleWarning")
  })
  lapply(said, paste, collapse = " ")
}

day <- function(days_from_today) {
  format(Sys.time() + days_from_today * 86400, "%Y-%m-%d", tz = "UTC")
}

test_that("a download is dated by its VERSION line alone, never by the day it was fetched", {
  local_cache()
  dest <- download_dest()
  lines <- undated_lines()
  bundled <- attr(psl_rules(bundled_file()), "date")
  src <- tempfile(fileext = ".dat")
  url <- paste0("file://", src)
  undated <- paste0("no `// VERSION:` line with a date: it is undated \\(downloaded ", day(0),
                    "\\), and may be older than the bundled list \\(", bundled,
                    "\\)\\. It is the default all the same.*`psl_download\\(revert = TRUE\\)`")
  older <- paste0("\\(2024-01-01\\) is older than the bundled list \\(", bundled,
                  "\\), which stays the default\\. To use it: `options\\(vorn.psl_file = ")
  as_old <- paste0("\\(", bundled, "\\) is as old as the bundled list \\(", bundled,
                   "\\), which stays the default")
  # VERSION line of the list (NA: none, as in a mirror's or Debian's copy);
  # the date it gets; whether it is then the default; what psl_download()
  # says and warns (NA: nothing).
  cases <- data.frame(
    version = c(NA, "2024-01-01", bundled, day(0), day(1), "2026-13-45", "2026-02-30", day(2),
                "20260101"),
    date = c(NA, "2024-01-01", bundled, day(0), day(1), NA, NA, NA, NA),
    default = c(TRUE, FALSE, FALSE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE),
    message = c(undated, older, as_old, NA, NA, undated, undated, undated, undated),
    warning = c(NA, NA, NA, NA, NA, rep("gives no real date, or one after tomorrow", 4)),
    stringsAsFactors = FALSE
  )
  for (i in seq_len(nrow(cases))) {
    case <- cases[i, ]
    label <- paste("VERSION", case$version)
    unlink(c(dest, date_file(dest)))
    header <- if (!is.na(case$version)) paste0("// VERSION: ", case$version, "_00-00-00_UTC")
    writeLines(c(header, lines), src, useBytes = TRUE)
    said <- conditions(psl_download(url))
    if (is.na(case$message)) {
      expect_identical(said$message, "", label = label)
    } else {
      expect_match(said$message, case$message, label = label)
    }
    if (is.na(case$warning)) {
      expect_identical(said$warning, "", label = label)
    } else {
      expect_match(said$warning, case$warning, label = label)
      expect_true("vorn_warning_list" %in% strsplit(said$class, " ")[[1]], label = label)
    }
    expect_identical(list_date(dest), case$date, label = label)
    expect_identical(psl_default_file() == dest, case$default, label = label)
    # The rules and the matcher say so, the undated with their download day.
    rules <- suppressWarnings(psl_rules(dest))
    expect_identical(attr(rules, "date"), case$date, label = label)
    shown <- if (is.na(case$date)) paste0("undated (downloaded ", day(0), ")") else case$date
    printed <- capture.output(print(psl_matcher(rules)))
    expect_true(any(grepl(shown, printed, fixed = TRUE)), label = label)
    expect_false(any(grepl(paste0("date: +", day(0)), printed)) && is.na(case$date), label = label)
  }
})

test_that("an undated download outranks the copies it was chosen over, and no newer one", {
  local_cache()
  dest <- download_dest()
  lines <- undated_lines()
  bundled <- attr(psl_rules(bundled_file()), "date")
  src <- tempfile(fileext = ".dat")
  writeLines(lines, src, useBytes = TRUE)
  suppressMessages(psl_download(paste0("file://", src)))
  # The list records what it was chosen over and where it came from.
  meta <- read_record(readLines(dest, n = 5L))
  expect_identical(unname(meta["chosen_over"]), bundled)
  expect_identical(unname(meta["url"]), paste0("file://", src))
  expect_identical(list_info(dest)$over, bundled)
  expect_false(file.exists(date_file(dest)))
  # Caches of earlier versions keep that record in a file beside the list:
  # chosen over (NA: a download by an earlier vorn still, which dated it by
  # the day), whether it is the default
  writeLines(lines, dest, useBytes = TRUE)
  cases <- data.frame(over = c(bundled, "2026-01-01", NA), default = c(TRUE, FALSE, FALSE))
  for (i in seq_len(nrow(cases))) {
    fields <- data.frame(url = "https://example.org/psl.dat",
                         downloaded = paste(day(0), "10:00:00 UTC"))
    fields$date <- if (is.na(cases$over[i])) day(0)
    fields$chosen_over <- cases$over[i]
    write.dcf(fields, date_file(dest))
    expect_identical(psl_default_file() == dest, cases$default[i], label = cases$over[i])
    expect_identical(list_date(dest), NA_character_)
  }
  # A file put there by hand, whatever its time, does not outrank the bundled list.
  unlink(date_file(dest))
  writeLines(lines[1:3], dest)
  Sys.setFileTime(dest, as.POSIXct("2099-01-01", tz = "UTC"))
  expect_true(is.na(list_date(dest)))
  expect_identical(psl_default_file(), bundled_file())
})

test_that("psl_download() says when it puts an older list in place of a newer one", {
  local_cache()
  dest <- download_dest()
  lines <- undated_lines()
  src <- tempfile(fileext = ".dat")
  url <- paste0("file://", src)
  fetch <- function(version) {
    writeLines(c(paste0("// VERSION: ", version, "_00-00-00_UTC"), lines), src, useBytes = TRUE)
    conditions(psl_download(url))$message
  }
  expect_identical(fetch(day(0)), "")
  expect_match(fetch("2026-08-20"),
               paste0("\\(2026-08-20\\) is the default now, in place of a newer one \\(",
                      day(0), "\\)\\. `psl_download\\(revert = TRUE\\)` goes back to the ",
                      "bundled list"))
  expect_identical(psl_default_file(), dest)
  expect_identical(fetch("2026-08-21"), "")
  # With the option set, the download waits for it to be unset.
  options(vorn.psl_file = bundled_file())
  expect_match(fetch(day(0)), "Option `vorn.psl_file` names the default list")
  options(vorn.psl_file = NULL)
  expect_identical(psl_default_file(), dest)
  # revert = TRUE goes back to the bundled list.
  expect_identical(psl_download(revert = TRUE), bundled_file())
  expect_false(file.exists(dest) || file.exists(date_file(dest)))
  expect_identical(registrable_domain("news.bbc.co.uk"), "bbc.co.uk")
})

test_that("list files read with a VERSION line that gives no date are undated, with a warning", {
  file <- tempfile(fileext = ".dat")
  for (version in c("2026-13-45", "2099-01-01", "soon")) {
    writeLines(c(paste("// VERSION:", version), "com"), file)
    expect_warning(rules <- psl_rules(file),
                   paste0("'// VERSION: ", version, "', which gives no real date"),
                   class = "vorn_warning_list")
    expect_identical(attr(rules, "date"), NA_character_)
  }
  writeLines(c("// VERSION: 2025-06-30_12-00-00_UTC", "com"), file)
  expect_identical(attr(expect_silent(psl_rules(file)), "date"), "2025-06-30")
  expect_identical(attr(psl_rules(text = readLines(file)), "date"), NA_character_)
})

test_that("a much smaller list is refused unless forced", {
  local_cache()
  lines <- undated_lines()
  small <- tempfile(fileext = ".dat")
  # A whole list (both sections, all markers) with a fifth of the rules.
  writeLines(lines[c(1:2000, grep("===", lines, fixed = TRUE))], small, useBytes = TRUE)
  url <- paste0("file://", small)
  expect_error(psl_download(url), "under 90% of the .* `force = TRUE`",
               class = "vorn_error_download")
  expect_false(file.exists(download_dest()))
  expect_message(expect_identical(psl_download(url, force = TRUE), download_dest()), "undated")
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

test_that("a copy of a list keeps the list's own date; the file's time dates the system's copy alone", {
  local_cache()
  # The bundled list carries its date, as the list publicsuffix.org serves does.
  copy <- tempfile(fileext = ".dat")
  file.copy(bundled_file(), copy)
  expect_identical(attr(psl_rules(copy), "date"), "2026-08-19")
  options(vorn.psl_file = copy)
  expect_true(any(grepl("2026-08-19", capture.output(print(psl_matcher())), fixed = TRUE)))
  options(vorn.psl_file = NULL)
  # A copy of a list without a VERSION line (as Debian's) is undated,
  # whatever its time says.
  lines <- readLines(bundled_file(), encoding = "UTF-8")
  undated <- tempfile(fileext = ".dat")
  writeLines(lines[!startsWith(lines, "// VERSION:")], undated, useBytes = TRUE)
  Sys.setFileTime(undated, as.POSIXct("2023-02-09", tz = "UTC"))
  expect_identical(attr(psl_rules(undated), "date"), NA_character_)
  expect_identical(list_date(undated), NA_character_)
  system <- system_list_files()
  if (file.exists(system) && !any(grepl("^// VERSION:", readLines(system, n = 50L)))) {
    expect_identical(list_date(system), format(file.mtime(system), "%Y-%m-%d", tz = "UTC"))
  }
})
