#' The default Public Suffix List
#'
#' vorn never touches the network by itself. Its default list is
#' `getOption("vorn.psl_file")` when that is set; otherwise the newest of
#' three copies: the snapshot bundled with the package, the operating
#' system's copy (Debian's `publicsuffix` package installs one), and a list
#' fetched with [psl_download()]. A list's date is taken from its
#' `// VERSION:` header line when it has one (a real day, no later than
#' tomorrow: any other is ignored, with a warning where the list is read),
#' else, for the system's copy alone, from the file's time. The bundled list
#' carries its own `// VERSION:` line, as the list publicsuffix.org serves
#' does, so a copy of either keeps its date wherever it goes; a copy of a
#' list without one (Debian's, a mirror's) is undated, whatever the time of
#' the file.
#'
#' A downloaded list without a `// VERSION:` line is undated: the day it was
#' downloaded says nothing of how old its rules are, so it never outranks a
#' dated copy by that day. It is the default all the same over the copies
#' that were there when you downloaded it, since you asked for it; a copy
#' dated later than those (a newer bundled list, once vorn is updated)
#' takes its place. `psl_download(revert = TRUE)` goes back at once.
#'
#' The option must name an existing, non-empty list file.
#'
#' For results that can be reproduced later, pin the list: set
#' `options(vorn.psl_file = )` to a copy you keep, or save the matcher
#' (`saveRDS(psl_matcher(), "matcher.rds")`), which holds its rules.
#'
#' @return The path of the default list file.
#' @export
#' @examples
#' psl_default_file()
#' # A list of your own as the default for this session:
#' own <- tempfile(fileext = ".dat")
#' writeLines(c("// ===BEGIN PRIVATE DOMAINS===", "corp.example"), own)
#' old <- options(vorn.psl_file = own)
#' public_suffix("www.team.corp.example")
#' options(old)
psl_default_file <- function() {
  opt <- getOption("vorn.psl_file")
  if (!is.null(opt)) {
    check_psl_file_option(opt)
    return(opt)
  }
  newest_copy()
}

# The newest of the bundled, the system's and (unless `downloaded` is FALSE)
# the downloaded copy, as psl_default_file() ranks them.
newest_copy <- function(downloaded = TRUE) {
  candidates <- c(bundled_list_file(), system_list_files(), if (downloaded) download_dest())
  candidates <- candidates[file.exists(candidates)]
  # Ties of dates go to the bundled copy, which ships already parsed, then
  # the system's; an undated download wins over copies as old as those it
  # was chosen over.
  rank <- vapply(seq_along(candidates), function(i) {
    info <- list_info(candidates[i])
    if (!is.na(info$date)) return(paste(info$date, 4L - i))
    if (!is.na(info$over)) return(paste(info$over, 4L))
    ""
  }, "")
  unname(candidates[order(rank, decreasing = TRUE, method = "radix")][1])
}

