# Byte streams from files and standard input, decompressed as they are read
# (R/decompress.R): memDecompress() would need the whole body.

stream_block <- 1048576L

# Standard input, read by a child so that no byte of it is consumed before
# its compression is known: R's own reads of fd 0 go through a buffer. The
# child reads exactly the ten bytes that tell, writes them back and streams
# the rest, through the decompressor where there is one. Exit status 3:
# zstd, which is refused (as for files); 5: the decompressor named on
# standard error is not on the PATH.
stdin_script <- paste(
  "set -o pipefail",
  "m=$(head -c 10 | od -An -v -tx1 | tr -d ' \\n') || exit 4",
  "case $m in",
  "  1f8b*) z=gzip ;;",
  "  fd377a585a00*) z=xz ;;",
  "  425a683[1-9]314159265359*|425a683[1-9]177245385090*) z=bzip2 ;;",
  "  28b52ffd*) exit 3 ;;",
  "  *) z= ;;",
  "esac",
  "if [ -n \"$z\" ] && ! command -v \"$z\" > /dev/null; then echo \"$z\" >&2; exit 5; fi",
  "b=$(printf %s \"$m\" | sed 's/../\\\\x&/g')",
  "if [ -n \"$z\" ]; then { printf \"$b\"; exec cat; } | \"$z\" -dc; else printf \"$b\"; exec cat; fi",
  sep = "\n"
)

# Opens `file` ("-" for standard input) as a stream: list(con, first, ...),
# where `first` holds bytes already read from `con`. `label` names it in
# messages. Names are taken literally: only "-" is standard input.
open_stream <- function(file, label) {
  if (identical(file, "-")) {
    return(child_stream("exec bash -c \"$VORN_STREAM_SCRIPT\"", label, NA_character_,
                        script = stdin_script))
  }
  path <- literal_path(file)
  # A FIFO or a pipe (/dev/fd/N) can be read only once: the child reads it
  # from the start, as it reads standard input. They report size 0, and so
  # does an empty file, which the child reads as well.
  if (!isTRUE(file.size(path) > 0)) {
    return(child_stream("exec bash -c \"$VORN_STREAM_SCRIPT\" < \"$VORN_STREAM_FILE\"", label,
                        NA_character_, path = path, script = stdin_script))
  }
  con <- file(path, "rb", raw = TRUE)
  first <- readBin(con, "raw", n = stream_block)
  kind <- compression(first)
  if (is.na(kind)) return(list(con = con, first = first, label = label, err = NULL))
  close(con)
  if (kind == "zstd") {
    stop_stream(sprintf("%s is zstd-compressed, which vorn can't read: decompress it first (zstd -dc | vorn)",
                        label))
  }
  if (!nzchar(Sys.which(kind))) {
    stop_stream(sprintf("%s is %s-compressed, and reading it needs the %s program, not found on the PATH",
                        label, kind, kind))
  }
  err <- tempfile("vorn-stream-")
  list(con = decompressor(kind, path, err), first = raw(), label = label, err = err,
       kind = kind, path = path)
}

child_stream <- function(command, label, kind, path = "", script = "") {
  err <- tempfile("vorn-stream-")
  con <- child_pipe(command, err, path = path, script = script)
  list(con = con, first = raw(), label = label, err = err, kind = kind, path = path)
}

# Closes a stream. A child's failure is an error naming the input, unless
# the stream was left early (`early`: its writer then dies of SIGPIPE); a
# child killed by SIGINT, SIGTERM or SIGHUP was stopped along with us.
close_stream <- function(s, early = FALSE) {
  status <- tryCatch(suppressWarnings(close(s$con)), error = function(e) NA_integer_)
  if (is.null(s$err)) return(invisible())
  said <- tool_said(s$err, s$path)
  unlink(s$err)
  if (early || is.null(status) || identical(as.integer(status), 0L)) return(invisible())
  code <- if (is.na(status)) NA_integer_ else exit_code(status)
  signal <- if (is.na(status)) 0L else if (status %% 256L) status %% 128L else
    if (code > 128L) code - 128L else 0L
  if (signal %in% c(1L, 2L, 15L)) stop_signalled(signal)
  if (identical(code, 3L) && is.na(s$kind)) {
    stop_stream(sprintf("%s is zstd-compressed, which vorn can't read: decompress it first (zstd -dc | vorn)",
                        s$label))
  }
  if (identical(code, 5L) && is.na(s$kind) && !is.na(said)) {
    stop_stream(sprintf("%s is %s-compressed, and reading it needs the %s program, not found on the PATH",
                        s$label, said, said))
  }
  if (!is.na(said)) {
    # "gzip: stdin: unexpected end of file": the label names the input.
    said <- sub("^([a-z0-9]+): stdin: ", "\\1: ", said)
    said <- sub(";$", "", said)
  } else {
    said <- sprintf("the decompressor exited with status %s", code)
  }
  what <- if (is.na(s$kind)) "compressed stream" else paste(s$kind, "stream")
  stop_stream(sprintf("%s is not a whole %s (%s): it is cut or corrupt", s$label, what, said))
}

