test_that("a restored matcher rebuilds its handle on first use", {
  m <- psl_matcher(psl_rules(text = c("example", "*.wild.example")))
  path <- tempfile(fileext = ".rds")
  saveRDS(m, path)
  restored <- readRDS(path)
  hosts <- c("a.b.example", "a.b.wild.example")
  expect_identical(registrable_domain(hosts, matcher = restored),
                   registrable_domain(hosts, matcher = m))
  # Rebuilt once, then kept.
  handle <- restored$state$handle
  expect_identical(public_suffix("x.example", matcher = restored), "example")
  expect_true(identical(handle, restored$state$handle))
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
