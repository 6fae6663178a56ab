#' The vorn command-line tool
#'
#' vorn ships a command-line tool, `vorn`, for shell pipelines. It reads host
#' names or URLs, one per line, from files or standard input and writes the
#' columns of [host_parts()] as tab-separated values with a header line
#' (by default `host`, `subdomain`, `registrable_domain`, `public_suffix`
#' and `section`; `--columns` also offers `input`, the line as read,
#' `domain_without_suffix`, `is_ip`, `is_public_suffix`, as
#' [is_public_suffix()] answers, and `site`, as [site()] answers); fields
#' with no value are left empty.
#' Each column is computed by the R function of its name ([host_parts()]
#' for `host`, `subdomain`, `domain_without_suffix`, `section` and `is_ip`),
#' and `input` is the line's bytes as read, in any locale (tabs and CRs
#' written as spaces).
#' `--known-only` sets `default_rule = FALSE`, `--section` and `--list`
#' choose the rules (`--list` given more than once: the rules of all the
#' lists, each kept with its source), `--no-header` drops the header line.
#' File names are taken as they are: only `-` is standard input (a file
#' named `stdin` is a file, and `http://host/x` a path, never fetched).
#' Input may be gzip, bzip2 or xz compressed, told by its first bytes, from
#' files, pipes and standard input alike; it is read as it comes through the
#' system's `gzip`, `bzip2` or `xz`, so multi-member files are read whole and
#' a cut or corrupt stream is an error naming the input (the rows read
#' before the fault are written). A tab inside a line is dropped as the R
#' functions drop it (so a row of fields pasted whole reads as one name):
#' lines holding one are said once on standard error, with their count and
#' the first of them, as the R functions' `vorn_warning_input` says. It reads and writes in chunks, so memory
#' use stays flat however long the input is. `vorn --help` lists the
#' options; `vorn --version` names the package version, the library it was
#' loaded from (the first on R's library paths that holds vorn, wherever the
#' script itself lies), each list that answers and the Unicode version of
#' its UTS #46 data.
#'
#' To put it on the `PATH`:
#'
#' ```sh
#' ln -s "$(Rscript -e 'cat(vorn::vorn_cli_path())')" /usr/local/bin/vorn
#' ```
#'
#' Then, for example:
#'
#' ```sh
#' vorn hosts.txt > parts.tsv
#' vorn -c input,registrable_domain,is_public_suffix hosts.txt.gz
#' # Sites in a Squid access log (field 7 is the URL), most requested first:
#' zcat access.log.gz | awk '{print $7}' |
#'   vorn --no-header -c registrable_domain | sort | uniq -c | sort -rn
#' ```
#'
#' It exits with status 0 on success, also when the reader stops early
#' (`vorn hosts.txt | head`); 1 when an input or list file can't be read,
#' the list is invalid, or the output can't be written in full (a full disk,
#' a closed standard output: every write is checked, and the message names
#' the cause); 2 for a usage error; and 130, 143 or 129 when stopped by
#' SIGINT, SIGTERM or SIGHUP, quietly and leaving no temporary files.
#'
#' @return The path of the installed `vorn` script.
#' @export
#' @examples
#' vorn_cli_path()
vorn_cli_path <- function() {
  system.file("bin", "vorn", package = "vorn")
}

# The command-line tool itself: inst/bin/vorn calls cli_main().

# The tool's columns, one row each: its help, and the R function whose answer
# it is (`fun`, called with the tool's section, matcher and default rule).
# `part` names the column of host_parts() that holds the same answer, so
# that columns asked for together share one call. A new column is one row.
cli_columns <- function() {
  list(
    input = cli_column(NULL, NULL, "the line as read, byte for byte (tabs and CRs written as spaces)"),
    host = cli_column(host_parts, "host", "the host after mapping"),
    subdomain = cli_column(host_parts, "subdomain", "what is left of the registrable domain"),
    domain_without_suffix = cli_column(host_parts, "domain_without_suffix",
                                       "the registrable domain's first label"),
    registrable_domain = cli_column(registrable_domain, "registrable_domain",
                                    "the public suffix and one label more"),
    public_suffix = cli_column(public_suffix, "public_suffix", "the public suffix"),
    section = cli_column(host_parts, "section", "icann or private: the section of the rule that decided"),
    is_ip = cli_column(host_parts, "is_ip", "TRUE for an IP address, else FALSE"),
    is_public_suffix = cli_column(is_public_suffix, NULL,
                                  "TRUE when the host is itself a public suffix, as libpsl's psl answers"),
    site = cli_column(site, NULL, "the registrable domain, or the host where there is none")
  )
}

