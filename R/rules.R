#' Read a Public Suffix List
#'
#' Parses a list in the format of publicsuffix.org into one row per rule.
#'
#' One rule per line, read up to the first whitespace; lines starting with
#' `//` are comments and blank lines are skipped. The comment markers
#' `===BEGIN ICANN DOMAINS===` and `===BEGIN PRIVATE DOMAINS===` open a
#' section and the matching `===END ... ===` markers close it. Rules outside
#' any section are in the section that `section` names: ICANN rules by
#' default, as in lists that predate the markers.
#' `*.` before a rule makes it a wildcard and `!` an exception; the `key` is
#' the rest, mapped as host names are (see [public_suffix()]: lower-cased by
#' Unicode's case folding, full-width and other compatibility forms
#' replaced). A rule that no host name can hold (one with a space, a control
#' character or `%`, say, an `xn--` label that is not valid punycode in a
#' Unicode rule, or a number as its last label, which makes a name an IPv4
#' address) stops parsing with an error. CRLF line ends and a byte-order
#' mark are fine.
#' Each rule is one row, as the list writes it, Unicode or ASCII (punycode,
#' `xn--`); rules match host names whatever form either is written in, even
#' mixed within one name.
#'
#' A list is read whole, in blocks, whatever holds it: a file, a FIFO or a
#' pipe (such as the shell's `<(zcat list.dat.gz)`), or a connection; gzip,
#' bzip2 and xz compression are recognised by their first bytes, and read by
#' the system's `gzip`, `bzip2` or `xz`, every member or stream of a file
#' (as `cat a.gz b.gz` and pbzip2 make them). A compressed list that is cut
#' short or corrupt is an error that names it, never the rules before the
#' fault; so is a list of more than 64 MiB of text (200 times the published
#' list), refused as soon as that much is read, so that a decompression bomb
#' costs no memory. A list with no rules is an error, wherever it comes
#' from: an empty download or pipe is no list.
#'
#' @param file Path to a list file, or a connection. `NULL` (the default)
#'   means the default list: see [psl_default_file()]. A path is a file's
#'   name and nothing else: `"stdin"` is the file of that name and a path
#'   spelt like a URL is a path, never fetched; to read standard input, give
#'   the connection `file("stdin")`.
#' @param text Lines of a list given in R, instead of `file`; elements may
#'   hold several lines. `NA` is an error, and so is a line with whitespace
#'   inside a rule (`"corp example"`): a list file ends a rule at whitespace,
#'   which would silently make `corp` the rule.
#' @param section The section of the rules outside the section markers:
#'   `"icann"` (the default) or `"private"`, for suffixes of your own that
#'   should answer to `section = "private"` (see [public_suffix()]).
#' @return A data frame with columns `rule` (the text as written), `key`,
#'   `kind` ("normal", "wildcard", "exception"), `section` ("icann" or
#'   "private"), and `source` and `date`, which say where each rule came from
#'   (a path, a connection's description, or "text") and how old that list
#'   is: its date (see [psl_default_file()]), `NA` for a list that is
#'   undated, such as `text`. Rules combined by `rbind()` keep them, and a
#'   matcher prints each source. The data frame's `source` and `date`
#'   attributes say the same of the whole list; a list that [psl_download()]
#'   fetched also has a `downloaded` attribute, the day.
#' @export
#' @examples
#' rules <- psl_rules()
#' head(rules)
#' table(rules$section, rules$kind)
#'
#' # Suffixes of your own, combined with the list:
#' own <- psl_rules(text = c("corp.example", "*.dev.corp.example"), section = "private")
#' own
#' m <- psl_matcher(rbind(rules, own))
#' registrable_domain(c("www.team.corp.example", "a.b.dev.corp.example"), matcher = m)
psl_rules <- function(file = NULL, text = NULL, section = "icann") {
  if (!is.null(file) && !is.null(text)) {
    abort("Give `file` or `text`, not both.")
  }
  if (!is.character(section) || length(section) != 1 || !section %in% c("icann", "private")) {
    abort(sprintf(paste0("`section` must be \"icann\" or \"private\" (the section of ",
                         "rules outside the section markers), not %s."),
                  describe(section, show = TRUE)))
  }
  if (!is.null(text)) {
    if (!is.character(text)) {
      abort(sprintf("`text` must be a character vector, not %s.", describe(text)))
    }
    if (anyNA(text)) {
      abort(sprintf("`text` must not hold NA; element %d does.", which(is.na(text))[1]))
    }
    # enc2utf8() would turn invalid bytes into "<ff>" text: check first.
    bad <- which(Encoding(text) == "bytes" | (!validUTF8(text) & Encoding(text) != "latin1"))
    if (length(bad)) {
      abort(sprintf("`text` must be UTF-8 text; element %d is not.", bad[1]), "vorn_error_list")
    }
    lines <- as.character(unlist(lapply(enc2utf8(text), split_lines), use.names = FALSE))
    rules <- parse_rules(lines, source = "text", date = NA_character_, outside = section)
    # A list file ends a rule at whitespace, so "corp example" would make
    # "corp" a suffix: typed in R, that is a slip, never a comment. (After
    # parsing, so that a page that is no list is named as one.)
    inside <- paste0("[^ \t\n\x0b\f\r]", ascii_space, "+[^ \t\n\x0b\f\r]")
    spaced <- which(!startsWith(lines, "//") & grepl(inside, lines, perl = TRUE, useBytes = TRUE))
    if (length(spaced)) {
      abort(sprintf(paste0("`text` line %d holds whitespace inside a rule: '%s'. A rule ends ",
                           "at whitespace; give each rule on a line of its own."),
                    spaced[1], lines[spaced[1]]), "vorn_error_list")
    }
    return(rules)
  }
  if (is.null(file)) {
    file <- psl_default_file()
    # (The bundled list holds no rule outside the markers.)
    if (identical(file, bundled_list_file())) return(bundled_rules())
    if (!is.null(getOption("vorn.psl_file"))) {
      # Say where the list came from: the user may not remember setting it.
      return(withCallingHandlers(read_rules(file, section), vorn_error = function(e) {
        abort(sprintf("Option `vorn.psl_file` names an unusable list: %s",
                      conditionMessage(e)), "vorn_error_list")
      }))
    }
  }
  read_rules(file, section)
}

