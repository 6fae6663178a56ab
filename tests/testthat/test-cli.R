# The `vorn` command-line tool, run as a shell would run it: a fresh R
# process on the installed script, with files and standard input.

# TSV lines to a list of columns named by the header. Stops on rows whose
# field count differs from the header's.
parse_tsv <- function(lines) {
  # A sentinel field keeps trailing empty fields, which strsplit() drops;
  # bytes, because the output may echo invalid UTF-8 input.
  rows <- strsplit(paste0(lines, "\t."), "\t", fixed = TRUE, useBytes = TRUE)
  rows <- lapply(rows, function(r) r[-length(r)])
  width <- lengths(rows)
  if (any(width != width[1])) stop("ragged TSV: rows have ", toString(unique(width)), " fields")
  cols <- lapply(seq_len(width[1]), function(j) {
    v <- vapply(rows[-1], `[`, "", j)
    Encoding(v) <- "UTF-8"
    v
  })
  names(cols) <- rows[[1]]
  cols
}

# Columns as the tool should write them: NA as an empty field. (Compared as
# strings because waldo, behind expect_identical(), takes "NA" for NA.)
as_fields <- function(df) {
  lapply(as.list(df), function(v) {
    v[is.na(v)] <- ""
    v
  })
}

# A run that went well: status 0, and nothing on standard error but, where
# the lines held "a\tb.com" (below), the one warning that its tab gets.
expect_clean_run <- function(res) {
  expect_identical(res$status, 0L)
  expect_identical(setdiff(res$err, tab_warning), character())
  expect_lte(sum(res$err == tab_warning), 1L)
}
tab_warning <- paste("vorn: warning: 1 name held a tab or line break inside, dropped as browsers",
                     "drop them: \"a\\tb.com\" was read as \"ab.com\". Rows of fields need",
                     "splitting first.")

# The answers the tool is checked against read "a\tb.com" too: the
# warning its tab gets is tested on its own (test-cli-rows.R).
host_parts <- function(...) {
  withCallingHandlers(vorn::host_parts(...),
                      vorn_warning_input = function(w) invokeRestart("muffleWarning"))
}

bad_utf8 <- "b\xffd.example.com"
Encoding(bad_utf8) <- "UTF-8"

# Names of every kind: plain, URL, Unicode, punycode, private section, the
# default rule, IP, a bare public suffix, upper case, and invalid ones.
hosts <- c("www.example.com", "https://user@News.BBC.co.uk:443/world", "me.github.io",
           "www.\u98df\u72ee.\u516c\u53f8.cn", "xn--85x722f.xn--55qx5d.cn", "localhost",
           "10.0.0.1", "co.uk", "EXAMPLE.ORG.", "", "a\tb.com", bad_utf8)

test_that("default output is host_parts() of the lines, from files or standard input", {
  skip_cli()
  file <- write_raw_lines(hosts)
  runs <- list(
    file = run_vorn(file),
    stdin = run_vorn(input = hosts),
    dash = run_vorn("-", input = hosts)
  )
  expected <- as_fields(host_parts(hosts)[cli_default_columns])
  for (how in names(runs)) {
    res <- runs[[how]]
    expect_clean_run(res)
    expect_identical(parse_tsv(res$out), expected, label = how)
  }
})

test_that("files are read in the order given, standard input at '-'", {
  skip_cli()
  a <- write_raw_lines(hosts[1:3])
  b <- write_raw_lines(hosts[4:6])
  res <- run_vorn(c("-c", "input", a, "-", b), input = hosts[7:9])
  expect_clean_run(res)
  expect_identical(res$out[-1], hosts[c(1:3, 7:9, 4:6)])
})

test_that("--columns picks and orders columns; --no-header drops the header", {
  skip_cli()
  file <- write_raw_lines(hosts)
  parts <- host_parts(hosts)
  # The line as read, except that a tab would split the row.
  parts$input <- hosts
  parts$input[hosts == "a\tb.com"] <- "a b.com"
  cases <- list(
    list(args = c("-c", "public_suffix,input"), cols = c("public_suffix", "input")),
    list(args = "--columns=section,host", cols = c("section", "host")),
    list(args = c("--columns", "input,registrable_domain,input"),
         cols = c("input", "registrable_domain", "input")),
    list(args = "-chost", cols = "host"),
    # A single answer comes from its own function, not host_parts().
    list(args = c("-c", "registrable_domain,input"), cols = c("registrable_domain", "input"))
  )
  for (case in cases) {
    res <- run_vorn(c(case$args, file))
    expect_clean_run(res)
    expect_identical(parse_tsv(res$out), setNames(as_fields(parts[case$cols]), case$cols),
                     label = toString(case$args))
  }
  with_header <- run_vorn(c("-c", "input,host", file))
  without <- run_vorn(c("--no-header", "-c", "input,host", file))
  expect_clean_run(without)
  expect_length(without$out, length(hosts))
  expect_identical(without$out, with_header$out[-1])
})

test_that("--section chooses the rules that decide", {
  skip_cli()
  file <- write_raw_lines(hosts)
  outputs <- list()
  for (section in c("all", "icann", "private")) {
    for (args in list(c("-s", section), paste0("--section=", section))) {
      res <- run_vorn(c(args, file))
      expect_clean_run(res)
      expect_identical(parse_tsv(res$out),
                       as_fields(host_parts(hosts, section = section)[cli_default_columns]),
                       label = toString(args))
    }
    outputs[[section]] <- res$out
  }
  # The sections must lead to different answers, or the above proves little.
  expect_false(identical(outputs$all, outputs$icann))
  expect_false(identical(outputs$all, outputs$private))
})

