#' Options
#'
#' vorn reads three options, each checked when it is used; a value of the
#' wrong kind is an error that names the option.
#'
#' * `vorn.psl_file`: the path of a list file to use as the default list
#'   instead of the newest of the bundled, system and downloaded copies (see
#'   [psl_default_file()]). It must name an existing, non-empty list. Set it
#'   to a copy you keep to pin the list for results that can be reproduced.
#' * `vorn.chunk_size` (default 1000000): the most distinct names read,
#'   matched and cut at a time. Long batches go in chunks of a second or two
#'   each, up to this size; between chunks R can act on a user interrupt
#'   and a progress bar moves. A whole number of at least 1, or `Inf` for
#'   chunks of about a second whatever their size.
#' * `vorn.progress` (default: whether the session is interactive): `TRUE` or
#'   `FALSE`, whether calls on a million names or more show a progress bar
#'   over the whole call (with the cli package, when it is installed).
#'
#' @name vorn_options
#' @examples
#' old <- options(vorn.chunk_size = 5e4, vorn.progress = FALSE)
#' registrable_domain("www.example.com")
#' options(old)
NULL

opt_chunk_size <- function() {
  size <- getOption("vorn.chunk_size", 1e6)
  ok <- is.numeric(size) && length(size) == 1 && !is.na(size) && size >= 1 &&
    (is.infinite(size) || size == floor(size))
  if (!ok) {
    abort(sprintf("Option `vorn.chunk_size` must be a whole number of at least 1, or Inf, not %s.",
                  describe(size, show = TRUE)))
  }
  size
}

opt_progress <- function() {
  progress <- getOption("vorn.progress", interactive())
  if (!is.logical(progress) || length(progress) != 1 || is.na(progress)) {
    abort(sprintf("Option `vorn.progress` must be TRUE or FALSE, not %s.",
                  describe(progress, show = TRUE)))
  }
  progress
}