read_rules <- function(file, outside = "icann") {
  if (inherits(file, "connection")) {
    path <- connection_file(file)
    if (is.null(path)) {
      source <- summary(file)$description
      return(parse_rules(split_lines(read_list_text(file, source)), source = source,
                         date = NA_character_, outside = outside))
    }
    file <- path
  }
  check_list_file(file)
  lines <- split_lines(read_list_text(file, file))
  # A pipe is read once: its date can only come from what was read.
  regular <- isTRUE(file.size(file) > 0)
  source <- if (regular) normalizePath(file) else file
  version <- list_version(lines)
  if (!is.null(version$problem)) warn_version(version$problem, source)
  info <- if (regular) list_info(file, lines) else version
  rules <- parse_rules(lines, source = source, date = info$date, outside = outside)
  if (isTRUE(!is.na(info$downloaded))) attr(rules, "downloaded") <- info$downloaded
  rules
}

# The file an unopened file(), gzfile(), bzfile() or xzfile() connection
# would read, so that it is read as that file is, compression checked; NULL
# for any other connection (and for file("stdin"), standard input).
connection_file <- function(con) {
  info <- summary(con)
  if (isOpen(con) || !info$class %in% c("file", "gzfile", "bzfile", "xzfile")) return(NULL)
  path <- info$description
  if (identical(path, "stdin") || !file.exists(path) || dir.exists(path)) return(NULL)
  close(con)
  path
}

check_list_file <- function(file) {
  if (!is.character(file) || length(file) != 1 || is.na(file)) {
    abort(sprintf("`file` must be a single file path or a connection, not %s.",
                  describe(file, show = TRUE)))
  }
  if (!file.exists(file)) {
    abort(sprintf("List file '%s' does not exist.", file), "vorn_error_list")
  }
  if (dir.exists(file)) {
    abort(sprintf("List file '%s' is a directory.", file), "vorn_error_list")
  }
}

# The most bytes a list may hold as text, about 200 times the published
# list: a larger one (a decompression bomb, a runaway file) is refused
# before it is held whole.
list_max_bytes <- 64 * 1048576