cli_column <- function(fun, part, help) list(fun = fun, part = part, help = help)

# The columns of the first releases, in their order: scripts cut fields by
# position.
cli_default_columns <- c("host", "subdomain", "registrable_domain", "public_suffix", "section")

# The answers for names `x` that `columns` ask for, by column name, each
# from its row's function. host_parts() is called once for all the columns
# it holds, and only when one of them has no function of its own: alone,
# registrable_domain() takes about half the time of host_parts().
cli_answer <- function(x, columns, opts, matcher) {
  table <- cli_columns()[setdiff(unique(columns), "input")]
  ask <- function(fun) {
    fun(x, section = opts$section, matcher = matcher, default_rule = opts$default_rule)
  }
  by_parts <- vapply(table, function(col) identical(col$fun, host_parts), TRUE)
  # Each call reads the same names: their tab warning is said once a chunk.
  said <- FALSE
  withCallingHandlers({
    parts <- if (any(by_parts)) ask(host_parts)
    lapply(table, function(col) {
      if (!is.null(parts) && !is.null(col$part)) parts[[col$part]] else ask(col$fun)
    })
  }, vorn_warning_input = function(w) {
    if (said) invokeRestart("muffleWarning")
    said <<- TRUE
  })
}

cli_usage <- function() {
  table <- cli_columns()
  width <- max(nchar(names(table))) + 2L
  cols <- unlist(lapply(names(table), function(name) {
    text <- strwrap(table[[name]]$help, width = 76L - 24L - width)
    c(sprintf("%-24s%-*s%s", "", width, name, text[1]),
      sprintf("%-*s%s", 24L + width, "", text[-1]))
  }))
  paste0(c(
    "Usage: vorn [options] [FILE ...]",
    "",
    "Reads host names or URLs, one per line, from each FILE in turn, or from",
    "standard input when no FILE is given or FILE is \"-\", and writes the parts of",
    "each name as tab-separated values: a header line, then one line per input",
    "line. A part that a name lacks is an empty field: invalid names have none,",
    "IP addresses only their host, a public suffix itself has no registrable",
    "domain, and section is empty when no rule matched and the default rule",
    "decided. subdomain is empty both when there is nothing left of the",
    "registrable domain and when there is no registrable domain. Each column is",
    "what the R function of its name answers (host_parts() for host, subdomain,",
    "domain_without_suffix, section and is_ip).",
    "",
    "Options:",
    "  -c, --columns LIST  comma-separated columns to write, in this order, from:",
    cols,
    sprintf("                      default: %s", paste(cli_default_columns, collapse = ",")),
    "  -s, --section S     rules that decide: all (default), icann or private",
    "  -k, --known-only    names under no rule of the list get no parts (the",
    "                      list's default rule, 'the top label is the suffix',",
    "                      is not applied)",
    "  -l, --list FILE     use this Public Suffix List file instead of the default;",
    "                      given more than once, the rules of all the lists",
    "  -n, --chunk N       lines read and written at a time (default 20000)",
    "      --no-header     write no header line",
    "  -h, --help          show this help and exit",
    "      --version       show the version, the library vorn was loaded from,",
    "                      the source and date of each list that answers, and",
    "                      the Unicode version of the name mapping",
    "",
    "FILE names are taken as they are: only \"-\" is standard input (a file named",
    "stdin is a file, and a name like http://host/x a path, never fetched).",
    "Input lines end at LF (a CRLF ending is fine); a line holding a lone CR or a",
    "NUL is no host name and gives an empty row. Any input, files, pipes and",
    "standard input alike, may be gzip, bzip2 or xz compressed: the first bytes",
    "tell, and it is read through gzip, bzip2 or xz as it comes, members and",
    "streams one after another as those tools read them. A tab inside a line",
    "is dropped, as browsers drop it, so \"example.com<TAB>42\" reads as",
    "example.com42: lines holding one are said once on standard error, with",
    "their count and the first of them.",
    "",
    "Exit status: 0 on success, also when the reader stops early (vorn ... | head);",
    "1 when an input or list file can't be read (a compressed input that is cut",
    "or corrupt among them, after the rows read before the fault), the list is",
    "invalid or holds no rules, or the output can't be written (a full disk, a",
    "closed stdout); 2 for a usage error; 128 + the signal's number when stopped",
    "by SIGINT (130), SIGTERM (143) or SIGHUP (129).",
    "",
    "Examples:",
    "  vorn hosts.txt > parts.tsv",
    "  vorn -c input,registrable_domain,is_public_suffix hosts.txt.gz",
    "  # Sites in a Squid access log (field 7 is the URL), most requested first:",
    "  zcat access.log.gz | awk '{print $7}' |",
    "    vorn --no-header -c registrable_domain | sort | uniq -c | sort -rn"
  ), collapse = "\n")
}