test_that("--list uses the given list file instead of the default list", {
  skip_cli()
  list_file <- write_raw_lines(c(
    "// ===BEGIN ICANN DOMAINS===", "uk", "// ===END ICANN DOMAINS===",
    "// ===BEGIN PRIVATE DOMAINS===", "onlyhere", "// ===END PRIVATE DOMAINS==="
  ))
  input <- write_raw_lines(c("a.b.co.uk", "x.y.onlyhere", "www.example.com"))
  for (args in list(c("-l", list_file), paste0("--list=", list_file))) {
    res <- run_vorn(c(args, "-c", "registrable_domain,section", input))
    expect_clean_run(res)
    # With only "uk" as a rule, co.uk is registrable; com falls to the
    # default rule, which has no section.
    expect_identical(parse_tsv(res$out), list(
      registrable_domain = c("co.uk", "y.onlyhere", "example.com"),
      section = c("icann", "private", "")
    ), label = toString(args))
  }
})

test_that("chunk size and CRLF line ends don't change the output", {
  skip_cli()
  lines <- hosts[c(1:6, 8:9)]
  lf <- write_raw_lines(lines)
  crlf <- write_raw_lines(lines, eol = "\r\n")
  cols <- c("-c", "input,host,registrable_domain,section")
  reference <- run_vorn(c(cols, lf))
  expect_clean_run(reference)
  expect_length(reference$out, length(lines) + 1L)
  variants <- list(
    chunk_2 = c("--chunk", "2", lf),
    chunk_1 = c("-n1", lf),
    chunk_eq = c("--chunk=3", lf, lf),
    crlf = crlf,
    crlf_chunk_2 = c("-n", "2", crlf)
  )
  for (name in names(variants)) {
    res <- run_vorn(c(cols, variants[[name]]))
    expect_clean_run(res)
    expected <- reference$out
    # Two files: the header once, then the rows twice.
    if (name == "chunk_eq") expected <- c(expected, expected[-1])
    expect_identical(res$out, expected, label = name)
  }
})

test_that("bad usage exits 2, unreadable input or list exits 1, with a message only", {
  skip_cli()
  good <- write_raw_lines(hosts[1:2])
  missing <- file.path(tempdir(), "no-such-file.txt")
  dir <- tempdir()
  invalid_list <- write_raw_lines(c("com", "a..b"))
  cases <- list(
    list(args = "--bogus", status = 2L, msg = "unknown option '--bogus'"),
    list(args = c("-x", good), status = 2L, msg = "unknown option '-x'"),
    list(args = c("--section", "nope", good), status = 2L, msg = "section.*'nope'"),
    list(args = c(good, "--section"), status = 2L, msg = "'--section' needs a value"),
    list(args = c("-c", "host,nope", good), status = 2L, msg = "unknown column 'nope'"),
    list(args = c("-c", "host,", good), status = 2L, msg = "unknown column ''"),
    list(args = c("--chunk", "0", good), status = 2L, msg = "chunk.*'0'"),
    list(args = c("-n", "-3", good), status = 2L, msg = "chunk.*'-3'"),
    list(args = c("-n", "2.5", good), status = 2L, msg = "chunk.*'2.5'"),
    list(args = c("--no-header=yes", good), status = 2L, msg = "takes no value"),
    list(args = missing, status = 1L, msg = "no-such-file.txt.*no such file"),
    list(args = c(good, missing), status = 1L, msg = "no such file"),
    list(args = dir, status = 1L, msg = "directory"),
    list(args = c("-l", missing, good), status = 1L, msg = "list file.*no such file"),
    list(args = c("--list", dir, good), status = 1L, msg = "list file.*directory"),
    list(args = c("-l", invalid_list, good), status = 1L, msg = "invalid rule 'a..b'")
  )
  for (case in cases) {
    label <- toString(case$args)
    res <- run_vorn(case$args)
    expect_identical(res$status, case$status, label = label)
    expect_match(res$err[1], paste0("^vorn: .*", case$msg), label = label)
    expect_false(any(grepl("Error|Traceback|Execution halted", res$err)), label = label)
    # Inputs are checked first: no partial output.
    expect_identical(res$out, character(), label = label)
  }
})