# The whole text of a list, from a path (a file, a FIFO, a pipe such as
# /dev/fd/N; gzip, bzip2 or xz compressed or not) or a connection, read in
# blocks and never more than `max_bytes` of it. `source` names it in errors.
read_list_text <- function(file, source, max_bytes = list_max_bytes) {
  bytes <- read_list_bytes(file, source, max_bytes)
  # rawToChar() refuses embedded NUL bytes, which no text file holds.
  text <- tryCatch(rawToChar(bytes), error = function(e) {
    abort(sprintf("List '%s' is not a text file (it holds NUL bytes).", source),
          "vorn_error_list")
  })
  rm(bytes)
  Encoding(text) <- "UTF-8"
  if (!validUTF8(text)) {
    lines <- strsplit(text, "\n", fixed = TRUE, useBytes = TRUE)[[1]]
    abort(sprintf("%s:%d: the list is not valid UTF-8 text.", source,
                  which(!validUTF8(lines))[1]), "vorn_error_list")
  }
  text
}

# A path as file() reads it literally: "stdin", "clipboard" and "http://..."
# are names of files here, never standard input, the clipboard or the web.
literal_path <- function(path) {
  path <- path.expand(path)
  if (grepl("^(/|[A-Za-z]:[/\\\\]|\\\\\\\\)", path)) path else file.path(".", path)
}

# The decompressed bytes of a list, told compressed or not by its first
# bytes, whatever its name.
read_list_bytes <- function(file, source, max_bytes) {
  if (inherits(file, "connection")) {
    if (!isOpen(file)) {
      open(file, "rb")
      on.exit(close(file))
    }
    con <- file
  } else {
    path <- literal_path(file)
    size <- file.size(path)
    if (isTRUE(size > max_bytes)) too_large(source, max_bytes)
    con <- file(path, "rb", raw = TRUE)
    on.exit(close(con))
  }
  if (summary(con)$text == "text") {
    return(read_text_lines(con, source, max_bytes))
  }
  head <- readBin(con, "raw", n = 10L)
  type <- compression(head)
  if (identical(type, "zstd")) {
    abort(sprintf("List '%s' is zstd compressed, which vorn can't read: decompress it first.",
                  source), "vorn_error_list")
  }
  # A regular file is decompressed where it is; anything read once (a pipe,
  # a FIFO, a connection) is copied first, compressed, as the tool reads it.
  if (is.na(type)) return(c(head, read_chunks(con, max_bytes - length(head), source)))
  if (!inherits(file, "connection") && isTRUE(size > 0)) {
    return(decompress_file(path, type, source, max_bytes))
  }
  copy <- tempfile("vorn-list-")
  on.exit(unlink(copy), add = TRUE)
  write_all(c(head, read_chunks(con, max_bytes - length(head), source)), copy)
  decompress_file(copy, type, source, max_bytes)
}

# Bytes of `con` until it ends, in blocks; more than `max_bytes` is an error.
read_chunks <- function(con, max_bytes, source) {
  chunks <- list()
  total <- 0
  repeat {
    chunk <- readBin(con, "raw", n = 1048576L)
    if (!length(chunk)) break
    total <- total + length(chunk)
    if (total > max_bytes) too_large(source, max_bytes)
    chunks[[length(chunks) + 1L]] <- chunk
  }
  unlist(chunks, use.names = FALSE) %||% raw()
}

read_text_lines <- function(con, source, max_bytes) {
  chunks <- list()
  total <- 0
  repeat {
    lines <- readLines(con, n = 65536L, warn = FALSE, encoding = "UTF-8")
    if (!length(lines)) break
    chunk <- charToRaw(enc2utf8(paste0(lines, "\n", collapse = "")))
    total <- total + length(chunk)
    if (total > max_bytes) too_large(source, max_bytes)
    chunks[[length(chunks) + 1L]] <- chunk
  }
  unlist(chunks, use.names = FALSE) %||% raw()
}

too_large <- function(source, max_bytes) {
  abort(sprintf(paste0("List '%s' holds more than %s of text, more than any Public Suffix ",
                       "List: refused unread."), source, format_bytes(max_bytes)),
        "vorn_error_list")
}

format_bytes <- function(n) {
  if (n >= 1048576) sprintf("%g MiB", n / 1048576) else sprintf("%g bytes", n)
}

