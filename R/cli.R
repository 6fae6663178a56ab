#' The vorn command-line tool
#'
#' vorn ships a command-line tool, `vorn`, for shell pipelines. It reads host
#' names or URLs, one per line, from files or standard input and writes the
#' columns of [host_parts()] as tab-separated values with a header line
#' (by default `host`, `subdomain`, `registrable_domain`, `public_suffix`
#' and `section`; `--columns` also offers `input`, the line as read,
#' `domain_without_suffix`, `is_ip` and `is_public_suffix`, as
#' [is_public_suffix()] answers); fields with no value are left empty.
#' `--known-only` sets `default_rule = FALSE`, `--section` and `--list`
#' choose the rules, `--no-header` drops the header line. Input may be
#' gzip, bzip2 or xz compressed, told by its first bytes, from files, pipes
#' and standard input alike. It reads and writes in chunks, so memory use
#' stays flat however long the input is. `vorn --help` lists the options;
#' `vorn --version` names the package version, the library it was loaded
#' from (the first on R's library paths that holds vorn, wherever the script
#' itself lies), the default list and the Unicode version of its UTS #46
#' data.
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
#' the cause); and 2 for a usage error.
#'
#' @return The path of the installed `vorn` script.
#' @export
#' @examples
#' vorn_cli_path()
vorn_cli_path <- function() {
  system.file("bin", "vorn", package = "vorn")
}
