# Lists in every form they reach vorn in (files, FIFOs, connections, the
# option; plain, gzip, bzip2, xz; whole, in several members, cut short or
# corrupt): read whole, or refused naming the file, never in part.

skip_if_no_tools <- function() {
  skip_on_os("windows")
  for (tool in c("gzip", "bzip2", "xz")) skip_if(!nzchar(Sys.which(tool)), paste("no", tool))
}

# Own rules in two halves, each compressed on its own and joined (as
# `cat a.gz b.gz`, `>>` and pbzip2 make them).
two_members <- function(type, n = 2000L) {
  rules <- sprintf("r%d.example", seq_len(n))
  a <- list_file(rules[seq_len(n / 2)], type)
  b <- list_file(rules[-seq_len(n / 2)], type)
  joined <- tempfile(fileext = paste0(".", tools::file_ext(a)))
  writeBin(c(readBin(a, "raw", file.size(a)), readBin(b, "raw", file.size(b))), joined)
  list(path = joined, rules = rules)
}

test_that("lists in several gzip members or bzip2 and xz streams are read whole", {
  skip_if_no_tools()
  old <- options(vorn.psl_file = NULL)
  on.exit(options(old), add = TRUE)
  for (type in c("gzip", "bzip2", "xz")) {
    made <- two_members(type)
    expect_identical(psl_rules(made$path)$rule, made$rules, label = type)
    # An unopened connection on the file, and one opened by the caller.
    expect_identical(psl_rules(file(made$path))$rule, made$rules, label = type)
    con <- file(made$path, "rb")
    expect_identical(psl_rules(con)$rule, made$rules, label = type)
    close(con)
    options(vorn.psl_file = made$path)
    expect_identical(public_suffix(c("a.r1.example", "a.r2000.example")),
                     c("r1.example", "r2000.example"), label = type)
    options(vorn.psl_file = NULL)
  }
})

test_that("cut or corrupt compressed lists are errors naming the file, wherever they enter", {
  skip_if_no_tools()
  old <- options(vorn.psl_file = NULL)
  on.exit(options(old), add = TRUE)
  for (type in c("gzip", "bzip2", "xz")) {
    whole <- list_file(compress = type)
    bytes <- readBin(whole, "raw", file.size(whole))
    n <- length(bytes)
    corrupt <- bytes
    corrupt[n %/% 2] <- xor(corrupt[n %/% 2], as.raw(0xff))
    faults <- list(half = bytes[seq_len(n %/% 2)],
                   `all but the last 3 bytes` = bytes[seq_len(n - 3)],
                   `one byte flipped` = corrupt)
    for (fault in names(faults)) {
      label <- paste(type, fault)
      path <- tempfile(fileext = ".dat")
      writeBin(faults[[fault]], path)
      expected <- paste0("List '", path, "' is not a complete ", type, " file")
      expect_error(psl_rules(path), expected, fixed = TRUE, class = "vorn_error_list",
                   label = label)
      expect_error(psl_rules(file(path)), expected, fixed = TRUE, class = "vorn_error_list",
                   label = label)
      options(vorn.psl_file = path)
      expect_error(registrable_domain("a.b.github.io"), expected, fixed = TRUE,
                   class = "vorn_error_list", label = label)
      options(vorn.psl_file = NULL)
    }
  }
  expect_identical(registrable_domain("a.b.github.io"), "b.github.io")
})

test_that("cut compressed lists through a FIFO are refused too", {
  skip_if_no_tools()
  skip_if(Sys.which("mkfifo") == "", "no mkfifo")
  fifo <- tempfile()
  system2("mkfifo", shQuote(fifo))
  on.exit(unlink(fifo), add = TRUE)
  for (type in c("gzip", "bzip2", "xz")) {
    made <- two_members(type)
    bytes <- readBin(made$path, "raw", file.size(made$path))
    cut <- tempfile()
    writeBin(bytes[seq_len(length(bytes) - 3)], cut)
    system(sprintf("cat %s > %s &", shQuote(made$path), shQuote(fifo)))
    expect_identical(psl_rules(fifo)$rule, made$rules, label = type)
    system(sprintf("cat %s > %s &", shQuote(cut), shQuote(fifo)))
    expect_error(psl_rules(fifo), paste0("'", fifo, "' is not a complete ", type), fixed = TRUE,
                 class = "vorn_error_list", label = type)
  }
})