# The decompressed bytes of the file at `path`, by the system's gzip, bzip2
# or xz (R/decompress.R). At most `max_bytes` are read: a bomb is refused
# early.
decompress_file <- function(path, type, source, max_bytes) {
  broken <- function(detail) {
    abort(sprintf("List '%s' is not a complete %s file%s.", source, type,
                  if (length(detail) && nzchar(detail)) paste0(" (", detail, ")") else ""),
          "vorn_error_list")
  }
  if (.Platform$OS.type != "unix") return(decompress_r(path, type, broken, source, max_bytes))
  tool <- c(gzip = "gzip", bzip2 = "bzip2", xz = "xz")[[type]]
  if (!nzchar(Sys.which(tool))) {
    abort(sprintf(paste0("List '%s' is %s compressed, and reading it needs the program ",
                         "`%s`, which is not on the PATH."), source, type, tool),
          "vorn_error_list")
  }
  err <- tempfile("vorn-err-")
  on.exit(unlink(err))
  con <- decompressor(tool, path, err)
  reading <- TRUE
  on.exit(if (reading) close(con), add = TRUE)
  bytes <- read_chunks(con, max_bytes, source)
  reading <- FALSE
  status <- close(con)
  if (!identical(as.integer(status), 0L)) {
    # The tool's first word on it, without its name and the file's.
    said <- tool_said(err, path)
    said <- sub("[;.]$", "", sub(paste0("^", tool, ": "), "", said))
    broken(if (is.na(said)) sprintf("%s exited with status %d", tool, exit_code(status)) else said)
  }
  bytes
}

# Where there is no shell: R's own connections, which read every member
# but may stop silently at a cut.
decompress_r <- function(path, type, broken, source, max_bytes) {
  open_con <- switch(type, gzip = gzfile, bzip2 = bzfile, xz = xzfile)
  con <- open_con(path, "rb")
  on.exit(close(con))
  tryCatch(read_chunks(con, max_bytes, source), warning = function(w) broken(conditionMessage(w)),
           error = function(e) {
             if (inherits(e, "vorn_error")) stop(e)
             broken(conditionMessage(e))
           })
}

split_lines <- function(text) {
  if (!nzchar(text)) return(character())
  sep <- if (grepl("\n", text, fixed = TRUE) || !grepl("\r", text, fixed = TRUE)) "\n" else "\r"
  lines <- strsplit(text, sep, fixed = TRUE)[[1]]
  cr <- endsWith(lines, "\r")
  if (any(cr)) lines[cr] <- substr(lines[cr], 1L, nchar(lines[cr]) - 1L)
  lines
}

# `lines` are valid UTF-8, so byte-level patterns are exact (and skip R's
# per-string encoding checks). `outside`: the section of rules outside the
# section markers.
parse_rules <- function(lines, source, date, outside = "icann") {
  if (length(lines)) lines[1] <- sub("^\ufeff", "", lines[1])
  comment <- startsWith(lines, "//")
  # A copy of the published list says so in its header; cut short (a
  # download or copy that stopped early) it would silently lose rules.
  if (any(startsWith(lines[comment], official_header))) {
    problem <- whole_list_problem(lines[comment])
    if (!is.null(problem)) {
      abort(sprintf("%s is not whole: %s.", list_name(source), problem), "vorn_error_list")
    }
  }
  section <- section_of_lines(lines, comment, outside)

  line_no <- which(!comment & nzchar(lines))
  rule <- lines[line_no]
  # A rule is read up to the first whitespace. No valid rule holds any, so
  # only lines that fail the rule pattern need looking at.
  valid <- grepl(valid_rule_pattern, rule, perl = TRUE, useBytes = TRUE)
  if (!all(valid)) {
    ws <- which(!valid)
    ws <- ws[grepl(ascii_space, rule[ws], perl = TRUE, useBytes = TRUE)]
    if (length(ws)) {
      rule[ws] <- sub(paste0(ascii_space, ".*$"), "", rule[ws], perl = TRUE)
      valid[ws] <- grepl(valid_rule_pattern, rule[ws], perl = TRUE, useBytes = TRUE)
      keep <- nzchar(rule)
      line_no <- line_no[keep]
      rule <- rule[keep]
      valid <- valid[keep]
    }
    if (!all(valid)) {
      i <- which(!valid)[1]
      abort(sprintf("%s:%d: invalid rule '%s': %s.", source, line_no[i], rule[i],
                    rule_problem(rule[i])), "vorn_error_list")
    }
  }
  if (!length(rule)) {
    # An empty answer from a pipe or a server is no list: every name would
    # fall to the default rule and nothing would say so.
    abort(sprintf("%s holds no rules.", list_name(source)), "vorn_error_list")
  }
  section <- section[line_no]

  exception <- startsWith(rule, "!")
  wildcard <- startsWith(rule, "*.")
  key <- rule
  key[exception] <- substring(rule[exception], 2L)
  key[wildcard] <- substring(rule[wildcard], 3L)
  folded <- fold_rule_keys(key)
  if (anyNA(folded)) {
    i <- which(is.na(folded))[1]
    why <- unmapped_problem(key[i])
    abort(sprintf("%s:%d: invalid rule '%s': no host name can hold it%s.", source, line_no[i],
                  rule[i], if (is.null(why)) "" else paste0(": ", why)), "vorn_error_list")
  }
  key <- folded
  kind <- rep("normal", length(rule))
  kind[wildcard] <- "wildcard"
  kind[exception] <- "exception"
  rules_frame(rule, key, kind, section, source, date)
}