# A child stopped by SIGHUP, SIGINT or SIGTERM: the signal reached our
# process group, and the tool exits as that signal's status says, quietly.
stop_signalled <- function(signal) {
  stop(structure(class = c("vorn_stopped", "condition"),
                 list(message = "stopped by a signal", call = NULL, status = 128L + signal)))
}

# An input that can't be read whole.
stop_stream <- function(msg) abort(msg, "vorn_error_stream")

# Returns a function that gives the next `n` lines of stream `s` as
# list(lines, bad), or NULL at the end. Lines are split at LF alone, so that
# each input line gives exactly one row (readLines() would also split at a
# lone CR and cut a line at a NUL); a CRLF end is an LF end; `bad` marks a
# line holding a lone CR or a NUL, which is no host name. The bytes of a line
# still unfinished wait as pieces, joined once its LF comes: a long line
# costs in proportion to its length. `at_end` runs once the stream has
# ended, before its last line without an LF is taken: a stream that ends
# with an error gives no row for the piece of a line it was cut in.
line_reader <- function(s, at_end = function() NULL) {
  pending <- s$first
  pieces <- list()
  done <- FALSE
  lines <- character()
  bad <- logical()
  add <- function(bytes) {
    new <- split_stream_lines(bytes)
    lines <<- c(lines, new$lines)
    bad <<- c(bad, new$bad)
  }
  function(n) {
    while (length(lines) < n && !done) {
      if (length(pending)) {
        chunk <- pending
        pending <<- raw()
      } else {
        chunk <- readBin(s$con, "raw", n = stream_block)
      }
      if (!length(chunk)) {
        done <<- TRUE
        at_end()
        # A last line without its LF is a line all the same.
        if (length(pieces)) add(c(unlist(pieces, use.names = FALSE), as.raw(10L)))
        pieces <<- list()
        break
      }
      last <- last_lf(chunk)
      if (last == 0L) {
        pieces[[length(pieces) + 1L]] <<- chunk
        next
      }
      head <- if (last < length(chunk)) chunk[seq_len(last)] else chunk
      if (length(pieces)) head <- c(unlist(pieces, use.names = FALSE), head)
      pieces <<- if (last < length(chunk)) list(chunk[(last + 1L):length(chunk)]) else list()
      add(head)
    }
    if (!length(lines)) return(NULL)
    take <- seq_len(min(n, length(lines)))
    out <- list(lines = lines[take], bad = bad[take])
    lines <<- lines[-take]
    bad <<- bad[-take]
    out
  }
}

# Where the last LF in `buf` is (0 for none), looked for from the end: lines
# are short, so this reads a few bytes where which() would read the block.
last_lf <- function(buf) {
  to <- length(buf)
  lf <- as.raw(10L)
  while (to > 0L) {
    from <- max(1L, to - 65535L)
    hit <- which(buf[from:to] == lf)
    if (length(hit)) return(from - 1L + hit[length(hit)])
    to <- from - 1L
  }
  0L
}

# Lines from bytes that end with an LF, as list(lines, bad), unmarked: the
# bytes as read. The checks for CR and NUL read the block as one string, so
# clean input (nearly all of it) pays for no per-line step but the split.
split_stream_lines <- function(bytes) {
  nul_lines <- integer()
  text <- tryCatch(rawToChar(bytes), error = function(e) NULL)
  if (is.null(text)) {
    # rawToChar() refuses a NUL: make it a space and the line bad.
    nul <- which(bytes == as.raw(0L))
    nul_lines <- findInterval(nul - 1L, which(bytes == as.raw(10L))) + 1L
    bytes[nul] <- as.raw(32L)
    text <- rawToChar(bytes)
  }
  has_cr <- grepl("\r", text, fixed = TRUE, useBytes = TRUE)
  if (has_cr) text <- gsub("\r\n", "\n", text, fixed = TRUE, useBytes = TRUE)
  lines <- strsplit(text, "\n", fixed = TRUE, useBytes = TRUE)[[1L]]
  # A CR left over is a lone one.
  bad <- if (has_cr) grepl("\r", lines, fixed = TRUE, useBytes = TRUE) else logical(length(lines))
  bad[nul_lines] <- TRUE
  list(lines = lines, bad = bad)
}
