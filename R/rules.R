#' Read a Public Suffix List
#'
#' Parses a list in the format of publicsuffix.org into one row per rule.
#'
#' One rule per line, read up to the first whitespace; lines starting with
#' `//` are comments and blank lines are skipped. The comment markers
#' `===BEGIN ICANN DOMAINS===` and `===BEGIN PRIVATE DOMAINS===` open a
#' section and the matching `===END ... ===` markers close it. Rules outside
#' any section are ICANN rules, as in lists that predate the markers.
#' `*.` before a rule makes it a wildcard and `!` an exception; the `key` is
#' the rest, mapped as host names are (see [public_suffix()]: lower-cased by
#' Unicode's case folding, full-width and other compatibility forms
#' replaced). A rule that no host name can hold (one with a space or control
#' character, say, or an `xn--` label that is not valid punycode) stops
#' parsing with an error. CRLF line ends and a byte-order mark are fine.
#' Every rule with a non-ASCII label is also given in its ASCII (punycode,
#' `xn--`) form. Rules match host names whatever form either is written in,
#' even mixed within one name.
#'
#' @param file Path to a list file. `NULL` (the default) means the default
#'   list: see [psl_default_file()].
#' @param text Lines of a list given in R, instead of `file`; elements may
#'   hold several lines.
#' @return A data frame with columns `rule` (the text as written), `key`,
#'   `kind` ("normal", "wildcard", "exception") and `section` ("icann" or
#'   "private"). Its `source` and `date` attributes say where it came from.
#' @export
#' @examples
#' rules <- psl_rules()
#' head(rules)
#' table(rules$section, rules$kind)
#'
#' # Suffixes of your own, combined with the list:
#' own <- psl_rules(text = c("// ===BEGIN PRIVATE DOMAINS===", "corp.example", "*.dev.corp.example"))
#' own
#' m <- psl_matcher(rbind(rules, own))
#' registrable_domain(c("www.team.corp.example", "a.b.dev.corp.example"), matcher = m)
psl_rules <- function(file = NULL, text = NULL) {
  if (!is.null(file) && !is.null(text)) {
    stop("Give `file` or `text`, not both.", call. = FALSE)
  }
  if (!is.null(text)) {
    if (!is.character(text)) {
      stop(sprintf("`text` must be a character vector, not %s.", describe(text)),
           call. = FALSE)
    }
    # enc2utf8() would turn invalid bytes into "<ff>" text: check first.
    bad <- which(Encoding(text) == "bytes" | (!validUTF8(text) & Encoding(text) != "latin1"))
    if (length(bad)) {
      stop(sprintf("`text` must be UTF-8 text; element %d is not.", bad[1]), call. = FALSE)
    }
    lines <- as.character(unlist(lapply(enc2utf8(text), split_lines), use.names = FALSE))
    return(parse_rules(lines, source = "text", date = NA_character_))
  }
  if (is.null(file)) {
    file <- psl_default_file()
    if (identical(file, bundled_list_file())) return(bundled_rules())
  }
  check_list_file(file)
  parse_rules(read_list_lines(file), source = normalizePath(file),
              date = list_date(file))
}

check_list_file <- function(file) {
  if (!is.character(file) || length(file) != 1 || is.na(file)) {
    stop(sprintf("`file` must be a single file path, not %s.", describe(file)),
         call. = FALSE)
  }
  if (!file.exists(file)) {
    stop(sprintf("List file '%s' does not exist.", file), call. = FALSE)
  }
  if (dir.exists(file)) {
    stop(sprintf("List file '%s' is a directory.", file), call. = FALSE)
  }
}

read_list_lines <- function(file) {
  # One read and one split: much faster than readLines() on a list this size.
  size <- file.size(file)
  bytes <- readBin(file, "raw", n = size)
  # rawToChar() refuses embedded NUL bytes, which no text file holds.
  text <- tryCatch(rawToChar(bytes), error = function(e) {
    stop(sprintf("List file '%s' is not a text file (it holds NUL bytes).", file),
         call. = FALSE)
  })
  Encoding(text) <- "UTF-8"
  if (!validUTF8(text)) {
    lines <- strsplit(text, "\n", fixed = TRUE, useBytes = TRUE)[[1]]
    stop(sprintf("%s:%d: the list is not valid UTF-8 text.", file,
                 which(!validUTF8(lines))[1]), call. = FALSE)
  }
  split_lines(text)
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
# per-string encoding checks).
parse_rules <- function(lines, source, date) {
  if (length(lines)) lines[1] <- sub("^\ufeff", "", lines[1])
  comment <- startsWith(lines, "//")
  section <- section_of_lines(lines, comment)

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
      stop(sprintf("%s:%d: invalid rule '%s': %s.", source, line_no[i], rule[i],
                   rule_problem(rule[i])), call. = FALSE)
    }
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
    stop(sprintf("%s:%d: invalid rule '%s': no host name can hold it.",
                 source, line_no[i], rule[i]), call. = FALSE)
  }
  key <- folded
  kind <- rep("normal", length(rule))
  kind[wildcard] <- "wildcard"
  kind[exception] <- "exception"

  # Unicode rules also in their ASCII (punycode) form.
  idn <- which(has_non_ascii(key))
  if (length(idn)) {
    ace <- ascii_forms(key[idn])
    rule <- c(rule, rule_text(ace, kind[idn]))
    key <- c(key, ace)
    kind <- c(kind, kind[idn])
    section <- c(section, section[idn])
  }
  structure(
    list(rule = rule, key = key, kind = kind, section = section),
    class = "data.frame", row.names = c(NA_integer_, -length(rule)),
    source = source, date = date
  )
}

