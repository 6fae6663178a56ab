# Each bad list, wherever it enters (a file, text, the option, a download,
# the command line), is refused with an error that says why, and the good
# list still answers afterwards.

test_that("bad lists are refused as files and as text", {
  for (name in names(bad_lists())) {
    path <- bad_lists()[[name]]
    expected <- bad_list_errors[[name]]
    if (is.na(expected)) {
      expect_identical(nrow(psl_rules(path)), nrow(psl_rules(bundled_file())), label = name)
      next
    }
    expect_error(psl_rules(path), expected, class = "vorn_error_list", label = name)
    lines <- readLines(path, encoding = "UTF-8", warn = FALSE)
    if (length(lines)) {
      expect_error(psl_rules(text = lines), expected, class = "vorn_error_list", label = name)
    }
  }
  expect_error(psl_rules(text = character()), "`text` holds no rules", class = "vorn_error_list")
  expect_identical(public_suffix("news.bbc.co.uk"), "co.uk")
})

test_that("bad lists named by the option stop every answer, naming the option", {
  old <- options(vorn.psl_file = NULL)
  on.exit(options(old), add = TRUE)
  for (name in names(bad_lists())) {
    options(vorn.psl_file = bad_lists()[[name]])
    expected <- bad_list_errors[[name]]
    if (is.na(expected)) {
      expect_identical(registrable_domain("news.bbc.co.uk"), "bbc.co.uk", label = name)
    } else {
      expect_error(registrable_domain("news.bbc.co.uk"),
                   paste0("Option `vorn.psl_file` names an unusable list: .*", expected),
                   class = "vorn_error_list", label = name)
    }
  }
  for (bad in list(1, c("a", "b"), NA_character_, "")) {
    options(vorn.psl_file = bad)
    expect_error(public_suffix("a.com"), "Option `vorn.psl_file` must be the path of a list file",
                 class = "vorn_error_input")
  }
  options(vorn.psl_file = tempdir())
  expect_error(public_suffix("a.com"), "Option `vorn.psl_file` names '.*', which is a directory")
  options(vorn.psl_file = NULL)
  expect_identical(registrable_domain("news.bbc.co.uk"), "bbc.co.uk")
  # "" is a bad value, not the option unset: refused after a default list
  # was read too.
  options(vorn.psl_file = "")
  expect_error(public_suffix("a.com"), "Option `vorn.psl_file` must be the path of a list file",
               class = "vorn_error_input")
})

test_that("bad downloads never replace the list in place", {
  dest <- file.path(tempfile(), "public_suffix_list.dat")
  good_url <- paste0("file://", bundled_file())
  expect_identical(psl_download(good_url, dest), dest)
  before <- readBin(dest, "raw", file.size(dest))
  for (name in names(bad_lists())) {
    url <- paste0("file://", bad_lists()[[name]])
    if (is.na(bad_list_errors[[name]])) {
      expect_identical(psl_download(url, dest), dest, label = name)
      next
    }
    err <- expect_error(psl_download(url, dest), class = "vorn_error_download", label = name)
    expect_match(conditionMessage(err), paste0("from '", url, "'"), fixed = TRUE)
    expect_false(grepl("psl-", conditionMessage(err), fixed = TRUE))
  }
  # The gzip download was installed as text: the list in place is the good
  # one, below the lines that say where and when it was fetched.
  record <- function(bytes) sum(startsWith(strsplit(rawToChar(bytes), "\n")[[1]], "// vorn download, "))
  after <- readBin(dest, "raw", file.size(dest))
  expect_identical(record(after), 3L)
  strip <- function(bytes) sub("^(// vorn download, [^\n]*\n)+", "", rawToChar(bytes))
  expect_identical(strip(after), strip(before))
  expect_identical(strip(after), rawToChar(readBin(bundled_file(), "raw", file.size(bundled_file()))))
  # Nothing beside it: no temporaries, and the record is in the list itself.
  expect_identical(list.files(dirname(dest), all.files = TRUE, no.. = TRUE),
                   "public_suffix_list.dat")
  expect_identical(registrable_domain("news.bbc.co.uk", matcher = psl_matcher(psl_rules(dest))),
                   "bbc.co.uk")
})

test_that("bad lists on the command line exit 1 and write no rows", {
  skip_cli()
  for (name in names(bad_lists())) {
    res <- run_vorn(c("--list", bad_lists()[[name]]), input = "news.bbc.co.uk")
    if (is.na(bad_list_errors[[name]])) {
      expect_identical(res$status, 0L, label = name)
      expect_match(res$out[2], "^news\\.bbc\\.co\\.uk\tnews\tbbc\\.co\\.uk\tco\\.uk\ticann$")
    } else {
      expect_identical(res$status, 1L, label = name)
      expect_identical(res$out, character(), label = name)
      expect_match(paste(res$err, collapse = "\n"), bad_list_errors[[name]], label = name)
    }
  }
})

test_that("pipes and FIFOs are read whole, compressed or not", {
  skip_on_os("windows")
  skip_if(Sys.which("mkfifo") == "", "no mkfifo")
  fifo <- tempfile()
  system2("mkfifo", fifo)
  on.exit(unlink(fifo), add = TRUE)
  for (source in c(bundled_file(), bad_lists()$gzip)) {
    # A writer in the background; the read below blocks until it opens.
    system(sprintf("cat %s > %s &", shQuote(source), shQuote(fifo)))
    rules <- psl_rules(fifo)
    expect_identical(nrow(rules), nrow(psl_rules(bundled_file())))
    expect_identical(attr(rules, "source"), fifo)
  }
  system(sprintf(": > %s &", shQuote(fifo)))
  expect_error(psl_rules(fifo), "holds no rules", class = "vorn_error_list")
  # A connection, opened or not, in text or binary mode.
  expect_identical(nrow(psl_rules(gzfile(bad_lists()$gzip))), nrow(psl_rules(bundled_file())))
  con <- file(bundled_file(), "r")
  expect_identical(nrow(psl_rules(con)), nrow(psl_rules(bundled_file())))
  close(con)
})