# Usage errors carry their own class: they exit with 2, everything else with 1.
cli_usage_error <- function(msg) {
  stop(structure(class = c("vorn_usage", "error", "condition"),
                 list(message = msg, call = NULL)))
}

cli_fail <- function(msg) {
  stop(structure(class = c("vorn_error_cli", "error", "condition"),
                 list(message = msg, call = NULL)))
}

# Chunks of 20,000 lines: larger ones keep more strings alive for R's
# garbage collector to walk, which costs more than the calls they save.
cli_parse_args <- function(args) {
  opts <- list(columns = cli_default_columns, section = "all", list = character(),
               chunk = 20000L, header = TRUE, files = character(),
               action = "run", default_rule = TRUE)
  i <- 1L
  n <- length(args)
  while (i <= n) {
    arg <- args[i]
    i <- i + 1L
    if (arg == "--") {
      opts$files <- c(opts$files, args[seq_len(n - i + 1L) + i - 1L])
      break
    }
    if (arg == "-" || !startsWith(arg, "-")) {
      opts$files <- c(opts$files, arg)
      next
    }
    opt <- cli_split_option(arg)
    key <- cli_option_key(opt$name, arg)
    if (key %in% cli_flags) {
      if (!is.null(opt$value)) cli_usage_error(sprintf("option '%s' takes no value", opt$name))
      opts <- cli_set_flag(opts, key)
      # Help wins over whatever follows, as in most tools; --version reads
      # on, for the lists it is to name.
      if (key == "help") return(opts)
      next
    }
    value <- opt$value
    if (is.null(value)) {
      if (i > n) cli_usage_error(sprintf("option '%s' needs a value", opt$name))
      value <- args[i]
      i <- i + 1L
    }
    opts[[key]] <- switch(key,
      columns = cli_parse_columns(value),
      section = cli_parse_section(value),
      list = c(opts$list, value),
      chunk = cli_parse_chunk(value)
    )
  }
  if (!length(opts$files)) opts$files <- "-"
  opts
}

# An option's name and its value when given in the same argument
# ("--columns=a,b", "-ca,b"), else NULL.
cli_split_option <- function(arg) {
  if (startsWith(arg, "--")) {
    eq <- regexpr("=", arg, fixed = TRUE)
    if (eq > 0) return(list(name = substr(arg, 1L, eq - 1L), value = substring(arg, eq + 1L)))
    return(list(name = arg, value = NULL))
  }
  list(name = substr(arg, 1L, 2L), value = if (nchar(arg) > 2L) substring(arg, 3L))
}

cli_option_key <- function(name, arg) {
  key <- switch(name,
    "-c" = , "--columns" = "columns",
    "-s" = , "--section" = "section",
    "-l" = , "--list" = "list",
    "-n" = , "--chunk" = "chunk",
    "--no-header" = "no-header",
    "-k" = , "--known-only" = "known-only",
    "-h" = , "--help" = "help",
    "--version" = "version",
    NA_character_
  )
  if (is.na(key)) cli_usage_error(sprintf("unknown option '%s'", arg))
  key
}

