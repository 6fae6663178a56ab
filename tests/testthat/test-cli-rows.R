# No line the tool reads costs another line its row: bytes of every kind in
# the host, user info and path give a row each, answered or empty, and the
# run goes on to the end with status 0.

# The tool's rows as a list of fields, the header dropped.
cli_fields <- function(out, columns) {
  fields <- strsplit(out[-1], "\t", fixed = TRUE)
  lapply(seq_along(columns), function(k) {
    vapply(fields, function(f) if (length(f) >= k) f[k] else "", "")
  })
}

test_that("percent-encoded and raw bytes give one row per line, as the R functions answer", {
  skip_cli()
  skip_in_locale_run()
  t <- utils::read.delim(test_path("fixtures", "percent-hosts.tsv"), quote = "",
                         na.strings = "NA", colClasses = "character")
  set.seed(36)
  # Lines of random bytes (any but LF), NUL and lone CR among them.
  random <- lapply(seq_len(300), function(i) {
    body <- as.raw(sample(c(0:9, 11:255), sample(12, 1), replace = TRUE))
    c(charToRaw(sample(c("", "http://", "http://u@", "a."), 1)), body,
      charToRaw(sample(c("", ".com", "/p"), 1)))
  })
  lines <- c(lapply(t$input, charToRaw), random)
  lines <- c(rbind(lines, list(charToRaw("www.example.co.uk"))))
  file <- tempfile(fileext = ".txt")
  writeBin(unlist(lapply(lines, function(l) c(l, as.raw(10L)))), file)
  # What the R functions answer for each line: none for a line that holds
  # a NUL or a lone CR (a CR at its end is a CRLF line end).
  names <- vapply(lines, function(l) {
    if (length(l) && l[length(l)] == as.raw(13L)) l <- l[-length(l)]
    if (any(l == as.raw(0L)) || any(l == as.raw(13L))) NA_character_ else rawToChar(l)
  }, "")
  columns <- c("host", "registrable_domain", "public_suffix")
  want <- lapply(suppressWarnings(host_parts(names))[columns], function(v) {
    v[is.na(v)] <- ""
    v
  })
  for (env in c("LC_ALL=C", "LC_ALL=C.UTF-8")) {
    for (chunk in c("7", "20000")) {
      res <- run_vorn(c("-n", chunk, "-c", paste(columns, collapse = ","), file), env = env)
      expect_identical(res$status, 0L)
      # Only the tabs among the bytes may be said.
      expect_true(all(grepl("^vorn: warning: [0-9,]+ names held a tab", res$err)))
      expect_length(res$err, as.integer(length(res$err) > 0))
      expect_length(res$out, length(lines) + 1L)
      expect_identical(cli_fields(res$out, columns), unname(want), label = paste(env, chunk))
    }
  }
})

test_that("a NUL decoded from a host empties its row and no other", {
  skip_cli()
  skip_in_locale_run()
  lines <- rep(c("www.example.com", "http://a%00b.com/", "co.uk"), 10001)
  res <- run_vorn(c("-c", "registrable_domain,public_suffix"), input = lines)
  expect_identical(res$status, 0L)
  expect_identical(res$err, character())
  expect_identical(res$out[-1], rep(c("example.com\tcom", "\t", "\tco.uk"), 10001))
})

test_that("lines with a tab inside are said once for the whole run", {
  skip_cli()
  skip_in_locale_run()
  lines <- c("www.example.com", "example.com\t42", "a.b.co.uk", "www.bbc.co.uk\t200",
             "\tx.example.org", "c.com\t", "http://d.com/\tx")
  said <- paste("vorn: warning: 3 names held a tab or line break inside, dropped as browsers",
                "drop them; the first, \"example.com\\t42\", was read as \"example.com42\".",
                "Rows of fields need splitting first.")
  for (args in list(character(), c("-n", "1"), c("-n", "2", "-c", "registrable_domain"))) {
    res <- run_vorn(args, input = lines)
    expect_identical(res$status, 0L)
    expect_identical(res$err, said, label = paste(args, collapse = " "))
    expect_length(res$out, length(lines) + 1L)
  }
  res <- run_vorn(c("-n", "1", "-c", "registrable_domain"), input = lines[c(1, 3, 5, 6)])
  expect_identical(res$err, character())
  expect_identical(res$out[-1], c("example.com", "b.co.uk", "example.org", "c.com"))
})
