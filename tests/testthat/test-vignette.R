test_that("the installed package holds its vignette, as README and the help say", {
  # Installing from the source directory builds no vignettes; `make install`
  # and R CMD build do. A bare R CMD INSTALL of the sources fails here.
  skip_on_cran()
  found <- vignette(package = "vorn")$results
  expect_true("getting-started" %in% found[, "Item"])
  doc <- system.file("doc", package = "vorn")
  expect_true(file.exists(file.path(doc, "getting-started.html")))
  expect_true(file.exists(file.path(doc, "getting-started.Rmd")))
})
