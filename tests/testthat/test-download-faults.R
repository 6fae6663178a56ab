# psl_download() when things go wrong on the way: a full disk, a server that
# stalls, cuts the body short or never stops, lists too large, downloads
# side by side into one cache, a download killed, a read-only cache. After
# every failure the list in place is as it was, and the message says so.

bundled_url <- function() paste0("file://", bundled_file())

file_bytes <- function(path) readBin(path, "raw", file.size(path))

dir_files <- function(dir) sort(list.files(dir, all.files = TRUE, no.. = TRUE))

test_that("a full disk installs nothing, and the list in place stays", {
  dir <- local_tmpfs("520k")
  dest <- file.path(dir, "public_suffix_list.dat")
  url <- paste0("file://", list_file(compress = "gzip"))
  # Room for the compressed download (90 KB), not for the list it holds.
  filler <- file.path(dir, "filler")
  writeBin(raw(270 * 1024), filler)
  err <- expect_error(psl_download(url, dest), class = "vorn_error_download")
  expect_match(conditionMessage(err), "could not be written in full")
  expect_match(conditionMessage(err), paste0("Nothing was installed at '", dest, "'"), fixed = TRUE)
  expect_identical(dir_files(dir), "filler")
  # With a list in place, that list stays, whole.
  unlink(filler)
  expect_identical(psl_download(url, dest), dest)
  before <- file_bytes(dest)
  writeBin(raw(520 * 1024 - length(before) - 150 * 1024), filler)
  err <- expect_error(psl_download(url, dest), class = "vorn_error_download")
  expect_match(conditionMessage(err), paste0("The list at '", dest, "' stays as it was"),
               fixed = TRUE)
  expect_identical(file_bytes(dest), before)
  expect_identical(dir_files(dir), c("filler", "public_suffix_list.dat"))
  expect_identical(registrable_domain("a.b.github.io", matcher = psl_matcher(psl_rules(dest))),
                   "b.github.io")
})

test_that("downloads that stall, are cut short, never end or fail leave the list in place", {
  skip_on_cran()
  skip_on_os("windows")
  dest <- file.path(tempfile(), "public_suffix_list.dat")
  psl_download(bundled_url(), dest)
  before <- file_bytes(dest)
  old <- options(timeout = 3)
  on.exit(options(old), add = TRUE)
  # server mode, what the message says
  cases <- data.frame(
    mode = c("stall", "cut", "grow", "missing"),
    error = c("Timeout of 3 seconds", "partial file", "larger than 16 MiB", "404 Not Found")
  )
  for (i in seq_len(nrow(cases))) {
    mode <- cases$mode[i]
    server <- local_server(bundled_file(), mode, requests = 1L, seconds = 15)
    err <- expect_error(psl_download(server$url, dest), class = "vorn_error_download", label = mode)
    expect_match(conditionMessage(err), cases$error[i], label = mode)
    expect_match(conditionMessage(err), "^(Could not download|Did not install) the list from",
                 label = mode)
    expect_false(grepl("Could not download.*Did not install", conditionMessage(err)), label = mode)
    expect_match(conditionMessage(err), paste0("The list at '", dest, "' stays as it was"),
                 fixed = TRUE, label = mode)
    expect_identical(file_bytes(dest), before, label = mode)
    expect_identical(dir_files(dirname(dest)), basename(dest), label = mode)
  }
  # A gzip list that was cut before it was served, served whole.
  gz <- list_file(compress = "gzip")
  cut_gz <- tempfile(fileext = ".gz")
  writeBin(file_bytes(gz)[seq_len(file.size(gz) %/% 2)], cut_gz)
  server <- local_server(cut_gz, "whole")
  err <- expect_error(psl_download(server$url, dest), class = "vorn_error_download")
  expect_match(conditionMessage(err), paste0("Did not install the list from '", server$url,
                                             "': List '", server$url, "' is not a complete gzip ",
                                             "file (unexpected end of file)"), fixed = TRUE)
  expect_match(conditionMessage(err), "stays as it was")
  expect_identical(file_bytes(dest), before)
  # And a whole list served whole is installed.
  server <- local_server(bundled_file(), "whole")
  expect_identical(psl_download(server$url, dest), dest)
  expect_identical(list_info(dest)$url, server$url)
})

