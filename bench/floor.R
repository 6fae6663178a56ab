# The floor: a bare .Call that reads each name as UTF-8 and returns six
# integer columns shaped like the package's answer, without matching.
#   source("bench/floor.R"); floor_read <- load_floor(); floor_read(x)
load_floor <- function(dir = file.path(bench_dir(), "build")) {
  dir.create(dir, showWarnings = FALSE, recursive = TRUE)
  src <- file.path(bench_dir(), "floor.c")
  file.copy(src, dir, overwrite = TRUE)
  so <- file.path(dir, paste0("floor", .Platform$dynlib.ext))
  old <- setwd(dir)
  on.exit(setwd(old), add = TRUE)
  status <- system2(file.path(R.home("bin"), "R"),
                    c("CMD", "SHLIB", "-o", basename(so), "floor.c"),
                    stdout = FALSE, stderr = FALSE)
  if (status != 0) stop("R CMD SHLIB failed for ", src)
  # Unload a stale copy first so a rebuilt library is picked up.
  if (so %in% vapply(getLoadedDLLs(), `[[`, "", "path")) dyn.unload(so)
  dll <- dyn.load(so)
  routine <- getNativeSymbolInfo("floor_read", dll)
  function(x) .Call(routine, x)
}

# bench/ whichever the working directory: the folder this file was sourced
# from, else ./bench under the package root.
bench_dir <- local({
  here <- tryCatch(dirname(normalizePath(sys.frame(1)$ofile)),
                   error = function(e) NULL)
  function() {
    if (!is.null(here)) return(here)
    if (file.exists("floor.c")) return(normalizePath("."))
    normalizePath("bench")
  }
})
