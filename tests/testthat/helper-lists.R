# Lists as they reach users when something went wrong on the way: each a
# file, made once per test run from the bundled list.
bad_lists <- local({
  cached <- NULL
  function() {
    if (!is.null(cached)) return(cached)
    good <- readLines(bundled_file(), encoding = "UTF-8")
    end_icann <- grep("===END ICANN DOMAINS===", good, fixed = TRUE)
    private <- grep("===BEGIN PRIVATE DOMAINS===", good, fixed = TRUE)
    write <- function(lines) {
      path <- tempfile(fileext = ".dat")
      writeLines(lines, path, useBytes = TRUE)
      path
    }
    text <- paste0(paste(good, collapse = "\n"), "\n")
    # Cut in the middle of a rule line of the PRIVATE section.
    at <- sum(nchar(good[seq_len(private + 200)], type = "bytes") + 1L) + 3L
    cut <- tempfile(fileext = ".dat")
    writeBin(charToRaw(text)[seq_len(at)], cut)
    gz <- tempfile(fileext = ".dat.gz")
    con <- gzfile(gz, "wb")
    writeBin(charToRaw(text), con)
    close(con)
    cached <<- list(
      html = write(c("<!DOCTYPE html>", "<html><head><title>Sign in</title></head>",
                     "<body><form action=\"/login\">Wi-Fi login</form></body></html>")),
      json = write("{\"error\": \"rate limited\", \"status\": 429}"),
      first_1400_lines = write(good[1:1400]),
      cut_mid_rule = cut,
      no_private_section = write(good[seq_len(end_icann)]),
      empty = write(character()),
      comments_only = write(c("// nothing here yet", "// ===BEGIN ICANN DOMAINS===",
                              "// ===END ICANN DOMAINS===")),
      gzip = gz
    )
    cached
  }
})

# What each bad list must give wherever it enters: a pattern of the error,
# or NA where the list is good.
bad_list_errors <- c(
  html = "invalid rule '<!DOCTYPE': a character no host name holds",
  json = "invalid rule '\\{\"error\":': a character no host name holds",
  first_1400_lines = "not whole: it lacks the line '// ===END ICANN DOMAINS==='",
  cut_mid_rule = "not whole: it lacks the line '// ===END PRIVATE DOMAINS==='",
  no_private_section = "not whole: it lacks the line '// ===BEGIN PRIVATE DOMAINS==='",
  empty = "holds no rules",
  comments_only = "holds no rules",
  gzip = NA
)

# The bundled list's lines without its `// VERSION:` line: the list as a
# mirror's or Debian's copy holds it, undated.
undated_lines <- function() {
  lines <- readLines(bundled_file(), encoding = "UTF-8")
  lines[!startsWith(lines, "// VERSION:")]
}