test_that("lists too large, in bytes or in rules, are refused before they are parsed", {
  skip_on_cran()
  lines <- readLines(bundled_file(), encoding = "UTF-8")
  end <- grep("===END PRIVATE DOMAINS===", lines, fixed = TRUE)
  with_rules <- function(n) {
    list_file(c(lines[seq_len(end - 1)], sprintf("r%d.example", seq_len(n)),
                lines[end:length(lines)]))
  }
  dest <- file.path(tempfile(), "public_suffix_list.dat")
  psl_download(bundled_url(), dest)
  before <- file_bytes(dest)
  # Over 16 MiB as text, plain or compressed (a gzip bomb of 20 MiB).
  big <- with_rules(1.3e6)
  expect_gt(file.size(big), 16 * 1048576)
  bomb <- tempfile(fileext = ".gz")
  system(sprintf("yes a.example | head -c 20971520 | gzip -1 > %s", shQuote(bomb)))
  for (path in c(big, bomb)) {
    err <- expect_error(psl_download(paste0("file://", path), dest, force = TRUE),
                        class = "vorn_error_download")
    expect_match(conditionMessage(err), "16 MiB")
    expect_match(conditionMessage(err), "stays as it was")
    expect_identical(file_bytes(dest), before)
  }
  # Four times the rules of the list it would replace: refused unless forced.
  many <- paste0("file://", with_rules(3 * 10248))
  err <- expect_error(psl_download(many, dest), "holds 40992 rules, more than 3 times the 10248",
                      class = "vorn_error_download")
  expect_match(conditionMessage(err), "`force = TRUE` installs it anyway")
  expect_identical(file_bytes(dest), before)
  expect_identical(psl_download(many, dest, force = TRUE), dest)
  expect_identical(nrow(psl_rules(dest)), 40992L)
})

# Runs psl_download() of `url` into `dest` in a process of its own, in the
# background; its PID goes to `pid_file`, "done" to `done` when it ends.
background_download <- function(url, dest, pid_file = tempfile(), done = tempfile()) {
  script <- tempfile(fileext = ".R")
  writeLines(c("a <- commandArgs(TRUE)",
               "writeLines(as.character(Sys.getpid()), a[3])",
               "r <- tryCatch(suppressMessages(vorn::psl_download(a[1], a[2])),",
               "              error = function(e) conditionMessage(e))",
               "writeLines(r, a[4])"), script)
  system2(file.path(R.home("bin"), "Rscript"), shQuote(c(script, url, dest, pid_file, done)),
          stdout = FALSE, stderr = FALSE, wait = FALSE,
          env = paste0("R_LIBS=", shQuote(paste(.libPaths(), collapse = .Platform$path.sep))))
  list(pid_file = pid_file, done = done)
}

wait_for <- function(files, seconds = 60) {
  until <- Sys.time() + seconds
  while (!all(file.exists(files)) && Sys.time() < until) Sys.sleep(0.05)
  all(file.exists(files))
}

test_that("concurrent downloads into one cache leave a list and its record together", {
  skip_on_cran()
  skip_on_os("windows")
  lines <- readLines(bundled_file(), encoding = "UTF-8")
  dir <- tempfile()
  dest <- file.path(dir, "public_suffix_list.dat")
  # Eight lists, each dated by its VERSION line and named by that date.
  days <- sprintf("2026-09-%02d", 1:8)
  urls <- vapply(days, function(d) {
    src <- file.path(tempdir(), paste0("psl-", d, ".dat"))
    writeLines(c(paste0("// VERSION: ", d, "_00-00-00_UTC"), lines), src, useBytes = TRUE)
    paste0("file://", src)
  }, "")
  # What one read of the list says: its date, and the URL its record names.
  pair <- function() {
    seen <- first_lines(dest, 60L)
    unname(c(list_version(seen)$date, sub("^.*psl-(.*)\\.dat$", "\\1", read_record(seen)["url"])))
  }
  for (round in 1:3) {
    jobs <- lapply(sample(urls), background_download, dest = dest)
    done <- vapply(jobs, `[[`, "", "done")
    reads <- 0L
    while (!all(file.exists(done))) {
      if (file.exists(dest)) {
        seen <- pair()
        expect_identical(seen[2], seen[1], label = paste("round", round))
        reads <- reads + 1L
      }
    }
    expect_true(wait_for(done))
    expect_identical(unique(unlist(lapply(done, readLines))), dest)
    seen <- pair()
    expect_identical(seen[2], seen[1])
    expect_true(seen[1] %in% days)
    expect_identical(dir_files(dir), basename(dest))
  }
})