# Runs `code` (R code reading the list in the file given as its argument)
# in a fresh R process under a memory limit; returns its output, the last
# line its peak memory in MB.
peak_of <- function(code, path, limit_kb = 2500000) {
  skip_if(!file.exists("/proc/self/status"), "no /proc")
  script <- tempfile(fileext = ".R")
  writeLines(c("path <- commandArgs(TRUE)[1]", code,
               "hwm <- grep('^VmHWM', readLines('/proc/self/status'), value = TRUE)",
               "cat(as.numeric(gsub('[^0-9]', '', hwm)) / 1024, '\\n')"), script)
  env <- paste0("R_LIBS=", shQuote(paste(.libPaths(), collapse = .Platform$path.sep)))
  limited <- shQuote(sprintf('ulimit -v %d; exec "$@"', limit_kb))
  suppressWarnings(system2("bash", c("-c", limited, "limit", file.path(R.home("bin"), "Rscript"),
                                     shQuote(script), shQuote(path)),
                           stdout = TRUE, stderr = TRUE, env = env, timeout = 120))
}

test_that("a cut gzip list and a gzip bomb are refused in bounded memory", {
  skip_if_no_tools()
  skip_on_cran()
  code <- c("r <- tryCatch(vorn::psl_rules(path), error = function(e) e)",
            "cat(class(r)[1], conditionMessage(r), '\\n')")
  whole <- list_file(compress = "gzip")
  cut <- tempfile(fileext = ".gz")
  writeBin(readBin(whole, "raw", file.size(whole))[seq_len(file.size(whole) %/% 2)], cut)
  out <- peak_of(code, cut)
  expect_match(out[1],
               "^vorn_error_list .*is not a complete gzip file \\(unexpected end of file\\)")
  expect_lt(as.numeric(out[length(out)]), 400)
  # 96 MiB of rules in under 1 MiB: refused after at most 64 MiB is read.
  bomb <- tempfile(fileext = ".gz")
  system(sprintf("yes a.example | head -c 100663296 | gzip -1 > %s", shQuote(bomb)))
  out <- peak_of(code, bomb)
  expect_match(out[1], "^vorn_error_list .*holds more than 64 MiB of text")
  expect_lt(as.numeric(out[length(out)]), 600)
})

test_that("file names are taken literally: 'stdin' is a file, a URL-like path a path", {
  skip_on_os("windows")
  dir <- tempfile()
  dir.create(dir)
  old <- setwd(dir)
  on.exit(setwd(old), add = TRUE)
  writeLines("inthefilenamedstdin", "./stdin")
  expect_identical(psl_rules("stdin")$rule, "inthefilenamedstdin")
  # A file whose path reads as a URL, while a server at that address serves
  # another list: the file is read and the server never asked.
  web <- tempfile()
  writeLines("fromtheweb", web)
  server <- local_server(web, requests = 1L, seconds = 5)
  path <- sub("^http://", "http:/", server$url)
  dir.create(dirname(path), recursive = TRUE)
  writeLines("fromthedisk", path)
  expect_identical(psl_rules(path)$rule, "fromthedisk")
  path2 <- server$url
  expect_true(file.exists(path2))
  expect_identical(psl_rules(path2)$rule, "fromthedisk")
  expect_identical(server$requests(), character())
})

test_that("a list larger than any Public Suffix List is refused unread", {
  skip_on_cran()
  path <- tempfile()
  con <- file(path, "wb")
  block <- charToRaw(strrep("a.example\n", 104858))
  for (i in 1:65) writeBin(block, con)
  close(con)
  expect_gt(file.size(path), 64 * 1048576)
  expect_error(psl_rules(path), "holds more than 64 MiB of text", class = "vorn_error_list")
  unlink(path)
})

test_that("`vorn --list` reads lists as psl_rules() does: whole, or exit 1", {
  skip_cli()
  skip_if_no_tools()
  for (type in c("gzip", "bzip2", "xz")) {
    made <- two_members(type)
    res <- run_vorn(c("--list", made$path, "-c", "registrable_domain"), input = "a.b.r2000.example")
    expect_identical(res$status, 0L, label = type)
    expect_identical(res$out[2], "b.r2000.example", label = type)
    bytes <- readBin(made$path, "raw", file.size(made$path))
    cut <- tempfile()
    writeBin(bytes[seq_len(length(bytes) - 3)], cut)
    res <- run_vorn(c("--list", cut), input = "a.b.r2000.example")
    expect_identical(res$status, 1L, label = type)
    expect_identical(res$out, character(), label = type)
    expect_match(paste(res$err, collapse = "\n"), paste0("'", cut, "' is not a complete ", type),
                 fixed = TRUE, label = type)
  }
})

test_that("a list that merely starts like bzip2 is text; a zstd list is refused", {
  # The same first-bytes test as the command line's input.
  text <- tempfile()
  writeLines(c("BZh9com", "co.uk"), text)
  expect_identical(psl_rules(text)$rule, c("BZh9com", "co.uk"))
  zstd <- tempfile()
  writeBin(as.raw(c(0x28, 0xb5, 0x2f, 0xfd, 0x24, 0x0c, 0x61, 0x00, 0x01, 0x02)), zstd)
  expect_error(psl_rules(zstd), paste0("List '", zstd, "' is zstd compressed"), fixed = TRUE,
               class = "vorn_error_list")
})
