# Running the `vorn` command-line tool as a shell would: a fresh R process on
# the installed script, with files and standard input.

skip_cli <- function() {
  skip_on_cran()
  skip_if(!nzchar(vorn_cli_path()), "the vorn script is not installed")
}

# Writes lines as bytes, with the line ends given.
write_raw_lines <- function(lines, eol = "\n", path = tempfile(fileext = ".txt")) {
  writeBin(unlist(lapply(paste0(lines, eol), charToRaw)), path)
  path
}

# Runs the script; `input` (lines) becomes its standard input, which is
# otherwise empty so that nothing waits on the terminal. `env`: more
# variables for the child ("NAME=value").
run_vorn <- function(args = character(), input = character(), env = character()) {
  out <- tempfile()
  err <- tempfile()
  stdin <- write_raw_lines(input)
  on.exit(unlink(c(out, err, stdin)), add = TRUE)
  # The child must find the vorn being tested, and no check-time startup file.
  env <- c(paste0("R_LIBS=", shQuote(paste(.libPaths(), collapse = .Platform$path.sep))),
           "R_TESTS=", env)
  status <- system2(file.path(R.home("bin"), "Rscript"), shQuote(c(vorn_cli_path(), args)),
                    stdout = out, stderr = err, stdin = stdin, env = env)
  list(status = status,
       out = readLines(out, encoding = "UTF-8", warn = FALSE),
       err = readLines(err, warn = FALSE))
}


# The columns the tool writes unless told otherwise.
cli_default_columns <- c("host", "subdomain", "registrable_domain", "public_suffix", "section")

# Runs a shell command line in which `{vorn}` stands for the script with
# the arguments `args` (a group, so no argument may follow it there): for what system2() can't set up (pipes into and out
# of vorn, a closed stdout, a file size limit). Returns vorn's own exit
# status, whatever comes after it in a pipeline, the command line's
# standard output (unless it sends it elsewhere) and its standard error.
run_vorn_sh <- function(template, args = character()) {
  skip_if(.Platform$OS.type != "unix", "needs a Unix shell")
  out <- tempfile()
  err <- tempfile()
  status <- tempfile()
  on.exit(unlink(c(out, err, status)), add = TRUE)
  vorn <- paste(shQuote(c(file.path(R.home("bin"), "Rscript"), vorn_cli_path(), args)),
                collapse = " ")
  vorn <- sprintf("{ %s; echo $? > %s; }", vorn, shQuote(status))
  script <- gsub("{vorn}", vorn, template, fixed = TRUE)
  env <- c(paste0("R_LIBS=", shQuote(paste(.libPaths(), collapse = .Platform$path.sep))),
           "R_TESTS=")
  system2("sh", c("-c", shQuote(sprintf("{ %s; } < /dev/null > %s 2> %s",
                                        script, shQuote(out), shQuote(err)))),
          env = env)
  list(status = as.integer(readLines(status)),
       out = readLines(out, encoding = "UTF-8", warn = FALSE),
       err = readLines(err, warn = FALSE))
}

# Output lines as their bytes, for comparisons that no mark or locale can
# blur.
line_bytes <- function(x) lapply(x, function(s) as.integer(charToRaw(s)))

# Runs the script in a process group of its own, reading `input` (a path),
# and sends `signal` to the whole group once `ready_lines` lines of output
# have come; the input stays open meanwhile (a FIFO whose writer waits).
# TMPDIR is an empty directory of its own. Returns the exit status, standard
# error, and what the directory holds a while after the exit (R's own
# temporary directory, and anything in it, should be gone).
run_vorn_signal <- function(signal, args, input, ready_lines = 2L) {
  skip_if(.Platform$OS.type != "unix" || Sys.which("setsid") == "", "needs setsid")
  tmp <- tempfile("tmpdir-")
  dir.create(tmp)
  fifo <- tempfile()
  out <- tempfile()
  err <- tempfile()
  status <- tempfile()
  on.exit(unlink(c(tmp, fifo, out, err, status), recursive = TRUE), add = TRUE)
  system2("mkfifo", fifo)
  vorn <- paste(shQuote(c(file.path(R.home("bin"), "Rscript"), vorn_cli_path(), args, fifo)),
                collapse = " ")
  script <- sprintf(paste(
    "TMPDIR=%s setsid %s > %s 2> %s &",
    "pid=$!",
    "exec 3> %s",
    "cat %s >&3",
    "i=0; while [ $(wc -l < %s) -lt %d ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done",
    "kill -s %s -- -$pid",
    "wait $pid; echo $? > %s",
    "exec 3>&-", sep = "\n"),
    shQuote(tmp), vorn, shQuote(out), shQuote(err), shQuote(fifo), shQuote(input),
    shQuote(out), ready_lines, signal, shQuote(status))
  env <- c(paste0("R_LIBS=", shQuote(paste(.libPaths(), collapse = .Platform$path.sep))),
           "R_TESTS=")
  system2("bash", c("-c", shQuote(script)), env = env)
  # The guard that removes R's temporary directory runs on after R.
  for (i in 1:50) {
    left <- list.files(tmp, all.files = TRUE, no.. = TRUE, recursive = TRUE, include.dirs = TRUE)
    if (!length(left)) break
    Sys.sleep(0.1)
  }
  list(status = as.integer(readLines(status)), err = readLines(err, warn = FALSE),
       out = readLines(out, warn = FALSE), left = left)
}
