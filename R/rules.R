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
#' the rest, lower-cased. CRLF line ends and a byte-order mark are fine.
#' Every rule with a non-ASCII label is also given in its ASCII (punycode,
#' `xn--`) form, so that host names in either form match.
#'
#' @param file Path to a list file. `NULL` (the default) means the default
#'   list: see [psl_default_file()].
#' @param text Lines of a list given in R, instead of `file`; elements may
#'   hold several lines.
#' @return A data frame with columns `rule` (the text as written), `key`,
#'   `kind` ("normal", "wildcard", "exception") and `section` ("icann" or
#'   "private"). Its `source` and `date` attributes say where it came from.
#' @export
psl_rules <- function(file = NULL, text = NULL) {
  if (!is.null(file) && !is.null(text)) {
    stop("Give `file` or `text`, not both.", call. = FALSE)
  }
  if (!is.null(text)) {
    if (!is.character(text)) {
      stop(sprintf("`text` must be a character vector, not %s.", describe(text)),
           call. = FALSE)
    }
    lines <- unlist(strsplit(enc2utf8(text), "\r?\n|\r"), use.names = FALSE)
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
  lines <- readLines(file, encoding = "UTF-8", warn = FALSE, skipNul = TRUE)
  if (length(lines) && !validUTF8(paste(lines, collapse = "\n"))) {
    bad <- which(!validUTF8(lines))[1]
    stop(sprintf("%s:%d: the list is not valid UTF-8 text.", file, bad),
         call. = FALSE)
  }
  lines
}

parse_rules <- function(lines, source, date) {
  if (length(lines)) lines[1] <- sub("^\ufeff", "", lines[1])
  comment <- startsWith(lines, "//")
  section <- section_of_lines(lines, comment)

  rule <- sub("[[:space:]].*$", "", lines)
  keep <- !comment & nzchar(rule)
  line_no <- which(keep)
  rule <- rule[keep]
  section <- section[keep]

  exception <- startsWith(rule, "!")
  wildcard <- startsWith(rule, "*.")
  key <- rule
  key[exception] <- substring(rule[exception], 2L)
  key[wildcard] <- substring(rule[wildcard], 3L)

  problem <- rule_problem(rule, key, exception)
  if (any(!is.na(problem))) {
    i <- which(!is.na(problem))[1]
    stop(sprintf("%s:%d: invalid rule '%s': %s.", source, line_no[i], rule[i],
                 problem[i]), call. = FALSE)
  }

  needs_lower <- grepl("[A-Z]|[^\\x01-\\x7f]", key, perl = TRUE)
  key[needs_lower] <- tolower(key[needs_lower])
  kind <- ifelse(exception, "exception", ifelse(wildcard, "wildcard", "normal"))
  out <- data.frame(rule = rule, key = key, kind = kind, section = section,
                    stringsAsFactors = FALSE)
  out <- add_ascii_forms(out)
  attr(out, "source") <- source
  attr(out, "date") <- date
  out
}

# Section of every line: set by the markers in comments, ICANN outside them.
section_of_lines <- function(lines, comment) {
  marker <- rep(NA_character_, length(lines))
  has <- comment & grepl("===", lines, fixed = TRUE)
  m <- lines[has]
  marker[has][grepl("===BEGIN ICANN DOMAINS===", m, fixed = TRUE)] <- "icann"
  marker[has][grepl("===BEGIN PRIVATE DOMAINS===", m, fixed = TRUE)] <- "private"
  marker[has][grepl("===END (ICANN|PRIVATE) DOMAINS===", m)] <- "none"
  last <- cummax(ifelse(is.na(marker), 0L, seq_along(lines)))
  section <- c("none", marker)[last + 1L]
  section[section == "none"] <- "icann"
  section
}

# Why each rule is invalid, or NA.
rule_problem <- function(rule, key, exception) {
  problem <- rep(NA_character_, length(rule))
  set <- function(cond, why) {
    problem[is.na(problem) & cond] <<- why
  }
  set(exception & !nzchar(key), "'!' with nothing after it")
  set(exception & startsWith(key, "*"), "'!' followed by a wildcard")
  set(grepl("*", key, fixed = TRUE), "'*' may only stand as the whole leftmost label")
  set(!nzchar(key), "a wildcard needs a name after '*.'")
  set(startsWith(key, "."), "leading dot")
  set(endsWith(key, "."), "trailing dot")
  set(grepl("..", key, fixed = TRUE), "empty label")
  set(grepl("[[:cntrl:]]", key), "control character")
  problem
}

add_ascii_forms <- function(rules) {
  idn <- which(grepl("[^\\x01-\\x7f]", rules$key, perl = TRUE))
  if (!length(idn)) return(rules)
  extra <- rules[idn, , drop = FALSE]
  extra$key <- domain_to_ascii(extra$key)
  prefix <- ifelse(extra$kind == "exception", "!",
                   ifelse(extra$kind == "wildcard", "*.", ""))
  extra$rule <- paste0(prefix, extra$key)
  out <- rbind(rules, extra)
  rownames(out) <- NULL
  out
}

describe <- function(x) {
  if (is.null(x)) return("NULL")
  cls <- class(x)[1]
  article <- if (grepl("^[aeiou]", cls)) "an" else "a"
  if (is.atomic(x) && length(x) != 1) {
    return(sprintf("%s %s vector of length %d", article, cls, length(x)))
  }
  if (is.atomic(x)) return(sprintf("%s %s value", article, cls))
  sprintf("an object of class <%s>", paste(class(x), collapse = "/"))
}