test_that("--help and --version print and exit 0", {
  skip_cli()
  for (args in list("-h", "--help", c("--help", "--bogus"))) {
    res <- run_vorn(args)
    expect_clean_run(res)
    expect_identical(res$out[1], "Usage: vorn [options] [FILE ...]")
    for (opt in c("--columns", "--section", "--list", "--chunk", "--no-header", "--version")) {
      expect_true(any(grepl(opt, res$out, fixed = TRUE)), label = opt)
    }
  }
  res <- run_vorn("--version")
  expect_clean_run(res)
  rules <- psl_rules()
  # The library it was loaded from: the child has the same library paths.
  expect_identical(res$out, c(sprintf("vorn %s (from %s)", utils::packageVersion("vorn"),
                                      dirname(system.file(package = "vorn"))),
                              paste("default list:", attr(rules, "source")),
                              paste("list date:", attr(rules, "date")),
                              paste("Unicode:", unicode_version())))

  # A downloaded list with no VERSION line is undated, as a matcher prints it.
  src <- tempfile(fileext = ".dat")
  writeLines(c("// ===BEGIN ICANN DOMAINS===", "com", "// ===END ICANN DOMAINS===",
               "// ===BEGIN PRIVATE DOMAINS===", "a.com", "// ===END PRIVATE DOMAINS==="), src)
  fetched <- file.path(tempfile(), "list.dat")
  suppressMessages(psl_download(paste0("file://", src), fetched, force = TRUE))
  profile <- tempfile(fileext = ".R")
  writeLines(sprintf("options(vorn.psl_file = '%s')", fetched), profile)
  on.exit(unlink(c(src, dirname(fetched), profile), recursive = TRUE), add = TRUE)
  res <- run_vorn("--version", env = paste0("R_PROFILE_USER=", profile))
  expect_clean_run(res)
  expect_identical(res$out[3], sprintf("list date: undated (downloaded %s)",
                                       format(Sys.time(), "%Y-%m-%d", tz = "UTC")))
})

test_that("one row per LF-ended line: a lone CR or a NUL makes that row empty", {
  skip_cli()
  input <- tempfile()
  bytes <- c(charToRaw("www.example.com\r\nA\rB.com\nx"), as.raw(0), charToRaw("y.com\nnews.bbc.co.uk"))
  writeBin(bytes, input)
  res <- run_vorn(c("-c", "input,registrable_domain", input))
  expect_clean_run(res)
  expect_identical(res$out, c("input\tregistrable_domain", "www.example.com\texample.com",
                              "A B.com\t", "x y.com\t", "news.bbc.co.uk\tbbc.co.uk"))
})

test_that("--list reads a FIFO whole; an empty list exits 1", {
  skip_cli()
  skip_if(Sys.which("mkfifo") == "", "no mkfifo")
  fifo <- tempfile()
  system2("mkfifo", fifo)
  on.exit(unlink(fifo), add = TRUE)
  system(sprintf("gzip -c %s > %s &", shQuote(bundled_file()), shQuote(fifo)))
  res <- run_vorn(c("-c", "registrable_domain", "--list", fifo), input = "news.bbc.co.uk")
  expect_clean_run(res)
  expect_identical(res$out, c("registrable_domain", "bbc.co.uk"))
  system(sprintf(": > %s &", shQuote(fifo)))
  res <- run_vorn(c("--list", fifo), input = "news.bbc.co.uk")
  expect_identical(res$status, 1L)
  expect_match(res$err[1], "holds no rules")
})

test_that("the new columns and --known-only reach the command line", {
  skip_cli()
  input <- c("news.bbc.co.uk", "bbc.co.uk", "intranet", "http://[::1]/", "-")
  cols <- "input,subdomain,domain_without_suffix,registrable_domain,is_ip"
  res <- run_vorn(c("-c", cols, "--known-only"), input = input)
  expect_clean_run(res)
  expect_identical(res$out, c(gsub(",", "\t", cols),
                              "news.bbc.co.uk\tnews\tbbc\tbbc.co.uk\tFALSE",
                              "bbc.co.uk\t\tbbc\tbbc.co.uk\tFALSE",
                              "intranet\t\t\t\tFALSE",
                              "http://[::1]/\t\t\t\tTRUE",
                              "-\t\t\t\tFALSE"))
  res <- run_vorn(c("-c", "public_suffix", "-k"), input = c("intranet", "a.com"))
  expect_identical(res$out, c("public_suffix", "", "com"))
  res <- run_vorn(c("-c", "public_suffix"), input = c("intranet", "a.com"))
  expect_identical(res$out, c("public_suffix", "intranet", "com"))
  # Either form of a name under no rule.
  res <- run_vorn(c("-c", "registrable_domain", "-k"),
                  input = c("www.m\u00fcnchen.intranet", "www.xn--mnchen-3ya.intranet",
                            "www.xn--mnchen-3ya.de"))
  expect_identical(res$out, c("registrable_domain", "", "", "xn--mnchen-3ya.de"))
})

test_that("a failed or short write exits 1 and names its cause; a reader that leaves is no error", {
  skip_cli()
  input <- write_raw_lines(sprintf("www%d.example.com", 1:20000))
  partial <- tempfile()
  on.exit(unlink(c(input, partial)), add = TRUE)
  cases <- list(
    list(sh = "{vorn} > /dev/full", args = input, cause = "No space left on device"),
    list(sh = "{vorn} >&-", args = input, cause = "Bad file descriptor"),
    # Rows already written when the file reaches its size limit.
    list(sh = paste("ulimit -f 64; {vorn} >", shQuote(partial)), args = input,
         cause = "File too large"),
    list(sh = "{vorn} > /dev/full", args = "--help", cause = "No space left on device"),
    list(sh = "{vorn} >&-", args = "--version", cause = "Bad file descriptor")
  )
  for (case in cases) {
    label <- paste(case$sh, toString(case$args))
    res <- run_vorn_sh(case$sh, case$args)
    expect_identical(res$status, 1L, label = label)
    expect_identical(res$err, paste("vorn: write error:", case$cause), label = label)
  }
  expect_gt(file.size(partial), 0)
  expect_lt(file.size(partial), 20000 * nchar("www1.example.com\t\texample.com\tcom\ticann"))

  # The reader takes the header and leaves while vorn has rows to write.
  res <- run_vorn_sh("{vorn} | head -1", c("-n", "500", input))
  expect_clean_run(res)
  expect_identical(res$out, paste(cli_default_columns, collapse = "\t"))
})