test_that("a download killed mid-way leaves nothing that the next one does not remove", {
  skip_on_cran()
  skip_on_os("windows")
  skip_if(!file.exists("/proc/self"), "no /proc")
  dir <- tempfile()
  dest <- file.path(dir, "public_suffix_list.dat")
  psl_download(bundled_url(), dest)
  before <- file_bytes(dest)
  old <- options(timeout = 30)
  on.exit(options(old), add = TRUE)
  server <- local_server(bundled_file(), "stall", requests = 1L, seconds = 30)
  job <- background_download(server$url, dest)
  until <- Sys.time() + 20
  while (!length(server$requests()) && Sys.time() < until) Sys.sleep(0.05)
  expect_length(server$requests(), 1L)
  Sys.sleep(0.5)
  pid <- as.integer(readLines(job$pid_file))
  tools::pskill(pid, tools::SIGKILL)
  until <- Sys.time() + 10
  while (dir.exists(file.path("/proc", pid)) && Sys.time() < until) Sys.sleep(0.05)
  expect_identical(file_bytes(dest), before)
  # What downloads killed while writing leave: a part of that process, and
  # an earlier vorn's temporaries, two hours old.
  part <- file.path(dir, paste0(basename(dest), ".part-", Sys.info()[["nodename"]], "-", pid,
                                "-1a2b3c"))
  earlier <- file.path(dir, c("psl-4d5e6f.dat", "psl-4d5e6f.dat.date"))
  for (f in c(part, earlier)) writeBin(raw(1000), f)
  Sys.setFileTime(earlier, Sys.time() - 7200)
  # A part of a download still running (this process) stays.
  mine <- part_file(dest)
  writeBin(raw(10), mine)
  expect_identical(psl_download(bundled_url(), dest), dest)
  expect_identical(dir_files(dir), sort(c(basename(dest), basename(mine))))
  unlink(mine)
})

test_that("a read-only cache: revert and downloads are errors, and the list stays", {
  skip_on_os("windows")
  dir <- if (Sys.info()[["effective_user"]] == "root") local_tmpfs("2m") else tempfile()
  dest <- file.path(dir, "public_suffix_list.dat")
  psl_download(bundled_url(), dest)
  before <- file_bytes(dest)
  undo <- make_read_only(dir)
  on.exit(undo(), add = TRUE)
  expect_error(psl_download(dest = dest, revert = TRUE),
               paste0("Could not remove the list at '", dest, "'"), fixed = TRUE,
               class = "vorn_error_download")
  err <- expect_error(psl_download(bundled_url(), dest), class = "vorn_error_download")
  expect_match(conditionMessage(err), paste0("The list at '", dest, "' stays as it was"),
               fixed = TRUE)
  expect_identical(file_bytes(dest), before)
  undo()
  expect_identical(psl_download(dest = dest, revert = TRUE), psl_default_file())
  expect_false(file.exists(dest))
})

test_that("the list holds its own record: one beside it that cannot be replaced is no matter", {
  dest <- file.path(tempfile(), "public_suffix_list.dat")
  dir.create(date_file(dest), recursive = TRUE)
  writeLines("x", file.path(date_file(dest), "x"))
  lines <- readLines(bundled_file(), encoding = "UTF-8")
  src <- list_file(c("// VERSION: 2026-09-01_00-00-00_UTC", lines))
  expect_identical(psl_download(paste0("file://", src), dest), dest)
  info <- list_info(dest)
  expect_identical(info$date, "2026-09-01")
  expect_identical(info$url, paste0("file://", src))
  today <- format(Sys.time(), "%Y-%m-%d", tz = "UTC")
  expect_identical(info$downloaded, today)
  rules <- psl_rules(dest)
  expect_identical(attr(rules, "date"), "2026-09-01")
  expect_identical(attr(rules, "downloaded"), today)
  # A copy of the download alone says all of that too.
  copy <- tempfile(fileext = ".dat")
  file.copy(dest, copy)
  fields <- c("date", "downloaded", "url")
  expect_identical(list_info(copy)[fields], info[fields])
})
