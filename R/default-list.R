#' The default Public Suffix List
#'
#' vorn never touches the network by itself. Its default list is
#' `getOption("vorn.psl_file")` when that is set; otherwise the newest of
#' three copies: the snapshot bundled with the package, the operating
#' system's copy (Debian's `publicsuffix` package installs one), and a list
#' fetched with [psl_download()]. A list's date is taken from its
#' `// VERSION:` header line when it has one (a real day, no later than
#' tomorrow: any other is ignored, with a warning where the list is read),
#' else, for the system's copy, from the file's time.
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
#' counts once). A captive portal's page, an
#' error body or a download cut short is refused, and the list in place stays.
#' The new list is moved into place atomically, and becomes the default when
#' it is the newest copy (see [psl_default_file()]). Its date is the one in
#' its `// VERSION:` header; a list without one (a mirror's copy, or
#' Debian's) is undated, and is the default all the same, over the copies
#' that were there, since you asked for it. A message says when a download
#' makes an undated list, or one older than the list it replaces, the
#' default, or stays unused as older than the default, and what to do about
#' it. Where it came from and when are recorded beside it, in a file
#' `<dest>.date`.
#'
#' @param url Where to fetch the list from: the list's official address by
#'   default; any URL that [utils::download.file()] reads, `file://` included.
#' @param dest Where to keep it; by default in the user's cache directory
#'   (`tools::R_user_dir("vorn", "cache")`), where [psl_default_file()] looks.
#' @param force `TRUE` installs a list that holds far fewer rules than the one
#'   it replaces (it must still parse and hold both sections).
#' @param revert `TRUE` downloads nothing: it removes the list at `dest`, so
#'   that the default goes back to the bundled list (or the system's copy,
#'   when that is newer).
#' @return The path of the new list (with `revert = TRUE`, of the default
#'   list now), invisibly. Failures are errors of class
#'   `vorn_error_download`; a `// VERSION:` line with no real date (or one
#'   after tomorrow) is a warning of class `vorn_warning_list`, and the list
#'   is taken as undated.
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
      abort(sprintf("`%s` must be a single string, not %s.", arg, describe(value)))
    }
  }
  check_flag(force, "force")
  check_flag(revert, "revert")
  if (revert) {
    unlink(c(dest, date_file(dest)))
    reset_default_matcher()
    return(invisible(psl_default_file()))
  }
  dir.create(dirname(dest), recursive = TRUE, showWarnings = FALSE)
  # Same directory as dest, so the final rename cannot cross file systems.
  tmp <- tempfile("psl-", tmpdir = dirname(dest), fileext = ".dat")
  on.exit(unlink(c(tmp, date_file(tmp))), add = TRUE)
  fetch_list(url, tmp)

  refuse <- function(reason) {
    abort(sprintf("Did not install the list from '%s': %s.", url, reason),
          "vorn_error_download")
  }
  text <- tryCatch(read_list_text(tmp, url), vorn_error = function(e) refuse(conditionMessage(e)))
  lines <- split_lines(text)
  problem <- whole_list_problem(lines[startsWith(lines, "//")])
  if (!is.null(problem)) refuse(paste0(problem, ": not a whole Public Suffix List"))
  rules <- tryCatch(parse_rules(lines, source = url, date = NA_character_),
                    vorn_error = function(e) refuse(conditionMessage(e)))
  if (!force) {
    # Rules given twice count once: a list that repeats its rules would
    # otherwise raise the bar for the next one.
    old <- replaced_rules(dest)
    n_new <- count_rules(rules)
    n_old <- count_rules(old)
    if (n_new < 0.9 * n_old) {
      refuse(sprintf(paste0("it holds %d rules, under 90%% of the %d of the list it ",
                            "would replace ('%s'); `force = TRUE` installs it anyway"),
                     n_new, n_old, attr(old, "source")))
    }
  }
  # Never the day of the download, nor the file's time: either would make
  # any download look newest.
  version <- list_version(lines)
  if (!is.null(version$problem)) warn_version(version$problem, url)
  date <- version$date
  # Only the cache copy competes to be the default.
  at_cache <- same_path(dest, download_dest())
  # The date of the default list it may replace.
  before <- if (at_cache) list_info(newest_copy())$date
  # What an undated list is chosen over: the newest copy but downloads.
  others <- if (at_cache && is.na(date)) list_info(newest_copy(downloaded = FALSE))$date
  now <- Sys.time()
  # Kept as text, whatever compression it came in.
  writeBin(charToRaw(text), tmp)
  write.dcf(data.frame(date = date, url = url,
                       downloaded = format(now, "%Y-%m-%d %H:%M:%S UTC", tz = "UTC"),
                       chosen_over = others %||% NA_character_),
            date_file(tmp))
  if (!file.rename(tmp, dest) || !file.rename(date_file(tmp), date_file(dest))) {
    abort(sprintf("Could not move the list downloaded from '%s' to '%s'.", url, dest),
          "vorn_error_download")
  }
  reset_default_matcher()
  if (at_cache) say_default(url, dest, before)
  invisible(dest)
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

fetch_list <- function(url, dest) {
  failed <- function(e) {
    abort(sprintf("Could not download the list from '%s': %s", url, conditionMessage(e)),
          "vorn_error_download")
  }
  status <- tryCatch(utils::download.file(url, dest, mode = "wb", quiet = TRUE),
                     error = failed, warning = failed)
  if (!identical(status, 0L)) {
    abort(sprintf("Could not download the list from '%s'.", url), "vorn_error_download")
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
#   its first lines); else, for a list that no download wrote (such as the
#   system's copy), from the file's time; NA when undated;
# - `downloaded`: the day psl_download() fetched it, or NA;
# - `over`: for an undated download, the date of the newest copy it was
#   chosen over (see newest_copy()), or NA.
list_info <- function(file, lines = NULL) {
  info <- list(date = NA_character_, downloaded = NA_character_, over = NA_character_)
  if (identical(file, bundled_list_file())) {
    info$date <- bundled_psl$date
    return(info)
  }
  if (is.null(lines)) {
    lines <- tryCatch(readLines(file, n = 50L, warn = FALSE), error = function(e) character())
  }
  version <- list_version(lines)
  info$date <- version$date
  meta <- if (file.exists(date_file(file))) {
    tryCatch(read.dcf(date_file(file), fields = c("downloaded", "chosen_over")),
             error = function(e) NULL)
  }
  if (!is.null(meta) && nrow(meta)) {
    day <- function(x) if (isTRUE(is_day(substr(x, 1L, 10L)))) substr(x, 1L, 10L) else NA_character_
    info$downloaded <- day(meta[1, "downloaded"])
    if (is.na(info$date)) info$over <- day(meta[1, "chosen_over"])
    return(info)
  }
  # A list with a VERSION line that gives no date is undated; so is one at
  # the download location that no download wrote, which may be anything.
  if (!is.null(version$problem) || same_path(file, download_dest())) {
    return(info)
  }
  if (is.na(info$date)) info$date <- format(file.mtime(file), "%Y-%m-%d", tz = "UTC")
  info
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
                  describe(opt)))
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
