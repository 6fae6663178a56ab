#' The default Public Suffix List
#'
#' vorn never touches the network by itself. Its default list is
#' `getOption("vorn.psl_file")` when that is set; otherwise the newest of
#' three copies: the snapshot bundled with the package, the operating
#' system's copy (Debian's `publicsuffix` package installs one), and a list
#' fetched with [psl_download()]. A list's date is taken from its
#' `// VERSION:` header line when it has one, else from the file's time.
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
    check_list_file(opt)
    return(opt)
  }
  candidates <- c(bundled_list_file(), system_list_files(), download_dest())
  candidates <- candidates[file.exists(candidates)]
  dates <- vapply(candidates, list_date, "")
  # Ties go to the bundled copy, which ships already parsed.
  unname(candidates[order(dates, decreasing = TRUE, method = "radix")][1])
}

#' Fetch the current Public Suffix List
#'
#' Downloads the list, parses it to make sure it is a valid list, and only
#' then moves it into place atomically, so a failed or truncated download
#' never replaces a good list. The downloaded list becomes the default when
#' it is the newest copy (see [psl_default_file()]).
#'
#' @param url Where to fetch the list from: the list's official address by
#'   default; any URL that [utils::download.file()] reads, `file://` included.
#' @param dest Where to keep it; by default in the user's cache directory
#'   (`tools::R_user_dir("vorn", "cache")`), where [psl_default_file()] looks.
#' @return The path of the new list, invisibly.
#' @export
#' @examples
#' # Offline here: "download" the bundled list from a file:// URL.
#' src <- system.file("extdata", "public_suffix_list.dat", package = "vorn")
#' dest <- file.path(tempdir(), "psl", "public_suffix_list.dat")
#' psl_download(paste0("file://", src), dest)
#' nrow(psl_rules(dest))
psl_download <- function(url = "https://publicsuffix.org/list/public_suffix_list.dat",
                         dest = download_dest()) {
  for (arg in c("url", "dest")) {
    value <- get(arg)
    if (!is.character(value) || length(value) != 1 || is.na(value) || !nzchar(value)) {
      stop(sprintf("`%s` must be a single string, not %s.", arg, describe(value)),
           call. = FALSE)
    }
  }
  dir.create(dirname(dest), recursive = TRUE, showWarnings = FALSE)
  # Same directory as dest, so the final rename cannot cross file systems.
  tmp <- tempfile("psl-", tmpdir = dirname(dest), fileext = ".dat")
  on.exit(unlink(tmp), add = TRUE)
  status <- tryCatch(
    utils::download.file(url, tmp, mode = "wb", quiet = TRUE),
    error = function(e) {
      stop(sprintf("Could not download the list from '%s': %s", url,
                   conditionMessage(e)), call. = FALSE)
    },
    warning = function(w) {
      stop(sprintf("Could not download the list from '%s': %s", url,
                   conditionMessage(w)), call. = FALSE)
    }
  )
  if (!identical(status, 0L)) {
    stop(sprintf("Could not download the list from '%s'.", url), call. = FALSE)
  }
  rules <- psl_rules(tmp)
  if (!nrow(rules)) {
    stop(sprintf("The list downloaded from '%s' holds no rules.", url), call. = FALSE)
  }
  if (!file.rename(tmp, dest)) {
    stop(sprintf("Could not move the downloaded list to '%s'.", dest), call. = FALSE)
  }
  reset_default_matcher()
  invisible(dest)
}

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

# "YYYY-MM-DD" date of a list file.
list_date <- function(file) {
  if (identical(file, bundled_list_file())) {
    return(bundled_psl$date)
  }
  head <- readLines(file, n = 50L, warn = FALSE)
  version <- grep("^// VERSION: [0-9]{4}-[0-9]{2}-[0-9]{2}", head, value = TRUE)
  if (length(version)) return(substr(version[1], 13L, 22L))
  format(file.mtime(file), "%Y-%m-%d", tz = "UTC")
}
