test_that("a restored matcher rebuilds its compiled form on first use", {
  m <- psl_matcher(psl_rules(text = c("example", "*.wild.example")))
  hosts <- c("a.b.example", "a.b.wild.example")
  expected <- registrable_domain(hosts, matcher = m)
  path <- tempfile(fileext = ".rds")
  saveRDS(m, path)
  # Within the session a restored copy shares the live compiled form.
  expect_identical(registrable_domain(hosts, matcher = readRDS(path)), expected)
  rm(m)
  invisible(gc())
  restored <- readRDS(path)
  expect_identical(registrable_domain(hosts, matcher = restored), expected)
  expect_identical(public_suffix("x.example", matcher = restored), "example")
})

test_that("a custom matcher travels to PSOCK workers", {
  skip_on_cran()
  m <- psl_matcher(psl_rules(text = c("corp", "*.dept.corp")))
  cl <- parallel::makePSOCKcluster(2)
  on.exit(parallel::stopCluster(cl), add = TRUE)
  parallel::clusterEvalQ(cl, library(vorn))
  chunks <- list(c("a.b.corp", "x.y.dept.corp"), c("q.r.s.dept.corp", "corp"))
  got <- parallel::parLapply(cl, chunks, function(x, m) registrable_domain(x, matcher = m), m)
  expect_identical(got, list(c("b.corp", "x.y.dept.corp"), c("r.s.dept.corp", NA)))
})

test_that("damaged matchers never reach the native code with a foreign pointer", {
  m <- psl_matcher(psl_rules(text = c("corp", "*.dept.corp")))
  foreign <- unserialize(serialize(native_build("x", "normal", 0L), NULL))
  forged <- m
  forged$state <- new.env()
  forged$state$token <- "not-a-token"
  forged$state$handle <- foreign
  expect_identical(registrable_domain("a.b.corp", matcher = forged), "b.corp")
  stripped <- m
  stripped$state <- NULL
  expect_identical(registrable_domain("a.b.corp", matcher = stripped), "b.corp")
  broken <- stripped
  broken$rules <- "junk"
  expect_error(registrable_domain("a.b.corp", matcher = broken),
               "`matcher` is a damaged vorn_matcher")
  expect_error(registrable_domain("a.b.corp", matcher = structure(list(), class = "vorn_matcher")),
               "`matcher` is a damaged vorn_matcher")
})

test_that("a matcher with edited rules answers from them here and in a fresh process", {
  m <- psl_matcher(psl_rules(text = c("com", "co.uk")))
  expect_identical(public_suffix("a.b.co.uk", matcher = m), "co.uk")
  m$rules <- psl_rules(text = c("com", "b.co.uk"))
  here <- public_suffix("a.b.co.uk", matcher = m)
  expect_identical(here, "b.co.uk")
  # A copy that kept the old rules still answers from those.
  old <- psl_matcher(psl_rules(text = c("com", "co.uk")))
  copy <- old
  copy$rules$key[2] <- "uk"
  expect_identical(public_suffix("a.b.co.uk", matcher = old), "co.uk")
  expect_identical(public_suffix("a.b.co.uk", matcher = copy), "uk")
  expect_identical(public_suffix("a.b.co.uk", matcher = old), "co.uk")

  skip_on_cran()
  file <- tempfile(fileext = ".rds")
  saveRDS(m, file)
  there <- system2(file.path(R.home("bin"), "Rscript"),
                   c("-e", shQuote(sprintf("cat(vorn::public_suffix('a.b.co.uk', matcher = readRDS('%s')))", file))),
                   stdout = TRUE, env = paste0("R_LIBS=", paste(.libPaths(), collapse = ":")))
  expect_identical(there, here)
  # Edited into rules that can't be compiled: an error, not a stale answer.
  m$rules$key[1] <- "com."
  expect_error(public_suffix("a.com", matcher = m), "damaged vorn_matcher: .*trailing dot")
})
