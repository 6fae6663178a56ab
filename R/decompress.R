# Compressed lists and input, read by the system's own gzip, bzip2 or xz:
# they read every member or stream of a file, and their exit status tells a
# whole one from a cut or corrupt one, where R's own connections stop
# quietly at a cut. Shared by the list reader (R/rules.R) and the CLI's
# input streams (R/stream.R).

# The compression that the first bytes show, or NA. bzip2 is told by its
# block or end-of-stream mark too, since "BZh9" may begin a line of text:
# ten bytes tell them all.
compression <- function(bytes) {
  starts <- function(...) {
    sig <- as.raw(c(...))
    length(bytes) >= length(sig) && all(bytes[seq_along(sig)] == sig)
  }
  if (starts(0x1f, 0x8b)) return("gzip")
  if (starts(0xfd, 0x37, 0x7a, 0x58, 0x5a, 0x00)) return("xz")
  if (starts(0x28, 0xb5, 0x2f, 0xfd)) return("zstd")
  if (length(bytes) >= 10L && starts(0x42, 0x5a, 0x68) &&
      bytes[4] %in% charToRaw("123456789")) {
    mark <- bytes[5:10]
    if (all(mark == as.raw(c(0x31, 0x41, 0x59, 0x26, 0x53, 0x59))) ||
        all(mark == as.raw(c(0x17, 0x72, 0x45, 0x38, 0x50, 0x90)))) {
      return("bzip2")
    }
  }
  NA_character_
}

# A pipe from `command` run by the shell, its standard error to the file
# `err`. The file it reads (`path`) and a script it runs reach it through
# the environment, as "$VORN_STREAM_FILE" and "$VORN_STREAM_SCRIPT": never
# spelt into the command line.
child_pipe <- function(command, err, path = "", script = "") {
  old <- Sys.getenv(c("VORN_STREAM_FILE", "VORN_STREAM_SCRIPT", "VORN_STREAM_ERR"), unset = NA)
  on.exit(restore_env(old))
  Sys.setenv(VORN_STREAM_FILE = path, VORN_STREAM_SCRIPT = script, VORN_STREAM_ERR = err)
  pipe(paste(command, "2> \"$VORN_STREAM_ERR\""), "rb")
}

# A pipe of the decompressed bytes of the file at `path`, by `tool`.
decompressor <- function(tool, path, err) {
  child_pipe(sprintf("exec %s -dc -- \"$VORN_STREAM_FILE\"", tool), err, path = path)
}

restore_env <- function(old) {
  for (name in names(old)) {
    if (is.na(old[[name]])) Sys.unsetenv(name) else do.call(Sys.setenv, as.list(old[name]))
  }
}

# The exit code in a status from close() of a pipe.
exit_code <- function(status) as.integer(status) %/% 256L

# A decompressor's first word on its failure, from its standard error in
# `err`, without the name of the file it read (the caller names it): NA
# where it said nothing.
tool_said <- function(err, path) {
  said <- if (file.exists(err)) readLines(err, warn = FALSE) else character()
  said <- trimws(said[nzchar(trimws(said))])[1]
  if (!is.na(said) && nzchar(path)) said <- sub(paste0(path, ": "), "", said, fixed = TRUE)
  said
}