# A data frame of rules, each row with the list it came from and its date,
# so that rules combined by rbind() still tell their lists apart.
rules_frame <- function(rule, key, kind, section, source, date) {
  n <- length(rule)
  structure(
    list(rule = rule, key = key, kind = kind, section = section,
         source = rep.int(source, n), date = rep.int(date, n)),
    class = "data.frame", row.names = c(NA_integer_, -n),
    source = source, date = date
  )
}

# Rule keys mapped as host names are (UTS #46: case folding by Unicode's
# data, compatibility forms, ...), so that every key can meet the names it
# is for; NA where a key cannot be mapped. Lists and psl_matcher() both go
# through here. Keys of the bundled list are mapped already: only others
# are looked at, so that the Unicode library is loaded only for them.
fold_rule_keys <- function(key) {
  todo <- which(!key %in% c(bundled_psl$key, bundled_psl$ascii))
  if (length(todo)) key[todo] <- map_names(key[todo])
  key
}

# The form the matcher compares rule keys in: "xn--" labels decoded, as
# those of host names are, so that either form of a rule meets either form
# of a name. Those of the bundled list are known without decoding; a key
# that does not decode stays as it is (no host can match it).
rule_match_keys <- function(key) {
  ace <- which(grepl(ace_label_re, key, perl = TRUE, useBytes = TRUE))
  if (!length(ace)) return(key)
  known <- known_ascii_forms()
  decoded <- names(known)[match(key[ace], known)]
  miss <- which(is.na(decoded))
  if (length(miss)) decoded[miss] <- match_form(key[ace[miss]])
  ok <- !is.na(decoded)
  key[ace[ok]] <- decoded[ok]
  key
}

# The ASCII (punycode) forms of Unicode keys. Those of the bundled list are
# known without encoding, and other lists hold nearly all of them.
ascii_forms <- function(keys) {
  known <- known_ascii_forms()
  ace <- unname(known[keys])
  miss <- is.na(ace)
  if (any(miss)) ace[miss] <- ascii_labels(keys[miss])
  ace
}

# Unicode key -> ASCII form, for the Unicode keys of the bundled list
# (tools/prepare-list.R stores them beside its rules).
known_ascii_forms <- function() {
  bundled_psl$ascii %||% character()
}

# Which rows of `rules` state a rule that no row before them states: a
# rule is its key (in the form it is matched in, so that the Unicode and
# "xn--" spellings of a key are one rule), its kind and its section.
# Repeats change no answer, so they are counted once.
first_statements <- function(rules) !duplicated(rule_ids(rules))

# Each rule as one string: its key as matched, kind and section.
rule_ids <- function(rules) {
  key <- rule_match_keys(as.character(rules$key))
  paste(key, rules$kind, rules$section, sep = "\r")
}

count_rules <- function(rules) sum(first_statements(rules))

# The rule as written in a list, from its key and kind.
rule_text <- function(key, kind) {
  paste0(c(normal = "", wildcard = "*.", exception = "!")[kind], key)
}

# ASCII whitespace, spelt out: byte-level patterns would otherwise read
# \s and [[:space:]] by the locale's tables.
ascii_space <- "[ \\t\\n\\x0b\\f\\r]"

# Labels hold anything but dots, '*' and the characters no host name holds
# (whitespace, controls, URL delimiters: an HTML page or a JSON body is no
# list); a rule may start with "!" (exception) or "*." (wildcard), once.
rule_label <- paste0("[^.*", host_forbidden, "]+")
valid_rule_pattern <- paste0("^(?:!|\\*\\.)?(?!!)", rule_label, "(?:\\.", rule_label, ")*$")
# A key: a rule without its wildcard or exception mark (psl_matcher()).
valid_key_pattern <- paste0("^", rule_label, "(?:\\.", rule_label, ")*$")

