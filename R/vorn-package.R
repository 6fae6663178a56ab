#' vorn: public suffixes and registrable domains for large batches of host names
#'
#' vorn answers, for each host name, where its public suffix begins under the
#' rules of the Public Suffix List (<https://publicsuffix.org>) and where its
#' registrable domain begins. A rule set is compiled once into a label trie in
#' C++ ([psl_matcher()]) and then matched against any number of names.
#'
#' * [public_suffix()], [registrable_domain()], [is_public_suffix()] and
#'   [host_parts()] answer for host names or URLs.
#' * [psl_rules()] reads a list, from a file or from lines given in R, and
#'   [psl_matcher()] compiles it.
#' * [psl_default_file()] says which list is used by default; vorn ships a
#'   snapshot and never touches the network by itself. [psl_download()]
#'   fetches the current list on request.
#' * [vorn_cli_path()] locates the command-line tool for shell pipelines.
#'
#' Options (`vorn.psl_file`, `vorn.chunk_size`, `vorn.progress`) are
#' described in [vorn_options]. Errors are conditions of class `vorn_error`,
#' and of `vorn_error_input` (bad arguments), `vorn_error_list` (a list that
#' can't be read or used) or `vorn_error_download` (a failed or refused
#' download), so that code calling vorn can catch one kind of failure.
#'
#' The bundled list is under the Mozilla Public License 2.0; see
#' `system.file("COPYRIGHTS", package = "vorn")`.
#'
#' @keywords internal
"_PACKAGE"

## usethis namespace: start
#' @useDynLib vorn, .registration = TRUE
## usethis namespace: end
NULL
