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
#' Options: `vorn.psl_file` names a list file to use by default;
#' `vorn.chunk_size` (default 100000) is how many names go to the compiled
#' matcher at a time, between which R can act on a user interrupt and a
#' progress bar moves; `Inf` turns chunking off, which saves the copies R
#' makes of each chunk (a few per cent of a long batch's processor time);
#' `vorn.progress` (default: whether the session is interactive) whether
#' batches of a million names or more show a progress bar (with the cli
#' package).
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