# Rule keys mapped as host names are (UTS #46: case folding by Unicode's
# data, compatibility forms, ...), so that every key can meet the names it
# is for; NA where a key cannot be mapped. Lists and psl_matcher() both go
# through here. Keys of the bundled list are mapped already: only others
# are looked at, so that the Unicode library is loaded only for them.
fold_rule_keys <- function(key) {
  todo <- which(!key %in% bundled_psl$key)
  if (length(todo)) key[todo] <- map_names(key[todo])
  key
}

# The form the matcher compares rule keys in: "xn--" labels decoded, as
# those of host names are, so that either form of a rule meets either form
# of a name. Those of the bundled list are known without decoding; a key
# that does not decode stays as it is (no host can match it).
rule_match_keys <- function(key) {
  ace <- which(grepl("(?:\\A|\\.)xn--", key, perl = TRUE, useBytes = TRUE))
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
# known without encoding, and list files repeat nearly all of them.
ascii_forms <- function(keys) {
  known <- known_ascii_forms()
  ace <- unname(known[keys])
  miss <- is.na(ace)
  if (any(miss)) ace[miss] <- domain_to_ascii(keys[miss])
  ace
}

# Unicode key -> ASCII form, from the bundled rules: parsing appends the
# ASCII forms of the Unicode keys, in their order, after all other rules.
known_ascii_forms <- function() {
  if (is.null(the$ascii_forms)) {
    key <- bundled_psl$key
    idn <- which(has_non_ascii(key))
    n <- length(key)
    the$ascii_forms <- if (length(idn)) {
      structure(key[seq.int(n - length(idn) + 1L, n)], names = key[idn])
    } else {
      character()
    }
  }
  the$ascii_forms
}

# The rule as written in a list, from its key and kind.
rule_text <- function(key, kind) {
  paste0(c(normal = "", wildcard = "*.", exception = "!")[kind], key)
}

# ASCII whitespace, spelt out: byte-level patterns would otherwise read
# \s and [[:space:]] by the locale's tables.
ascii_space <- "[ \\t\\n\\x0b\\f\\r]"

# Labels hold anything but dots, '*', whitespace and control characters; a
# rule may start with "!" (exception) or "*." (wildcard), once.
valid_rule_pattern <- "^(?:!|\\*\\.)?[^.*! \\x00-\\x1f\\x7f][^.* \\x00-\\x1f\\x7f]*(?:\\.[^.* \\x00-\\x1f\\x7f]+)*$"

# Section of every line: set by the markers in comments, ICANN outside them.
section_of_lines <- function(lines, comment) {
  at <- which(comment)
  at <- at[grepl("===", lines[at], fixed = TRUE)]
  m <- lines[at]
  code <- rep(NA_integer_, length(at))
  code[grepl("===BEGIN ICANN DOMAINS===", m, fixed = TRUE)] <- 1L
  code[grepl("===BEGIN PRIVATE DOMAINS===", m, fixed = TRUE)] <- 2L
  code[grepl("===END (ICANN|PRIVATE) DOMAINS===", m)] <- 1L
  at <- at[!is.na(code)]
  code <- code[!is.na(code)]
  # Each line takes the code of the last marker at or above it.
  c("icann", "private")[c(1L, code)[findInterval(seq_along(lines), at) + 1L]]
}

# Why one invalid rule is invalid.
rule_problem <- function(rule) {
  key <- sub("^(!|\\*\\.)", "", rule)
  if (startsWith(rule, "!") && !nzchar(key)) return("'!' with nothing after it")
  if (startsWith(rule, "!") && startsWith(key, "*")) return("'!' followed by a wildcard")
  if (grepl("*", key, fixed = TRUE)) return("'*' may only stand as the whole leftmost label")
  if (!nzchar(key)) return("a wildcard needs a name after '*.'")
  if (startsWith(key, ".")) return("leading dot")
  if (endsWith(key, ".")) return("trailing dot")
  if (grepl("..", key, fixed = TRUE)) return("empty label")
  "control character"
}
