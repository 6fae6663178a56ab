#' The default Public Suffix List
#'
#' vorn never touches the network by itself. Its default list is
#' `getOption("vorn.psl_file")` when that is set; otherwise the newest of
#' three copies: the snapshot bundled with the package, the operating
#' system's copy (Debian's `publicsuffix` package installs one), and a list
#' fetched with [psl_download()]. A list's date is taken from its
#' `// VERSION:` header line when it has one, else from the day it was
#' downloaded, else (the system's copy) from the file's time. The option must
#' name an existing, non-empty list file.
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
  candidates <- c(bundled_list_file(), system_list_files(), download_dest())
  candidates <- candidates[file.exists(candidates)]
  dates <- vapply(candidates, list_date, "")
  dates[is.na(dates)] <- ""
  # Ties go to the bundled copy, which ships already parsed.
  unname(candidates[order(dates, decreasing = TRUE, method = "radix")][1])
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
#' its `// VERSION:` header, else the day of the download, recorded beside it
#' in a file `<dest>.date`.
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
#'   `vorn_error_download`.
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
  # Never the file's time: that would make any download look newest.
  date <- version_date(lines) %||% format(Sys.time(), "%Y-%m-%d", tz = "UTC")
  # Kept as text, whatever compression it came in.
  writeBin(charToRaw(text), tmp)
  write.dcf(data.frame(date = date, url = url,
                       downloaded = format(Sys.time(), "%Y-%m-%d %H:%M:%S UTC", tz = "UTC")),
            date_file(tmp))
  if (!file.rename(tmp, dest) || !file.rename(date_file(tmp), date_file(dest))) {
    abort(sprintf("Could not move the list downloaded from '%s' to '%s'.", url, dest),
          "vorn_error_download")
  }
  reset_default_matcher()
  # Only the cache copy competes to be the default.
  at_cache <- identical(normalizePath(dest), normalizePath(download_dest(), mustWork = FALSE))
  if (at_cache && is.null(getOption("vorn.psl_file"))) {
    default <- psl_default_file()
    if (!identical(normalizePath(default), normalizePath(dest))) {
      message(sprintf("The list from '%s' (%s) is older than the default list '%s'.",
                      url, date, default))
    }
  }
  invisible(dest)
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
    old <- tryCatch(read_rules(dest), vorn_error = function(e) NULL)
    if (!is.null(old)) return(old)
  }
  bundled_rules()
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
  structure(
    list(rule = rule_text(b$key, kind), key = b$key, kind = kind,
         section = as.character(b$section)),
    class = "data.frame", row.names = c(NA_integer_, -length(b$key)),
    source = bundled_list_file(), date = b$date
  )
}

# "YYYY-MM-DD" date of a list file: its `// VERSION:` header, else the date
# recorded when it was downloaded, else (for lists that no download wrote,
# such as the system's copy) the file's time. NA when nothing tells.
list_date <- function(file) {
  if (identical(file, bundled_list_file())) {
    return(bundled_psl$date)
  }
  head <- tryCatch(readLines(file, n = 50L, warn = FALSE), error = function(e) character())
  version <- version_date(head)
  if (!is.null(version)) return(version)
  if (file.exists(date_file(file))) {
    recorded <- tryCatch(unname(read.dcf(date_file(file), fields = "date")[1, 1]),
                         error = function(e) NA_character_)
    ok <- grepl("^[0-9]{4}-[0-9]{2}-[0-9]{2}$", recorded)
    return(if (isTRUE(ok)) recorded else NA_character_)
  }
  # A list at the download location that no download dated may be anything.
  if (identical(normalizePath(file, mustWork = FALSE),
                normalizePath(download_dest(), mustWork = FALSE))) {
    return(NA_character_)
  }
  format(file.mtime(file), "%Y-%m-%d", tz = "UTC")
}

version_date <- function(lines) {
  version <- grep("^// VERSION: [0-9]{4}-[0-9]{2}-[0-9]{2}", lines, value = TRUE)
  if (length(version)) substr(version[1], 13L, 22L) else NULL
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