#' Fetch the current Public Suffix List
#'
#' Downloads the list and installs it only when it is a whole, current Public
#' Suffix List: it must parse, hold both sections with their `BEGIN` and
#' `END` markers, and hold at least 90% as many rules as the list it replaces
#' (the list at `dest`, else the bundled one; a rule given more than once
#' counts once) and at most 3 times as many as the larger of that list and
#' the bundled one. A captive portal's page, an error body, a download cut
#' short or one that never ends is refused, and the list in place stays as
#' it was.
#'
#' The download is read in blocks and refused past 16 MiB (50 times the
#' published list), compressed or not, before it is parsed; the rules are
#' counted before the list is parsed too. A server that stops sending fails
#' after `getOption("timeout")` seconds. Every write is read back before
#' anything is replaced: on a full disk nothing is installed. Where the list
#' came from and when are recorded in its own first lines (comments, which
#' any reader of the list skips), so the list and its record are installed
#' by one rename, atomically, and no reader ever sees one without the
#' other; downloads side by side into one cache leave one of their lists,
#' whole. Temporary files of downloads that were killed are removed by the
#' next download into that directory. Caches written by earlier versions
#' (the record in a file `<dest>.date` beside the list) are read as before.
#'
#' The new list becomes the default when it is the newest copy (see
#' [psl_default_file()]). Its date is the one in its `// VERSION:` header; a
#' list without one (a mirror's copy, or Debian's) is undated, and is the
#' default all the same, over the copies that were there, since you asked
#' for it. A message says when a download makes an undated list, or one
#' older than the list it replaces, the default, or stays unused as older
#' than the default, and what to do about it.
#'
#' @param url Where to fetch the list from: the list's official address by
#'   default; any URL that [url()] reads, `file://` included.
#' @param dest Where to keep it; by default in the user's cache directory
#'   (`tools::R_user_dir("vorn", "cache")`), where [psl_default_file()] looks.
#' @param force `TRUE` installs a list that holds far fewer, or far more,
#'   rules than the one it replaces (it must still parse, hold both sections
#'   and be within 16 MiB).
#' @param revert `TRUE` downloads nothing: it removes the list at `dest`, so
#'   that the default goes back to the bundled list (or the system's copy,
#'   when that is newer). A list that cannot be removed (a read-only cache)
#'   is an error.
#' @return The path of the new list (with `revert = TRUE`, of the default
#'   list now), invisibly. Failures are errors of class
#'   `vorn_error_download`, whose message says that the list at `dest` stays
#'   as it was (or that nothing was installed there); a `// VERSION:` line
#'   with no real date (or one after tomorrow) is a warning of class
#'   `vorn_warning_list`, and the list is taken as undated.
#' @export
#' @examples
#' # Offline here: "download" the bundled list from a file:// URL.
#' src <- system.file("extdata", "public_suffix_list.dat", package = "vorn")
#' dest <- file.path(tempdir(), "psl", "public_suffix_list.dat")
#' psl_download(paste0("file://", src), dest)
#' nrow(psl_rules(dest))
#' # Catch a failed download and carry on with the list in place:
#' tryCatch(psl_download("file:///nowhere.dat", dest),
#'          vorn_error_download = function(e) message(conditionMessage(e)))
psl_download <- function(url = "https://publicsuffix.org/list/public_suffix_list.dat",
                         dest = download_dest(), force = FALSE, revert = FALSE) {
  for (arg in c("url", "dest")) {
    value <- get(arg)
    if (!is.character(value) || length(value) != 1 || is.na(value) || !nzchar(value)) {
      abort(sprintf("`%s` must be a single string, not %s.", arg, describe(value, show = TRUE)))
    }
  }
  # The URL is recorded in a line of the list.
  if (grepl("[\\x00-\\x1f\\x7f]", url, perl = TRUE, useBytes = TRUE)) {
    abort("`url` must not hold control characters.")
  }
  check_flag(force, "force")
  check_flag(revert, "revert")
  if (revert) return(revert_download(dest))
  refuse <- function(reason) {
    abort(sprintf("Did not install the list from '%s': %s. %s", url, reason, kept(dest)),
          "vorn_error_download")
  }
  dir <- dirname(dest)
  if (!dir.exists(dir)) dir.create(dir, recursive = TRUE, showWarnings = FALSE)
  if (!dir.exists(dir)) refuse(sprintf("could not create the directory '%s'", dir))
  if (dir.exists(dest)) refuse(sprintf("'%s' is a directory", dest))
  remove_stale_parts(dest)
  # Beside dest, so the final rename cannot cross file systems.
  got <- part_file(dest)
  final <- part_file(dest)
  on.exit(unlink(c(got, final)), add = TRUE)
  fetch_list(url, got, dest, refuse)

  list <- read_download(got, url, refuse)
  old <- replaced_rules(dest)
  n_old <- count_rules(old)
  if (!force) check_download_size(list$lines, list$comment, n_old, refuse)
  rules <- tryCatch(parse_rules(list$lines, source = url, date = NA_character_),
                    vorn_error = function(e) refuse(conditionMessage(e)))
  if (!force) check_download_shrink(rules, n_old, attr(old, "source"), refuse)
  install_download(list, url, dest, final, refuse)
}

# The downloaded list's text and lines, once it is known whole; the file
# `got` is removed.
read_download <- function(got, url, refuse) {
  text <- tryCatch(read_list_text(got, url, download_max_bytes),
                   vorn_error = function(e) refuse(conditionMessage(e)))
  unlink(got)
  text <- sub("^\ufeff", "", text)
  lines <- split_lines(text)
  comment <- startsWith(lines, "//")
  problem <- whole_list_problem(lines[comment])
  if (!is.null(problem)) refuse(paste0(problem, ": not a whole Public Suffix List"))
  list(text = text, lines = lines, comment = comment)
}