# Options that take no value.
cli_flags <- c("no-header", "known-only", "help", "version")

cli_set_flag <- function(opts, key) {
  switch(key,
    "no-header" = opts$header <- FALSE,
    "known-only" = opts$default_rule <- FALSE,
    opts$action <- key
  )
  opts
}

cli_parse_columns <- function(value) {
  all_columns <- names(cli_columns())
  cols <- strsplit(value, ",", fixed = TRUE)[[1]]
  # strsplit() drops a trailing empty piece; "a," still names an empty column.
  if (!nzchar(value) || endsWith(value, ",")) cols <- c(cols, "")
  cols <- trimws(cols)
  bad <- cols[!cols %in% all_columns]
  if (length(bad)) {
    cli_usage_error(sprintf("unknown column '%s' (choose from %s)", bad[1],
                            paste(all_columns, collapse = ", ")))
  }
  cols
}

cli_parse_section <- function(value) {
  if (!value %in% c("all", "icann", "private")) {
    cli_usage_error(sprintf("section must be all, icann or private, not '%s'", value))
  }
  value
}

cli_parse_chunk <- function(value) {
  n <- suppressWarnings(as.numeric(value))
  if (is.na(n) || n < 1 || n != floor(n) || n > .Machine$integer.max) {
    cli_usage_error(sprintf("chunk size must be a positive whole number, not '%s'", value))
  }
  as.integer(n)
}

# Checked before any output, so a typo in the last file name doesn't leave
# a half-written result behind.
cli_check_readable <- function(path, what) {
  literal <- literal_path(path)
  if (!file.exists(literal)) cli_fail(sprintf("cannot read %s '%s': no such file", what, path))
  if (dir.exists(literal)) cli_fail(sprintf("cannot read %s '%s': it is a directory", what, path))
  if (file.access(literal, 4L) != 0L) {
    cli_fail(sprintf("cannot read %s '%s': permission denied", what, path))
  }
}

cli_input_name <- function(f) if (f == "-") "standard input" else sprintf("input file '%s'", f)

# Tabs and CRs as spaces: as-is they would shift the columns or split the
# row. Few lines hold one: a class scan finds them at a fraction of what
# substituting in every line costs.
cli_blank_tabs <- function(x) {
  at <- grep("[\t\r]", x, perl = TRUE, useBytes = TRUE)
  if (length(at)) x[at] <- gsub("[\t\r]", " ", x[at], perl = TRUE, useBytes = TRUE)
  x
}

# The rows of `fields` (equal-length vectors, NA for an empty field) as
# their cells and separators in row order, to be written one after another
# as their bytes: no string is made per row (pasting each row took a third
# of the run), and no field is translated to the locale's encoding (which
# wrote "<c3><bc>" in the C locale).
cli_rows_text <- function(fields) {
  k <- length(fields)
  args <- vector("list", 2L * k)
  args[2L * seq_len(k) - 1L] <- lapply(fields, function(v) {
    v <- as.character(v)
    v[is.na(v)] <- ""
    v
  })
  args[2L * seq_len(k)] <- as.list(c(rep("\t", k - 1L), "\n"))
  c(do.call(rbind, args))
}

cli_write_text <- function(con, cells) writeLines(cells, con, sep = "", useBytes = TRUE)

cli_format_rows <- function(chunk, opts, matcher, mark_utf8) {
  names <- chunk$lines
  names[chunk$bad] <- NA_character_
  # Byte-wise steps leave the strings unmarked: in a locale that is not
  # UTF-8 they would read as native text, and every non-ASCII name as
  # invalid. In a UTF-8 locale unmarked text is UTF-8 already.
  if (mark_utf8) Encoding(names) <- "UTF-8"
  parts <- cli_answer(names, opts$columns, opts, matcher)
  fields <- lapply(opts$columns, function(col) {
    if (col == "input") cli_blank_tabs(chunk$lines) else parts[[col]]
  })
  cli_rows_text(fields)
}