test_that("gzip, bzip2 and xz input is read from files, pipes and FIFOs alike", {
  skip_cli()
  skip_if(Sys.which("mkfifo") == "", "no mkfifo")
  lines <- hosts[c(1:9, 12)]
  expected <- run_vorn(c("-c", "input,registrable_domain"), input = lines)
  expect_clean_run(expected)
  write_compressed <- function(open) {
    path <- tempfile()
    con <- open(path, "wb")
    writeBin(unlist(lapply(paste0(lines, "\n"), charToRaw)), con)
    close(con)
    path
  }
  files <- list(gzip = write_compressed(gzfile), bzip2 = write_compressed(bzfile),
                xz = write_compressed(xzfile))
  fifo <- tempfile()
  on.exit(unlink(c(unlist(files), fifo)), add = TRUE)
  cols <- c("-c", "input,registrable_domain")
  for (kind in names(files)) {
    f <- shQuote(files[[kind]])
    ways <- list(
      file = list(sh = "{vorn}", args = files[[kind]]),
      stdin_file = list(sh = paste("{vorn} <", f)),
      pipe = list(sh = paste("cat", f, "| {vorn}")),
      fifo = list(sh = paste("rm -f", shQuote(fifo), "&& mkfifo", shQuote(fifo), "&& { cat", f,
                             ">", shQuote(fifo), "& } && {vorn}"), args = fifo)
    )
    for (way in names(ways)) {
      res <- run_vorn_sh(ways[[way]]$sh, c(cols, ways[[way]]$args))
      expect_clean_run(res)
      expect_identical(res$out, expected$out, label = paste(kind, way))
    }
  }
  # Two gzip members, as `cat a.gz b.gz` makes them.
  res <- run_vorn_sh(sprintf("cat %s %s | {vorn}", shQuote(files$gzip), shQuote(files$gzip)),
                     cols)
  expect_clean_run(res)
  expect_identical(res$out, c(expected$out, expected$out[-1]))
})

test_that("text that merely starts like a compressed stream is text; zstd is refused", {
  skip_cli()
  res <- run_vorn(c("-c", "input,registrable_domain"), input = c("BZh9.example.com", "a.b.co.uk"))
  expect_clean_run(res)
  expect_identical(res$out, c("input\tregistrable_domain", "BZh9.example.com\texample.com",
                              "a.b.co.uk\tb.co.uk"))
  zstd <- tempfile()
  writeBin(as.raw(c(0x28, 0xb5, 0x2f, 0xfd, 0x24, 0x0c, 0x61, 0x00)), zstd)
  res <- run_vorn(zstd)
  expect_identical(res$status, 1L)
  expect_match(res$err, "^vorn: input file '.*' is zstd-compressed")
  expect_identical(res$out, character())
})

test_that("is_public_suffix is is_public_suffix(), empty where that is NA", {
  skip_cli()
  names <- c("com", "co.uk", "www.bbc.co.uk", "github.io", "me.github.io", "localhost",
             "intranet", "kawasaki.jp", "foo.kawasaki.jp", "city.kawasaki.jp",
             "\u516c\u53f8.cn", "xn--55qx5d.cn", "COM.", "10.0.0.1", "http://[::1]/",
             "a..b", "")
  file <- write_raw_lines(names)
  # Asked for alone, the column comes from is_public_suffix(); with other
  # columns, from host_parts().
  cases <- list(
    list(args = character(), section = "all", default_rule = TRUE, cols = "input,is_public_suffix"),
    list(args = character(), section = "all", default_rule = TRUE),
    list(args = "--known-only", section = "all", default_rule = FALSE),
    list(args = c("-s", "icann"), section = "icann", default_rule = TRUE),
    list(args = c("-s", "private", "-k"), section = "private", default_rule = FALSE)
  )
  seen <- character()
  for (case in cases) {
    cols <- if (is.null(case$cols)) "input,host,is_public_suffix" else case$cols
    res <- run_vorn(c(case$args, "-c", cols, file))
    label <- paste(toString(case$args), cols)
    expect_clean_run(res)
    expected <- as.character(is_public_suffix(names, section = case$section,
                                              default_rule = case$default_rule))
    expected[is.na(expected)] <- ""
    out <- parse_tsv(res$out)
    expect_identical(out$input, names, label = label)
    expect_identical(out$is_public_suffix, expected, label = label)
    seen <- c(seen, expected)
  }
  # Each answer occurs, or the comparison proves little.
  expect_setequal(seen, c("TRUE", "FALSE", ""))
})