# Counted before the list is parsed, which a runaway list would make slow.
check_download_size <- function(lines, comment, n_old, refuse) {
  n_lines <- length(unique(lines[!comment & nzchar(lines)]))
  most <- max_rules_factor * max(n_old, length(bundled_psl$key))
  if (n_lines > most) {
    refuse(sprintf(paste0("it holds %d rules, more than %d times the %d of the larger of ",
                          "the list it would replace and the bundled one; `force = TRUE` ",
                          "installs it anyway"), n_lines, max_rules_factor,
                   most / max_rules_factor))
  }
}

# Rules given twice count once: a list that repeats its rules would
# otherwise raise the bar for the next one.
check_download_shrink <- function(rules, n_old, old_source, refuse) {
  n_new <- count_rules(rules)
  if (n_new < 0.9 * n_old) {
    refuse(sprintf(paste0("it holds %d rules, under 90%% of the %d of the list it ",
                          "would replace ('%s'); `force = TRUE` installs it anyway"),
                   n_new, n_old, old_source))
  }
}

# Writes the list, with the record of where and when it came from, to
# `final` beside `dest`, and renames it into place.
install_download <- function(list, url, dest, final, refuse) {
  # Never the day of the download, nor the file's time: either would make
  # any download look newest.
  version <- list_version(list$lines)
  if (!is.null(version$problem)) warn_version(version$problem, url)
  date <- version$date
  # Only the cache copy competes to be the default.
  at_cache <- same_path(dest, download_dest())
  # The date of the default list it may replace.
  before <- if (at_cache) list_info(newest_copy())$date
  # What an undated list is chosen over: the newest copy but downloads.
  others <- if (at_cache && is.na(date)) list_info(newest_copy(downloaded = FALSE))$date
  # Where and when it came from, in the list itself: one rename installs
  # both, so that no reader ever sees the one without the other.
  record <- download_record(url, format(Sys.time(), "%Y-%m-%d %H:%M:%S UTC", tz = "UTC"),
                            others %||% NA_character_)
  written <- write_all(charToRaw(paste0(record, list$text)), final)
  if (!is.null(written)) {
    refuse(sprintf("it could not be written in full beside '%s' (%s)", dest, written))
  }
  if (!file.rename(final, dest)) {
    refuse(sprintf("it could not be moved to '%s'", dest))
  }
  # The record an earlier vorn kept beside the list; the list now holds its own.
  unlink(date_file(dest))
  reset_default_matcher()
  if (at_cache) say_default(url, dest, before)
  invisible(dest)
}

# The most bytes a download may hold, compressed or not: about 50 times the
# published list.
download_max_bytes <- 16 * 1048576
# A download may hold at most this many times the rules of the list it
# replaces (or of the bundled one, when that holds more).
max_rules_factor <- 3L

# What a failed download leaves, said as it is.
kept <- function(dest) {
  if (file.exists(dest)) {
    sprintf("The list at '%s' stays as it was.", dest)
  } else {
    sprintf("Nothing was installed at '%s'.", dest)
  }
}

revert_download <- function(dest) {
  if (file.exists(dest)) {
    unlink(dest)
    if (file.exists(dest)) {
      abort(sprintf(paste0("Could not remove the list at '%s' (is its directory read-only?): ",
                           "it stays in place, and the default is as it was."), dest),
            "vorn_error_download")
    }
  }
  unlink(date_file(dest))
  reset_default_matcher()
  invisible(psl_default_file())
}

# A temporary file beside `dest`, named after this host and process so
# that one left by a download that was killed can be told and removed.
part_file <- function(dest) {
  paste0(dest, ".part-", Sys.info()[["nodename"]], "-", Sys.getpid(), "-",
         sub("^file", "", basename(tempfile())))
}