# Output goes to standard output through `cat`: R's own stdout() drops
# write errors, so a full disk or a closed stdout would lose rows and still
# exit 0, while cat's exit status and message tell whether every byte got
# there. Elsewhere than on Unix, stdout() as it is.
cli_open_output <- function() {
  if (.Platform$OS.type != "unix") return(list(con = stdout(), err = NULL))
  err <- tempfile("vorn-output-")
  con <- pipe(paste("LC_ALL=C exec cat 2>", shQuote(err)), "wb")
  list(con = con, err = err)
}

# Closes the output; returns NULL when every byte was written or the reader
# left early (vorn ... | head), else the cause of the write error.
cli_close_output <- function(out) {
  if (is.null(out$err)) {
    flush(out$con)
    return(NULL)
  }
  # R takes a SIGPIPE for an error; here it only means that cat has gone.
  status <- tryCatch(suppressWarnings(close(out$con)), error = function(e) NA_integer_)
  msg <- if (file.exists(out$err)) readLines(out$err, warn = FALSE) else character()
  unlink(out$err)
  msg <- msg[nzchar(msg)]
  # Stopped along with us (Ctrl-C on the pipeline): no write error.
  if (is.numeric(status) && !is.na(status) && status %% 128L %in% c(1L, 2L, 15L)) {
    stop_signalled(status %% 128L)
  }
  # cat dies of SIGPIPE (13) when the reader leaves, or says "Broken pipe".
  sigpipe <- is.numeric(status) && !is.na(status) && status %% 128L == 13L
  if (length(msg)) {
    msg <- sub("^(cat: )?(write error: )?", "", msg[length(msg)])
    if (grepl("Broken pipe", msg, fixed = TRUE)) return(NULL)
    return(msg)
  }
  if (is.null(status) || is.na(status) || status == 0L || sigpipe) return(NULL)
  signal <- status %% 128L
  # SIGXFSZ: cat met the file size limit, and dies of it unless it is ignored.
  if (signal == 25L) return("File too large")
  if (signal) sprintf("cat, writing the output, was killed by signal %d", signal)
  else sprintf("cat, writing the output, exited with status %d", status %/% 256L)
}

# Runs `body` with a function that writes text (from cli_rows_text()) to
# standard output; stops with "write error" when the output can't take it
# all.
cli_with_output <- function(body) {
  out <- cli_open_output()
  outcome <- tryCatch(
    {
      body(function(text) cli_write_text(out$con, text))
      NULL
    },
    error = function(e) e,
    interrupt = function(e) e,
    vorn_stopped = function(e) e
  )
  cause <- cli_close_output(out)
  if (inherits(outcome, "interrupt") || inherits(outcome, "vorn_stopped")) stop(outcome)
  if (!is.null(cause)) cli_fail(paste("write error:", cause))
  if (!is.null(outcome) && !cli_broken_pipe(outcome)) stop(outcome)
  invisible()
}

# A reader that closes the pipe (`vorn big.txt | head`) is no error: stop
# quietly, as other tools do.
cli_broken_pipe <- function(e) grepl("SIGPIPE|Broken pipe", conditionMessage(e))

# The rules of the lists given, each kept with its source, or the default
# list's; as list(rules, lists), `lists` the rules of each list apart.
cli_rules <- function(files) {
  if (!length(files)) return(list(rules = psl_rules(), lists = list(psl_rules()), default = TRUE))
  lists <- lapply(files, function(f) psl_rules(file = literal_path(f)))
  list(rules = do.call(rbind, lists), lists = lists, default = FALSE)
}

# A child that removes this session's temporary directory once the session
# has ended, however it ended: SIGTERM and SIGHUP end R without its own
# clean-up. It waits for the end of a pipe that only this process holds,
# and ignores the signals that reach its process group.
cli_guard_tempdir <- function() {
  if (.Platform$OS.type != "unix" || !is.null(cli_state$guard)) return(invisible())
  Sys.setenv(VORN_SESSION_TMP = tempdir())
  cli_state$guard <- pipe(paste("exec sh -c 'trap \"\" INT TERM HUP; cat > /dev/null;",
                                "rm -rf \"$VORN_SESSION_TMP\"' > /dev/null 2>&1"), "wb")
  invisible()
}