test_that("lines across read blocks: long lines, CRLF, lone CR and NUL, as one row each", {
  skip_cli()
  # Over 1 MB, so that lines cross the tool's read blocks; a line of 100,000
  # bytes crosses one, and is longer than the stretch searched for an LF.
  body <- sprintf("n%d.example.co.uk", 1:60000)
  long <- paste0(strrep("x", 100000), ".com")
  lines <- c(body[1:30000], "a.example.com\r", "b\rc.com", long, body[30001:60000])
  bytes <- unlist(lapply(paste0(lines, "\n"), charToRaw))
  at <- match("b\rc.com", lines)
  # A NUL in the middle of the last name, with no LF after it.
  bytes <- c(bytes, charToRaw("x"), as.raw(0), charToRaw("y.com"))
  input <- tempfile()
  writeBin(bytes, input)
  on.exit(unlink(input), add = TRUE)
  res <- run_vorn(c("--no-header", "-c", "registrable_domain", input))
  expect_clean_run(res)
  names <- c(sub("\r$", "", lines), NA)
  names[at] <- NA
  expected <- registrable_domain(names)
  expected[is.na(expected)] <- ""
  expect_identical(res$out, expected)
  # The same bytes compressed, through a pipe.
  gz <- tempfile()
  con <- gzfile(gz, "wb")
  writeBin(bytes, con)
  close(con)
  on.exit(unlink(gz), add = TRUE)
  piped <- run_vorn_sh(sprintf("cat %s | {vorn}", shQuote(gz)),
                       c("--no-header", "-c", "registrable_domain", "-n", "7000"))
  expect_clean_run(piped)
  expect_identical(piped$out, expected)
})

test_that("README's log pipeline counts sites, and no header among them", {
  skip_cli()
  # Squid's native log: field 7 is the URL; the elapsed time is padded.
  log <- c(
    "1286536308.779    180 192.168.0.224 TCP_MISS/200 411 GET http://www.example.com/a - DIRECT/1.2.3.4 text/html",
    "1286536309.120     12 192.168.0.224 TCP_MISS/200 311 GET http://img.example.com/b.png - DIRECT/1.2.3.5 image/png",
    "1286536310.005   2410 192.168.0.225 TCP_MISS/200 977 GET https://news.bbc.co.uk/x?y=1 - DIRECT/1.2.3.6 text/html",
    "1286536311.500      3 192.168.0.226 TCP_DENIED/403 0 GET http://10.0.0.1/ - NONE/- text/html"
  )
  gz <- tempfile(fileext = ".gz")
  con <- gzfile(gz, "w")
  writeLines(log, con)
  close(con)
  on.exit(unlink(gz), add = TRUE)
  res <- run_vorn_sh(sprintf("zcat %s | awk '{print $7}' | {vorn} | sort | uniq -c | sort -rn",
                             shQuote(gz)),
                     c("--no-header", "-c", "registrable_domain"))
  expect_clean_run(res)
  # The IP address has no site: an empty one.
  expect_setequal(trimws(res$out), c("2 example.com", "1 bbc.co.uk", "1"))
})

# The tool runs in whatever locale the shell has: cron's C, a Turkish
# desktop. Each child below gets the locale; so the file needs no locale
# runs of its own (tools/locales.sh leaves it out).
test_that("output and messages are the same in the C, C.UTF-8 and Turkish locales", {
  skip_cli()
  skip_in_locale_run()
  locales <- test_locales()
  file <- write_raw_lines(hosts)
  crlf <- write_raw_lines(hosts, eol = "\r\n")
  list_file <- write_raw_lines(c(
    "// ===BEGIN ICANN DOMAINS===", "cn", "\u516c\u53f8.cn", "// ===END ICANN DOMAINS===",
    "// ===BEGIN PRIVATE DOMAINS===", "github.io", "// ===END PRIVATE DOMAINS==="
  ))
  parts <- host_parts(hosts)
  input <- sub("\t", " ", hosts, fixed = TRUE, useBytes = TRUE)
  expected <- list(
    stdin = as_fields(parts[cli_default_columns]),
    crlf = c(list(input = input), as_fields(parts[c("host", "registrable_domain")])),
    private = as_fields(host_parts(hosts, section = "private", default_rule = FALSE)[
      c("registrable_domain", "section")]),
    list = as_fields(host_parts(hosts, matcher = psl_matcher(psl_rules(list_file)))[
      c("public_suffix", "registrable_domain")])
  )
  # The own list must answer otherwise than the bundled one.
  expect_false(identical(expected$list$public_suffix, expected$stdin$public_suffix))
  messages <- list()
  for (loc in locales) {
    env <- c(paste0("LC_ALL=", loc), "LANGUAGE=en")
    runs <- list(
      stdin = run_vorn(input = hosts, env = env),
      crlf = run_vorn(c("-n", "2", "-c", "input,host,registrable_domain", crlf), env = env),
      private = run_vorn(c("-s", "private", "-k", "-c", "registrable_domain,section", file),
                         env = env),
      list = run_vorn(c("-l", list_file, "-c", "public_suffix,registrable_domain", file),
                      env = env)
    )
    for (how in names(runs)) {
      expect_clean_run(runs[[how]])
      expect_identical(parse_tsv(runs[[how]]$out), expected[[how]], label = paste(loc, how))
    }
    usage <- run_vorn(c("--section", "ICANN", file), env = env)
    unreadable <- run_vorn(file.path(tempdir(), "no-such-file.txt"), env = env)
    expect_identical(c(usage$status, unreadable$status), c(2L, 1L), label = loc)
    messages[[loc]] <- c(usage$err, unreadable$err)
  }
  expect_match(messages[[1]][1], "^vorn: section .*'ICANN'")
  expect_match(messages[[1]], "^vorn: cannot read input .*no such file", all = FALSE)
  for (loc in names(messages)) expect_identical(messages[[loc]], messages[[1]], label = loc)
})