# Removes what killed downloads left beside `dest`: parts of processes of
# this host that are gone, and any a day old; temporaries of earlier vorn
# versions an hour old.
remove_stale_parts <- function(dest) {
  dir <- dirname(dest)
  files <- list.files(dir, all.files = TRUE, no.. = TRUE)
  prefix <- paste0(basename(dest), ".part-")
  parts <- files[startsWith(files, prefix)]
  earlier <- files[grepl("^psl-[0-9a-f]+\\.dat(\\.date)?$", files)]
  if (!length(parts) && !length(earlier)) return(invisible())
  age <- function(f) {
    as.numeric(difftime(Sys.time(), file.mtime(file.path(dir, f)), units = "secs"))
  }
  rest <- substring(parts, nchar(prefix) + 1L)
  host <- sub("-[0-9]+-[^-]+$", "", rest)
  pid <- suppressWarnings(as.integer(sub("^.*-([0-9]+)-[^-]+$", "\\1", rest)))
  gone <- host == Sys.info()[["nodename"]] & !is.na(pid) & !vapply(pid, process_alive, TRUE)
  stale <- c(parts[gone | age(parts) > 86400], earlier[age(earlier) > 3600])
  unlink(file.path(dir, stale))
  invisible()
}

# Where there is no /proc to ask, a part is stale by its age alone.
process_alive <- function(pid) {
  if (is.na(pid)) return(FALSE)
  if (pid == Sys.getpid() || !dir.exists("/proc/self")) return(TRUE)
  dir.exists(file.path("/proc", pid))
}

# Writes `bytes` to `path` and reads them back: NULL when the file holds
# them all, else why not. R's own writes only warn on a full disk.
write_all <- function(bytes, path) {
  problem <- NULL
  note <- function(c) problem <<- problem %||% conditionMessage(c)
  con <- tryCatch(file(path, "wb"), error = note, warning = note)
  if (!is.null(problem)) return(problem)
  tryCatch(writeBin(bytes, con), error = note, warning = note)
  tryCatch(close(con), error = note, warning = note)
  if (!is.null(problem)) return(problem)
  size <- file.size(path)
  if (!isTRUE(size == length(bytes))) {
    return(sprintf("%s of %d bytes written", format(size), length(bytes)))
  }
  back <- tryCatch(readBin(path, "raw", n = length(bytes) + 1L), error = function(e) NULL)
  if (!identical(back, bytes)) return("the file does not read back as written")
  NULL
}

# The lines at the top of a downloaded list that say where and when it was
# fetched (read back by list_info()).
download_record <- function(url, downloaded, chosen_over) {
  paste0(record_prefix, c("url: ", "downloaded: ", "chosen_over: "),
         c(url, downloaded, if (is.na(chosen_over)) "none" else chosen_over), "\n",
         collapse = "")
}

record_prefix <- "// vorn download, "

# The record at the top of `lines`, as a named character vector (empty when
# there is none).
read_record <- function(lines) {
  n <- match(FALSE, startsWith(lines, record_prefix), nomatch = length(lines) + 1L) - 1L
  if (!n) return(character())
  fields <- substring(lines[seq_len(n)], nchar(record_prefix) + 1L)
  key <- sub(":.*$", "", fields)
  value <- sub("^[^:]*: ?", "", fields)
  value[value == "none"] <- NA_character_
  structure(value, names = key)
}

# After a download to the cache: tell when the list is undated or older
# than the one it replaces as the default (dated `before`), or is not the
# default at all, and how to change that.
say_default <- function(url, dest, before) {
  opt <- getOption("vorn.psl_file")
  if (!is.null(opt)) {
    message(sprintf(paste0("Option `vorn.psl_file` names the default list ('%s'); the list ",
                           "from '%s' is used once the option is unset."), opt, url))
    return(invisible())
  }
  info <- list_info(dest)
  now <- newest_copy()
  back <- newest_copy(downloaded = FALSE)
  revert <- sprintf("`psl_download(revert = TRUE)` goes back to %s.", copy_name(back))
  if (!identical(now, download_dest())) {
    same <- identical(info$date, list_info(now)$date)
    message(sprintf(paste0("The list from '%s' (%s) is %s %s, which stays the default. ",
                           "To use it: `options(vorn.psl_file = \"%s\")`."),
                    url, date_label(info$date, info$downloaded),
                    if (same) "as old as" else "older than", copy_name(now), dest))
  } else if (is.na(info$date)) {
    message(sprintf(paste0("The list from '%s' has no `// VERSION:` line with a date: it is %s, ",
                           "and may be older than %s. It is the default all the same, since you ",
                           "downloaded it; a list dated after %s (as a newer vorn may ",
                           "bring) will take its place. %s"),
                    url, date_label(info$date, info$downloaded), copy_name(back),
                    info$over, revert))
  } else if (!is.na(before) && info$date < before) {
    message(sprintf(paste0("The list from '%s' (%s) is the default now, in place of a ",
                           "newer one (%s). %s"), url, info$date, before, revert))
  }
  invisible()
}