list_name <- function(source) {
  if (identical(source, "text")) "`text`" else sprintf("List '%s'", source)
}

official_header <- "// Please pull this list from, and only from https://publicsuffix.org/list/"

# Why comment lines `comments` are not those of a whole list, or NULL: a
# whole list holds both sections, each opened and closed by its marker.
whole_list_problem <- function(comments) {
  markers <- paste0("===", c("BEGIN", "END"), " ", rep(c("ICANN", "PRIVATE"), each = 2),
                    " DOMAINS===")
  at <- vapply(markers, function(m) match(TRUE, grepl(m, comments, fixed = TRUE)), 0L)
  if (anyNA(at)) {
    return(sprintf("it lacks the line '// %s' (cut short?)", markers[is.na(at)][1]))
  }
  if (is.unsorted(at, strictly = TRUE)) return("its section markers are out of order")
  NULL
}

# Section of every line: set by the markers in comments, `outside` outside
# them.
section_of_lines <- function(lines, comment, outside = "icann") {
  at <- which(comment)
  at <- at[grepl("===", lines[at], fixed = TRUE)]
  m <- lines[at]
  code <- rep(NA_integer_, length(at))
  code[grepl("===BEGIN ICANN DOMAINS===", m, fixed = TRUE)] <- 2L
  code[grepl("===BEGIN PRIVATE DOMAINS===", m, fixed = TRUE)] <- 3L
  code[grepl("===END (ICANN|PRIVATE) DOMAINS===", m)] <- 1L
  at <- at[!is.na(code)]
  code <- code[!is.na(code)]
  # Each line takes the code of the last marker at or above it.
  c(outside, "icann", "private")[c(1L, code)[findInterval(seq_along(lines), at) + 1L]]
}

# Why one invalid rule is invalid, in the words of the list's own syntax
# ('!', '*.'). key_problem() (R/matcher.R) answers for a key of a rules
# table made by hand, in its own words and order; both read the labels
# through label_faults().
rule_problem <- function(rule) {
  key <- sub("^(!|\\*\\.)", "", rule)
  fault <- label_faults(key)
  if (startsWith(rule, "!") && fault[["empty"]]) return("'!' with nothing after it")
  if (startsWith(rule, "!") && startsWith(key, "*")) return("'!' followed by a wildcard")
  if (fault[["star"]]) return("'*' may only stand as the whole leftmost label")
  if (fault[["empty"]]) return("a wildcard needs a name after '*.'")
  first_fault(fault, c(leading_dot = "leading dot", trailing_dot = "trailing dot",
                       empty_label = "empty label", control = "control character",
                       percent = percent_problem)) %||%
    "a character no host name holds"
}

# What in one key (a rule without its '!' or '*.') no host name holds, as
# named flags; the readers of lists and of rules tables each say the first
# that they look for, in their own words.
label_faults <- function(key) {
  has <- function(class) grepl(class, key, perl = TRUE, useBytes = TRUE)
  c(empty = !nzchar(key), star = grepl("*", key, fixed = TRUE),
    leading_dot = startsWith(key, "."), trailing_dot = endsWith(key, "."),
    empty_label = grepl("..", key, fixed = TRUE), control = has("[\\x00-\\x1f\\x7f]"),
    space = grepl(" ", key, fixed = TRUE), percent = grepl("%", key, fixed = TRUE),
    forbidden = has(paste0("[", host_forbidden, "]")))
}

# The words for the first of `fault` (from label_faults()) that `words`
# names, in the order of `words`; NULL when there is none.
first_fault <- function(fault, words) {
  found <- names(words)[fault[names(words)]]
  if (length(found)) words[[found[1]]]
}

percent_problem <- "'%': names are percent-decoded before they are matched, so no host holds one"

# Why no host can be `key`, one key that map_names() refused, as the
# steps that read names see it; NULL when nothing more can be said.
unmapped_problem <- function(key) {
  number <- if (has_non_ascii(key)) {
    isTRUE(uts46_names(key)$number)
  } else {
    isTRUE(host_ends_in_number(lower_ascii(key)))
  }
  if (number) "a name whose last label is a number is read as an IPv4 address"
}
