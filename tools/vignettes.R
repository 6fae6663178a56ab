# Renders the vignettes with the installed vorn into inst/doc (make install).
# R CMD INSTALL from the source directory builds no vignettes, but it indexes
# the ones it finds built there, so that vignette("getting-started", "vorn")
# works after `make install` as it does after installing a release.
#   Rscript tools/vignettes.R
out <- normalizePath(file.path("inst", "doc"), mustWork = FALSE)
dir.create(out, showWarnings = FALSE, recursive = TRUE)
for (rmd in list.files("vignettes", "\\.Rmd$", full.names = TRUE)) {
  work <- tempfile("vignette")
  dir.create(work)
  rmarkdown::render(rmd, output_dir = out, intermediates_dir = work,
                    envir = new.env(), quiet = TRUE)
  knitr::purl(rmd, output = file.path(out, sub("\\.Rmd$", ".R", basename(rmd))),
              documentation = 0, quiet = TRUE)
  unlink(work, recursive = TRUE)
}