# Fetches `url` into the file `part` (a temporary beside `dest`), read in
# blocks and refused past download_max_bytes; a stalled server fails after
# getOption("timeout").
fetch_list <- function(url, part, dest, refuse) {
  failed <- function(e) {
    abort(sprintf("Could not download the list from '%s': %s %s", url, conditionMessage(e),
                  kept(dest)), "vorn_error_download")
  }
  con <- tryCatch(base::url(url, "rb"), error = failed, warning = failed)
  on.exit(close(con))
  # (The bound's error is let through, to be refused outside these handlers.)
  bytes <- tryCatch(read_chunks(con, download_max_bytes, url), error = function(e) {
    if (inherits(e, "vorn_error")) e else failed(e)
  }, warning = failed)
  if (inherits(bytes, "vorn_error")) {
    refuse(sprintf("it is larger than %s, more than any Public Suffix List",
                   format_bytes(download_max_bytes)))
  }
  written <- write_all(bytes, part)
  if (!is.null(written)) {
    refuse(sprintf("it could not be written in full beside '%s' (%s)", dest, written))
  }
}

# The rules a download would replace: the list at `dest`, else (or when that
# one is unreadable) the bundled one.
replaced_rules <- function(dest) {
  if (file.exists(dest)) {
    # (Its date is no matter here: it was warned about when installed.)
    old <- tryCatch(withCallingHandlers(read_rules(dest), vorn_warning_list = function(w) {
      invokeRestart("muffleWarning")
    }), vorn_error = function(e) NULL)
    if (!is.null(old)) return(old)
  }
  bundled_rules()
}

# Whether two paths name one file, whether or not it exists yet.
same_path <- function(a, b) {
  full <- function(x) file.path(normalizePath(dirname(x), mustWork = FALSE), basename(x))
  identical(full(a), full(b))
}

# Where the date of a downloaded list is kept.
date_file <- function(file) paste0(file, ".date")

download_dest <- function() {
  file.path(user_cache_dir(), "public_suffix_list.dat")
}

# tools::R_user_dir("vorn", "cache"), without loading the tools namespace,
# which alone would double the time of a session's first answer.
user_cache_dir <- function() {
  base <- Sys.getenv("R_USER_CACHE_DIR")
  if (!nzchar(base)) base <- Sys.getenv("XDG_CACHE_HOME")
  if (!nzchar(base)) {
    base <- if (.Platform$OS.type == "windows") {
      file.path(Sys.getenv("LOCALAPPDATA"), "R", "cache")
    } else if (Sys.info()[["sysname"]] == "Darwin") {
      file.path(normalizePath("~"), "Library", "Caches", "org.R-project.R")
    } else {
      file.path(normalizePath("~"), ".cache")
    }
  }
  file.path(base, "R", "vorn")
}

bundled_list_file <- function() {
  system.file("extdata", "public_suffix_list.dat", package = "vorn")
}

system_list_files <- function() {
  "/usr/share/publicsuffix/public_suffix_list.dat"
}

bundled_rules <- function() {
  b <- bundled_psl
  kind <- as.character(b$kind)
  rules_frame(rule_text(b$key, kind), b$key, kind, as.character(b$section),
              bundled_list_file(), b$date)
}