# A list with an exception rule at the top (`!com`: com is no suffix, and
# its names fall to the default rule), a wildcard and its exception, both
# sections and a Unicode rule.
cli_table_list <- c(
  "// ===BEGIN ICANN DOMAINS===", "!com", "uk", "co.uk", "*.ck", "!www.ck", "cn",
  "\u516c\u53f8.cn", "// ===END ICANN DOMAINS===",
  "// ===BEGIN PRIVATE DOMAINS===", "io", "github.io", "// ===END PRIVATE DOMAINS==="
)
# Names of every kind against it: under the exception, IPs, unlisted names,
# both forms of an IDN, URLs, invalid names; a lone CR makes the line NA.
cli_table_names <- c(
  "com", "a.com", "www.a.com", "co.uk", "a.co.uk", "www.ck", "a.www.ck", "b.ck", "x.b.ck",
  "github.io", "me.github.io", "io", "10.0.0.1", "http://[::1]/", "0x7f.1", "intranet",
  "a.b.intranet", "localhost", "\u516c\u53f8.cn", "xn--55qx5d.cn", "www.\u98df\u72ee.\u516c\u53f8.cn",
  "www.xn--85x722f.xn--55qx5d.cn", "M\u00dcNCHEN.de", "https://user@News.BBC.co.uk:443/x",
  "a..b", "-", "", "x\ry.com"
)

test_that("every column is its R function's answer, alone and together, in every mode", {
  skip_cli()
  columns <- vorn:::cli_columns()
  answered <- setdiff(names(columns), "input")
  list_file <- write_raw_lines(cli_table_list)
  input <- write_raw_lines(cli_table_names)
  matcher <- psl_matcher(psl_rules(list_file))
  x <- cli_table_names
  x[grepl("\r", x, fixed = TRUE)] <- NA
  seen <- list()
  for (section in c("all", "icann", "private")) {
    for (default_rule in c(TRUE, FALSE)) {
      args <- c("--list", list_file, "-s", section, if (!default_rule) "--known-only")
      ask <- function(fun) fun(x, section = section, matcher = matcher, default_rule = default_rule)
      parts <- ask(host_parts)
      expected <- lapply(columns[answered], function(col) {
        v <- if (identical(col$fun, vorn::host_parts)) parts[[col$part]] else ask(col$fun)
        # Where the column is also taken from host_parts(), it must be the same.
        if (!is.null(col$part)) expect_identical(parts[[col$part]], v, label = col$part)
        v <- as.character(v)
        v[is.na(v)] <- ""
        v
      })
      label <- paste(section, default_rule)
      together <- run_vorn(c(args, "-c", paste(c("input", answered), collapse = ","), input))
      expect_clean_run(together)
      out <- parse_tsv(together$out)
      expect_identical(out$input, sub("\r", " ", cli_table_names, fixed = TRUE), label = label)
      expect_identical(out[answered], expected, label = label)
      # Alone, a column may come from a call of its own.
      for (col in if (section == "all") answered) {
        alone <- run_vorn(c(args, "-c", col, input))
        expect_identical(parse_tsv(alone$out)[[col]], expected[[col]], label = paste(label, col))
      }
      seen[[label]] <- expected
    }
  }
  # The modes must answer differently, or the loop proves little.
  expect_gt(length(unique(seen)), 3L)
  # The exception rule makes com no public suffix.
  expect_identical(seen[["all TRUE"]]$is_public_suffix[1:3], c("FALSE", "FALSE", "FALSE"))
})

test_that("the help lists each column of the table, and only those", {
  skip_cli()
  res <- run_vorn("--help")
  expect_clean_run(res)
  listed <- sub("^ {24}([a-z_]+) .*$", "\\1", grep("^ {24}[a-z_]+ ", res$out, value = TRUE))
  expect_identical(listed, names(vorn:::cli_columns()))
  res <- run_vorn(c("-c", "bogus"))
  expect_match(res$err[1], paste(names(vorn:::cli_columns()), collapse = ", "), fixed = TRUE)
})

