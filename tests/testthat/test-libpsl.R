# Differential check against libpsl's command-line tool on names made from
# the bundled list, where both implementations read the same file.
psl_tool <- function(args, names) {
  input <- tempfile()
  on.exit(unlink(input))
  writeLines(enc2utf8(names), input, useBytes = TRUE)
  # libpsl reads non-ASCII names by the locale: it refuses them in C.
  out <- system2("psl", c(args, "-b", "--load-psl-file", shQuote(bundled_file())),
                 stdin = input, stdout = TRUE, env = "LC_ALL=C.UTF-8")
  Encoding(out) <- "UTF-8"
  out[out == "(null)"] <- NA
  out
}

generated_names <- function(n, seed = 1) {
  set.seed(seed)
  rules <- psl_rules(bundled_file())
  label <- function(k) {
    vapply(seq_len(k), function(i) {
      paste(sample(c(letters, 0:9), sample(1:8, 1), replace = TRUE), collapse = "")
    }, "")
  }
  pick <- rules[sample(nrow(rules), n, replace = TRUE), ]
  depth <- sample(0:3, n, replace = TRUE, prob = c(0.2, 0.4, 0.3, 0.1))
  prefix <- vapply(depth, function(d) paste(c(label(d), ""), collapse = "."), "")
  prefix[depth == 0] <- ""
  base <- pick$key
  wild <- pick$kind == "wildcard"
  base[wild] <- paste0(label(sum(wild)), ".", base[wild])
  # Unlisted top-level labels start with a letter: vorn gives NA for a
  # numeric one, where libpsl has no IP rule.
  tld <- paste0(sample(letters, 50, replace = TRUE), label(50))
  c(paste0(prefix, base), paste0(label(50), ".", tld))
}

test_that("answers agree with libpsl on names made from the same list", {
  skip_on_cran()
  skip_if(Sys.which("psl") == "", "libpsl's psl tool is not installed")
  hosts <- unique(generated_names(4000))
  m <- bundled_matcher()
  # Beside a right-to-left label, a label that starts with a digit breaks
  # the bidi rule (RFC 5893), which browsers keep and libpsl does not.
  bidi <- grepl("[\u0590-\u08ff]", hosts) & grepl("(^|\\.)[0-9]", hosts)
  expect_gt(sum(bidi), 0)
  expect_identical(registrable_domain(hosts[bidi], matcher = m), rep(NA_character_, sum(bidi)))
  hosts <- hosts[!bidi]
  expect_identical(registrable_domain(hosts, matcher = m),
                   psl_tool("--print-reg-domain", hosts))
  expect_identical(public_suffix(hosts, matcher = m),
                   psl_tool("--print-unreg-domain", hosts))
})