# What is known of the date of a list file:
# - `date`: "YYYY-MM-DD" from its `// VERSION:` line (among `lines`, else
#   its first lines); else, for the system's copy alone, from the file's
#   time; NA when undated;
# - `downloaded`: the day psl_download() fetched it, or NA;
# - `over`: for an undated download, the date of the newest copy it was
#   chosen over (see newest_copy()), or NA;
# - `url`: where psl_download() fetched it from, or NA.
# psl_download() records the last three at the top of the list; caches of
# earlier versions hold them in a file beside it (see date_file()).
list_info <- function(file, lines = NULL) {
  info <- list(date = NA_character_, downloaded = NA_character_, over = NA_character_,
               url = NA_character_)
  if (identical(file, bundled_list_file())) {
    info$date <- bundled_psl$date
    return(info)
  }
  if (is.null(lines)) lines <- first_lines(file, 50L)
  version <- list_version(lines)
  info$date <- version$date
  record <- read_record(lines)
  meta <- if (length(record)) {
    record
  } else if (file.exists(date_file(file))) {
    tryCatch(read.dcf(date_file(file), fields = c("downloaded", "chosen_over", "url"))[1, ],
             error = function(e) NULL)
  }
  if (length(meta)) {
    day <- function(x) {
      x <- unname(x)
      if (isTRUE(is_day(substr(x, 1L, 10L)))) substr(x, 1L, 10L) else NA_character_
    }
    info$downloaded <- day(meta["downloaded"])
    if (is.na(info$date)) info$over <- day(meta["chosen_over"])
    info$url <- unname(meta["url"])
    return(info)
  }
  # The file's time dates the system's copy, which its package installs as
  # published, and nothing else: a copy's time is the day it was copied.
  if (is.na(info$date) && is.null(version$problem) &&
      any(vapply(system_list_files(), same_path, TRUE, file))) {
    info$date <- format(file.mtime(file), "%Y-%m-%d", tz = "UTC")
  }
  info
}

# The first `n` lines of a file, read as they are: no decompression, and
# "stdin" is a file.
first_lines <- function(file, n) {
  tryCatch({
    con <- file(literal_path(file), "r", raw = TRUE)
    on.exit(close(con))
    readLines(con, n = n, warn = FALSE)
  }, error = function(e) character(), warning = function(w) character())
}

list_date <- function(file) list_info(file)$date

# The date of a list's first `// VERSION:` line: `date`, "YYYY-MM-DD", or NA
# when there is none or it is no real day, or a day after tomorrow (UTC), a
# date no list can have been published on, and that would outrank every
# other list; `problem`, that line in the latter cases.
list_version <- function(lines) {
  line <- grep("^// VERSION:", lines, value = TRUE, useBytes = TRUE)
  if (!length(line)) return(list(date = NA_character_, problem = NULL))
  line <- line[1]
  day <- substr(sub("^// VERSION:[ \t]*", "", line, useBytes = TRUE), 1L, 10L)
  tomorrow <- format(Sys.time() + 86400, "%Y-%m-%d", tz = "UTC")
  if (isTRUE(is_day(day)) && day <= tomorrow) {
    return(list(date = day, problem = NULL))
  }
  list(date = NA_character_, problem = line)
}

# TRUE where `x` is a real day written "YYYY-MM-DD".
is_day <- function(x) {
  ok <- grepl("^[0-9]{4}-[0-9]{2}-[0-9]{2}$", x)
  d <- as.Date(x[ok], "%Y-%m-%d")
  ok[ok] <- !is.na(d) & format(d) == x[ok]
  ok
}

warn_version <- function(line, source) {
  warn(sprintf(paste0("%s has the line '%s', which gives no real date, or one after ",
                      "tomorrow: the list is taken as undated."),
               list_name(source), line), "vorn_warning_list")
}

# How a list's date is shown: the date, or that it is undated, with the
# day it was downloaded where that is known.
date_label <- function(date, downloaded = NA_character_) {
  out <- ifelse(is.na(date), "undated", date)
  known <- is.na(date) & !is.na(downloaded)
  out[known] <- sprintf("undated (downloaded %s)", downloaded[known])
  out
}

# The bundled or the system's copy, named in messages.
copy_name <- function(file) {
  date <- date_label(list_date(file))
  if (identical(file, bundled_list_file())) {
    sprintf("the bundled list (%s)", date)
  } else {
    sprintf("the system's list '%s' (%s)", file, date)
  }
}

check_psl_file_option <- function(opt) {
  if (!is.character(opt) || length(opt) != 1 || is.na(opt) || !nzchar(opt)) {
    abort(sprintf("Option `vorn.psl_file` must be the path of a list file, not %s.",
                  describe(opt, show = TRUE)))
  }
  problem <- if (!file.exists(opt)) {
    "does not exist"
  } else if (dir.exists(opt)) {
    "is a directory"
  }
  if (!is.null(problem)) {
    abort(sprintf("Option `vorn.psl_file` names '%s', which %s.", opt, problem),
          "vorn_error_list")
  }
}