test_that("the input column is the line's bytes in every locale: UTF-8, invalid bytes, controls", {
  skip_cli()
  skip_in_locale_run()
  raw_lines <- list(
    utf8 = charToRaw("www.m\u00fcnchen.de"),
    utf8_url = charToRaw("https://\u98df\u72ee.\u516c\u53f8.cn/p?q=\u00e9"),
    latin1 = as.raw(c(0x63, 0x61, 0x66, 0xe9, 0x2e, 0x66, 0x72)),
    invalid = c(charToRaw("b"), as.raw(0xff), charToRaw("d.example.com")),
    cut_utf8 = c(charToRaw("x"), as.raw(0xc3), charToRaw(".com")),
    controls = c(charToRaw("a"), as.raw(c(0x01, 0x1b, 0x7f)), charToRaw("b.com")),
    c1 = c(charToRaw("a"), as.raw(c(0xc2, 0x85)), charToRaw("b.com")),
    tab = charToRaw("example.com\t42"),
    plain = charToRaw("news.bbc.co.uk")
  )
  input <- tempfile()
  writeBin(unlist(lapply(raw_lines, c, as.raw(10L)), use.names = FALSE), input)
  on.exit(unlink(input), add = TRUE)
  # A tab would split the row: it is the one byte written otherwise.
  expected <- lapply(raw_lines, function(b) {
    b[b == as.raw(9L)] <- as.raw(32L)
    as.integer(b)
  })
  names(expected) <- NULL
  names_in <- vapply(raw_lines, rawToChar, "")
  Encoding(names_in) <- "UTF-8"
  expect_warning(rd <- registrable_domain(unname(names_in)), class = "vorn_warning_input")
  rd[is.na(rd)] <- ""
  for (loc in test_locales()) {
    env <- c(paste0("LC_ALL=", loc), "LANGUAGE=en")
    for (cols in c("input", "input,registrable_domain")) {
      res <- run_vorn(c("--no-header", "-c", cols, input), env = env)
      label <- paste(loc, cols)
      expect_identical(res$status, 0L, label = label)
      fields <- strsplit(res$out, "\t", fixed = TRUE, useBytes = TRUE)
      expect_identical(line_bytes(vapply(fields, `[`, "", 1L)), expected, label = label)
      if (cols != "input") {
        got <- vapply(fields, function(f) if (length(f) > 1L) f[2] else "", "")
        expect_identical(line_bytes(got), line_bytes(unname(rd)), label = label)
      }
    }
  }
})

# Compressed files of `lines`, one of each kind, written by the tools the
# tool reads them with.
compressed_files <- function(lines, kinds = c("gzip", "bzip2", "xz")) {
  plain <- write_raw_lines(lines)
  files <- vapply(kinds, function(kind) {
    path <- tempfile(fileext = paste0(".", kind))
    system2(kind, c("-c", shQuote(plain)), stdout = path)
    path
  }, "")
  unlink(plain)
  files
}

test_that("a cut or corrupt compressed input exits 1 naming the file, from a file or a pipe", {
  skip_cli()
  lines <- sprintf("host%d.example%d.co.uk", seq_len(30000), seq_len(30000) %% 97L)
  files <- compressed_files(lines)
  on.exit(unlink(files), add = TRUE)
  for (kind in names(files)) {
    whole <- readBin(files[[kind]], "raw", file.size(files[[kind]]))
    cut <- tempfile(fileext = paste0(".", kind))
    writeBin(whole[seq_len(length(whole) %/% 2L)], cut)
    corrupt <- tempfile(fileext = paste0(".", kind))
    at <- length(whole) %/% 2L + 0:7
    whole[at] <- xor(whole[at], as.raw(0x5a))
    writeBin(whole, corrupt)
    on.exit(unlink(c(cut, corrupt)), add = TRUE)
    for (bad in c(cut = cut, corrupt = corrupt)) {
      ways <- list(file = run_vorn_sh("{vorn}", c("-c", "input", bad)),
                   pipe = run_vorn_sh(paste("cat", shQuote(bad), "| {vorn}"), c("-c", "input")),
                   redirect = run_vorn_sh(paste("{vorn} <", shQuote(bad)), c("-c", "input")))
      for (way in names(ways)) {
        res <- ways[[way]]
        label <- paste(kind, basename(bad), way)
        expect_identical(res$status, 1L, label = label)
        name <- if (way == "file") sprintf("input file '%s'", bad) else "standard input"
        expect_match(res$err, paste0("^vorn: ", name, " is not a whole .*cut or corrupt"),
                     label = label)
        expect_length(res$err, 1L)
        # Rows come as the stream is read: before a cut, the file's own
        # lines, and no row for the piece of a line it was cut in. (What a
        # corrupt block decodes to is written before its check fails.)
        if (bad == cut) {
          expect_identical(res$out[-1], lines[seq_along(res$out[-1])], label = label)
          expect_lt(length(res$out) - 1L, length(lines))
        }
      }
    }
  }
})

test_that("multi-member gzip and multi-stream bzip2 and xz input is read whole", {
  skip_cli()
  a <- sprintf("a%d.example.com", 1:20000)
  b <- sprintf("b%d.example.org", 1:20000)
  fa <- compressed_files(a)
  fb <- compressed_files(b)
  on.exit(unlink(c(fa, fb)), add = TRUE)
  for (kind in names(fa)) {
    both <- tempfile()
    system2("cat", shQuote(c(fa[[kind]], fb[[kind]])), stdout = both)
    on.exit(unlink(both), add = TRUE)
    for (res in list(run_vorn(c("--no-header", "-c", "input", both)),
                     run_vorn_sh(paste("cat", shQuote(both), "| {vorn}"),
                                 c("--no-header", "-c", "input")))) {
      expect_clean_run(res)
      expect_identical(res$out, c(a, b), label = kind)
    }
  }
})

