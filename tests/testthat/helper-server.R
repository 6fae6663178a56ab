# A loopback HTTP server (http-server.R) in a process of its own, serving
# the file `body` as `mode` says, for at most `requests` requests and
# `seconds` seconds. Returns its URL and the requests it has read so far.
server_script <- normalizePath(test_path("http-server.R"))
local_server <- function(body, mode = "whole", requests = 1L, seconds = 20) {
  script <- server_script
  body <- normalizePath(body)
  port_file <- tempfile("port")
  system2(file.path(R.home("bin"), "Rscript"),
          shQuote(c(script, port_file, body, mode, requests, seconds)),
          stdout = FALSE, stderr = FALSE, wait = FALSE)
  waited <- 0
  while (!file.exists(port_file) && waited < 20) {
    Sys.sleep(0.05)
    waited <- waited + 0.05
  }
  if (!file.exists(port_file)) skip("the loopback HTTP server did not start")
  list(url = sprintf("http://127.0.0.1:%s/public_suffix_list.dat", readLines(port_file)),
       requests = function() {
         log <- paste0(port_file, ".log")
         if (file.exists(log)) readLines(log) else character()
       })
}

# A directory on a small tmpfs of its own (`size`, as mount takes it), or a
# skip where tests do not run as root or the mount fails. Unmounted when
# the calling test ends.
local_tmpfs <- function(size = "520k", env = parent.frame()) {
  skip_on_os(c("windows", "mac", "solaris"))
  skip_if(Sys.info()[["effective_user"]] != "root", "not root: no tmpfs")
  dir <- tempfile("tmpfs")
  dir.create(dir)
  status <- suppressWarnings(system2("mount", c("-t", "tmpfs", "-o", paste0("size=", size),
                                                "tmpfs", shQuote(dir)), stdout = FALSE,
                                     stderr = FALSE))
  if (!identical(status, 0L)) {
    unlink(dir, recursive = TRUE)
    skip("could not mount a tmpfs")
  }
  do.call(on.exit, list(bquote(system2("umount", c("-l", shQuote(.(dir))))), add = TRUE),
          envir = env)
  dir
}

# Makes `dir` read-only: a tmpfs remounted read-only as root (to whom file
# modes are no bar), else its mode. Returns a function that undoes it.
make_read_only <- function(dir) {
  if (Sys.info()[["effective_user"]] == "root") {
    status <- system2("mount", c("-o", "remount,ro", shQuote(dir)), stdout = FALSE,
                      stderr = FALSE)
    if (!identical(status, 0L)) skip("could not remount read-only")
    return(function() {
      system2("mount", c("-o", "remount,rw", shQuote(dir)), stdout = FALSE, stderr = FALSE)
    })
  }
  Sys.chmod(dir, "555")
  function() Sys.chmod(dir, "755")
}

# The bundled list's lines, and a copy of them in a file (`lines` given:
# those), optionally compressed by gzip, bzip2 or xz.
list_file <- function(lines = readLines(bundled_file(), encoding = "UTF-8"),
                      compress = c("none", "gzip", "bzip2", "xz"), path = tempfile()) {
  compress <- match.arg(compress)
  writeLines(lines, path, useBytes = TRUE)
  if (compress != "none") {
    system2(compress, c("-f", shQuote(path)))
    path <- paste0(path, c(gzip = ".gz", bzip2 = ".bz2", xz = ".xz")[[compress]])
  }
  path
}