cli_state <- new.env(parent = emptyenv())

cli_run <- function(opts) {
  for (f in opts$list) cli_check_readable(f, "list file")
  for (f in opts$files) if (f != "-") cli_check_readable(f, "input file")
  rules <- cli_rules(opts$list)
  matcher <- psl_matcher(rules$rules)
  mark_utf8 <- !isTRUE(l10n_info()[["UTF-8"]])

  cli_with_output(function(write) {
    # Written once the first input has opened and given its first bytes, so
    # that an input vorn can't read leaves no output behind.
    header <- opts$header
    open <- FALSE
    # Left early when the output fails: the writer then dies of SIGPIPE.
    on.exit(if (open) close_stream(input, early = TRUE))
    for (f in opts$files) {
      input <- open_stream(f, cli_input_name(f))
      open <- TRUE
      next_lines <- line_reader(input, function() {
        open <<- FALSE
        close_stream(input)
      })
      chunk <- next_lines(opts$chunk)
      if (header) write(cli_rows_text(as.list(opts$columns)))
      header <- FALSE
      while (!is.null(chunk)) {
        write(cli_format_rows(chunk, opts, matcher, mark_utf8))
        chunk <- next_lines(opts$chunk)
      }
    }
  })
}

cli_version <- function(opts) {
  for (f in opts$list) cli_check_readable(f, "list file")
  rules <- cli_rules(opts$list)
  # Which package and lists answer, so that a result can be traced and
  # repeated: the script runs whichever vorn R finds first on its library
  # paths, not necessarily the one it was installed with.
  lists <- unlist(lapply(rules$lists, function(r) {
    date <- attr(r, "date")
    downloaded <- attr(r, "downloaded")
    # As a matcher prints it: a list with no VERSION line is undated.
    if (is.null(date) || is.na(date)) {
      date <- if (is.null(downloaded)) "undated" else sprintf("undated (downloaded %s)", downloaded)
    }
    c(paste(if (rules$default) "default list:" else "list:", attr(r, "source")),
      paste("list date:", date))
  }))
  cli_with_output(function(write) write(cli_rows_text(list(c(
    sprintf("vorn %s (from %s)", format(utils::packageVersion("vorn")),
            dirname(getNamespaceInfo("vorn", "path"))),
    lists,
    paste("Unicode:", unicode_version())
  )))))
}

# Runs the tool on its arguments; returns the exit status. Messages go to
# standard error, each once; names with a tab inside are said once for the
# whole run, with the first of them, not once per chunk.
cli_main <- function(args) {
  say <- function(...) cat("vorn: ", ..., "\n", sep = "", file = stderr())
  breaks <- list()
  say_breaks <- function() {
    if (length(breaks)) {
      b <- breaks_merged(breaks)
      say("warning: ", breaks_message(b$count, b$first, b$read))
    }
  }
  run <- function() {
    opts <- cli_parse_args(args)
    if (opts$action == "help") {
      cli_with_output(function(write) write(cli_rows_text(list(cli_usage()))))
    } else {
      cli_guard_tempdir()
      if (opts$action == "version") cli_version(opts) else cli_run(opts)
    }
    0L
  }
  said <- character()
  status <- tryCatch(
    withCallingHandlers(run(), warning = function(w) {
      if (inherits(w, "vorn_warning_input") && !is.null(w$count)) {
        breaks[[length(breaks) + 1L]] <<- w
      } else {
        msg <- conditionMessage(w)
        if (!msg %in% said) say("warning: ", msg)
        said <<- c(said, msg)
      }
      invokeRestart("muffleWarning")
    }),
    vorn_usage = function(e) {
      say(conditionMessage(e))
      cat("Try 'vorn --help' for more information.\n", file = stderr())
      2L
    },
    vorn_stopped = function(e) e$status,
    interrupt = function(e) 130L,
    error = function(e) {
      if (cli_broken_pipe(e)) return(0L)
      say_breaks()
      say(conditionMessage(e))
      1L
    }
  )
  # (A signal ends the run quietly.)
  if (identical(status, 0L)) say_breaks()
  status
}