test_that("SIGINT exits 130, SIGTERM 143 and SIGHUP 129, quietly, leaving no temporaries", {
  skip_cli()
  skip_if(Sys.which("mkfifo") == "", "no mkfifo")
  # More than a read block, so that rows come out while the input is open.
  lines <- sprintf("www%d.example.co.uk", 1:100000)
  input <- write_raw_lines(lines)
  gz <- compressed_files(lines, "gzip")
  on.exit(unlink(c(input, gz)), add = TRUE)
  cases <- list(c("INT", "130"), c("TERM", "143"), c("HUP", "129"))
  for (case in cases) {
    for (what in c("plain", "gzip")) {
      res <- run_vorn_signal(case[1], c("-n", "100", "-c", "input,registrable_domain"),
                             if (what == "plain") input else gz, ready_lines = 200L)
      label <- paste(case[1], what)
      expect_identical(res$status, as.integer(case[2]), label = label)
      expect_identical(res$err, character(), label = label)
      expect_identical(res$left, character(), label = label)
      # It was stopped while it ran, not before.
      expect_gte(length(res$out), 200L)
    }
  }
})

test_that("file names are taken literally: a file named stdin, URL-like paths", {
  skip_cli()
  dir <- tempfile("names-")
  dir.create(file.path(dir, "http:", "127.0.0.1:9"), recursive = TRUE)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  writeLines(c("a.example.com", "b.example.co.uk"), file.path(dir, "stdin"))
  writeLines("c.example.org", file.path(dir, "http:", "127.0.0.1:9", "x"))
  writeLines(c("// ===BEGIN ICANN DOMAINS===", "c.example.org", "// ===END ICANN DOMAINS==="),
             file.path(dir, "http:", "127.0.0.1:9", "list"))
  cd <- paste("cd", shQuote(dir), "&&")
  cases <- list(
    list(args = "stdin", out = c("a.example.com\texample.com", "b.example.co.uk\texample.co.uk")),
    list(args = "./http:/127.0.0.1:9/x", out = "c.example.org\texample.org"),
    # A path with a doubled slash is the same path; as a URL it would be
    # fetched (from a port where nothing answers).
    list(args = "http://127.0.0.1:9/x", out = "c.example.org\texample.org"),
    # The list's own rule: c.example.org is a public suffix.
    list(args = c("--list", "http://127.0.0.1:9/list", "http://127.0.0.1:9/x"),
         out = "c.example.org\t")
  )
  for (case in cases) {
    res <- run_vorn_sh(paste(cd, "{vorn}"), c("--no-header", "-c", "input,registrable_domain",
                                            case$args))
    expect_clean_run(res)
    expect_identical(res$out, case$out, label = toString(case$args))
  }
  # A list file named stdin, read while standard input holds names.
  lists <- file.path(dir, "lists")
  dir.create(lists)
  writeLines(c("// ===BEGIN ICANN DOMAINS===", "example.org", "// ===END ICANN DOMAINS==="),
             file.path(lists, "stdin"))
  res <- run_vorn_sh(paste("cd", shQuote(lists), "&& echo a.b.example.org | {vorn}"),
                     c("--list", "stdin", "-c", "registrable_domain"))
  expect_clean_run(res)
  expect_identical(res$out, c("registrable_domain", "b.example.org"))
})

test_that("--list given twice answers from both lists, and --version names each", {
  skip_cli()
  own <- write_raw_lines(c("// ===BEGIN PRIVATE DOMAINS===", "corp.example",
                           "// ===END PRIVATE DOMAINS==="))
  input <- c("www.bbc.co.uk", "a.b.corp.example", "me.github.io")
  res <- run_vorn(c("--list", bundled_file(), "--list", own, "-c", "registrable_domain,section"),
                  input = input)
  expect_clean_run(res)
  expect_identical(parse_tsv(res$out),
                   list(registrable_domain = c("bbc.co.uk", "b.corp.example", "me.github.io"),
                        section = c("icann", "private", "private")))
  # Each list alone answers otherwise.
  alone <- run_vorn(c("--list", own, "-c", "registrable_domain"), input = input)
  expect_identical(alone$out[2], "co.uk")
  own_date <- attr(psl_rules(own), "date")
  if (is.null(own_date) || is.na(own_date)) own_date <- "undated"
  for (args in list(c("--list", bundled_file(), "--list", own, "--version"),
                    c("--version", "--list", bundled_file(), "--list", own))) {
    res <- run_vorn(args)
    expect_clean_run(res)
    expect_identical(res$out[-1], c(
      paste("list:", normalizePath(bundled_file())),
      paste("list date:", attr(psl_rules(bundled_file()), "date")),
      paste("list:", normalizePath(own)),
      paste("list date:", own_date),
      paste("Unicode:", unicode_version())
    ), label = toString(args))
  }
})

test_that("a decompressor missing from the PATH is named, for files and standard input", {
  skip_cli()
  tools <- Sys.which(c("bash", "sh", "cat", "head", "od", "tr", "sed", "rm", "uname", "dirname",
                       "basename"))
  skip_if(any(!nzchar(tools)), "a tool the test's PATH needs is missing")
  bin <- tempfile("bin-")
  dir.create(bin)
  file.symlink(tools, file.path(bin, names(tools)))
  gz <- compressed_files("a.b.co.uk", "gzip")
  on.exit(unlink(c(bin, gz), recursive = TRUE), add = TRUE)
  path <- paste0("export PATH=", shQuote(bin), ";")
  for (res in list(run_vorn_sh(paste(path, "{vorn}"), gz),
                   run_vorn_sh(paste(path, "{vorn} <", shQuote(gz))))) {
    expect_identical(res$status, 1L)
    expect_match(res$err, "is gzip-compressed, and reading it needs the gzip program")
    expect_identical(res$out, character())
  }
})
