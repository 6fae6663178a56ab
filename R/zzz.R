# Session state: the default matcher and the registry of compiled handles.
the <- new.env(parent = emptyenv())
the$registry <- new.env(hash = TRUE, parent = emptyenv())
the$counter <- 0

.onLoad <- function(libname, pkgname) {
  # Tells this session's tokens from those of the process that made a
  # restored matcher, without touching the user's random number stream.
  the$session <- paste0(Sys.getpid(), "-",
                        format(as.numeric(Sys.time()) * 1e6, scientific = FALSE))
}
