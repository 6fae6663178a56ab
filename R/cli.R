#' The vorn command-line tool
#'
#' vorn ships a command-line tool, `vorn`, for shell pipelines. It reads host
#' names or URLs, one per line, from files or standard input and writes the
#' columns of [host_parts()] as tab-separated values with a header line
#' (by default `host`, `subdomain`, `registrable_domain`, `public_suffix`
#' and `section`; `--columns` also offers `input`, `domain_without_suffix`
#' and `is_ip`, and `--known-only` sets `default_rule = FALSE`);
#' fields with no value are left empty. It reads and writes in chunks, so
#' memory use stays flat however long the input is. `vorn --help` lists the
#' options: the columns to write (`input`, the line as read, is one more), the
#' section, a list file to use instead of the default list, and the chunk
#' size.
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
#' zcat access.log.gz | cut -d' ' -f2 | vorn -c input,registrable_domain
#' ```
#'
#' It exits with status 0 on success, 1 when an input or list file can't be
#' read or the list is invalid, and 2 for a usage error.
#'
#' @return The path of the installed `vorn` script.
#' @export
#' @examples
#' vorn_cli_path()
vorn_cli_path <- function() {
  system.file("bin", "vorn", package = "vorn")
}
