#' Compile rules into a matcher
#'
#' Compiles a rule set once, so that any number of host names can then be
#' matched against it. A matcher keeps its rules: restored with `readRDS()`
#' or shipped to a parallel worker (parallel, future, callr, sparklyr), it
#' rebuilds its compiled form on first use. A matcher whose `$rules` were
#' edited answers from the edited rules, in this session as in any other.
#'
#' Keys are mapped as a list's rules are, and as host names are (see
#' [public_suffix()]: upper case to lower case, and so on); a key that no
#' host name could reach is an error naming its row, and so is a data frame
#' with no rules. Such keys are those with an empty label, a trailing dot,
#' whitespace, a character no host holds (`%` among them: names are
#' percent-decoded before they are matched), a `*` (a wildcard rule has kind
#' `"wildcard"` and the key below its `*`), or a number as the last label
#' (`123`, `1.2.3.4`, `a.0x1f`: a name that ends so is read as an IPv4
#' address).
#'
#' Printed, a matcher tells how many rules it holds, by section and kind,
#' and each list they came from, with its date (`undated` for a list with
#' none, such as rules given as `text`). A rule given more than once (the
#' same key, kind and section, whether its key is spelt in Unicode or in
#' `xn--` form) counts once.
#'
#' @param rules A data frame like the one [psl_rules()] returns: columns
#'   `key`, `kind` and `section` are used, and `source` and `date`, where
#'   present, name each rule's list. Combine lists with `rbind()`.
#' @return An object of class `vorn_matcher`: its rules, and a compiled form
#'   that lives for the session.
#' @export
#' @examples
#' m <- psl_matcher()
#' m
#' registrable_domain("www.example.co.uk", matcher = m)
#'
#' # Only your own rules:
#' corp <- psl_matcher(psl_rules(text = c("corp", "*.dept.corp")))
#' host_parts(c("a.b.corp", "x.y.dept.corp"), matcher = corp)
psl_matcher <- function(rules = psl_rules()) {
  rules <- check_rules(rules)
  state <- new.env(parent = emptyenv())
  m <- structure(
    list(rules = rules, state = state),
    source = attr(rules, "source") %||% NA_character_,
    date = attr(rules, "date") %||% NA_character_,
    downloaded = attr(rules, "downloaded") %||% NA_character_,
    class = "vorn_matcher"
  )
  register_handle(state, build_handle(rules), m$rules)
  m
}

check_rules <- function(rules) {
  if (!is.data.frame(rules)) {
    abort(sprintf("`rules` must be a data frame from psl_rules(), not %s.",
                  describe(rules)))
  }
  missing <- setdiff(c("key", "kind", "section"), names(rules))
  if (length(missing)) {
    abort(sprintf("`rules` lacks the column%s %s.", if (length(missing) > 1) "s" else "",
                  paste0("'", missing, "'", collapse = ", ")))
  }
  if (!nrow(rules)) {
    # Every name would fall to the default rule, and nothing would say so.
    abort("`rules` holds no rules.", "vorn_error_list")
  }
  section <- as.character(rules$section)
  bad <- is.na(section) | !section %in% c("icann", "private")
  if (any(bad)) {
    abort(sprintf("`rules$section` must be \"icann\" or \"private\"; row %d holds %s.",
                  which(bad)[1], describe(section[which(bad)[1]], show = TRUE)))
  }
  kind <- as.character(rules$kind)
  bad <- is.na(kind) | !kind %in% c("normal", "wildcard", "exception")
  if (any(bad)) {
    abort(sprintf("`rules$kind` must be \"normal\", \"wildcard\" or \"exception\"; row %d holds %s.",
                  which(bad)[1], describe(kind[which(bad)[1]], show = TRUE)))
  }
  key <- check_keys(rules$key)
  # Rules of a data frame made by hand come from the list its attributes
  # name, if any.
  n <- nrow(rules)
  source <- rules[["source"]] %||% rep.int(attr(rules, "source") %||% NA_character_, n)
  date <- rules[["date"]] %||% rep.int(attr(rules, "date") %||% NA_character_, n)
  out <- data.frame(rule = as.character(rules[["rule"]] %||% rule_text(key, kind)), key = key,
                    kind = kind, section = section, source = as.character(source),
                    date = as.character(date), stringsAsFactors = FALSE)
  attr(out, "source") <- attr(rules, "source")
  attr(out, "date") <- attr(rules, "date")
  attr(out, "downloaded") <- attr(rules, "downloaded")
  out
}

# Keys in the form host names take, as a list's rules would be: a key that
# no host name could ever reach is an error, not a rule that silently never
# matches.
check_keys <- function(key) {
  key <- as.character(key)
  if (anyNA(key)) {
    abort(sprintf("`rules$key` must not be NA; row %d is.", which(is.na(key))[1]))
  }
  bad <- which(Encoding(key) == "bytes" | (!validUTF8(key) & Encoding(key) != "latin1"))
  if (length(bad)) {
    abort(sprintf("`rules$key` must be UTF-8 text; row %d is not.", bad[1]))
  }
  key <- enc2utf8(key)
  folded <- fold_rule_keys(key)
  ok <- !is.na(folded) & grepl(valid_key_pattern, folded, perl = TRUE, useBytes = TRUE)
  if (!all(ok)) {
    i <- which(!ok)[1]
    abort(sprintf("`rules$key` row %d ('%s') can never match: %s.", i, key[i],
                  key_problem(key[i])))
  }
  folded
}

# Why a key of a rules table can never match. A rule read from a list is
# explained by rule_problem() (R/rules.R) instead, in the list's syntax.
key_problem <- function(key) {
  blank <- "whitespace or a control character"
  first_fault(label_faults(key), c(
    empty = "it is empty",
    star = "'*' in a key (a wildcard rule has kind \"wildcard\" and the key below its '*')",
    space = blank, control = blank, trailing_dot = "a trailing dot",
    leading_dot = "an empty label", empty_label = "an empty label", percent = percent_problem,
    forbidden = "a character no host name holds"
  )) %||% unmapped_problem(key) %||% "it is no host name"
}

# The trie holds each rule in two forms: every "xn--" label decoded, which
# names with a non-ASCII label are matched in (decoded too), and every label
# in ASCII, which names all in ASCII meet as they are: the commonest form of
# an IDN in logs then costs no decoding.
build_handle <- function(rules) {
  key <- rule_match_keys(rules$key)
  kind <- rules$kind
  section <- unname(section_codes)[match(rules$section, names(section_codes))]
  idn <- which(has_non_ascii(key))
  if (length(idn)) {
    key <- c(key, ascii_forms(key[idn]))
    kind <- c(kind, kind[idn])
    section <- c(section, section[idn])
  }
  native_build(key, kind, section)
}

# Compiled handles live in a registry inside the package, keyed by a token
# that the matcher carries. The handle itself never travels with the matcher:
# a matcher restored from disk or shipped to another process finds no entry
# for its token and rebuilds from its rules, and no external pointer placed
# inside a matcher object is ever passed to the native code.
register_handle <- function(state, handle, rules) {
  # A new trie replaces the old one (the rules were edited).
  old <- state$token
  if (is.character(old) && exists(old, envir = the$registry, inherits = FALSE)) {
    rm(list = old, envir = the$registry)
  }
  the$counter <- the$counter + 1
  token <- paste0(the$session, ":", the$counter)
  # The rules are kept beside the trie to tell an edited matcher from the
  # one the trie was built for; they are the matcher's own, not a copy.
  assign(token, list(handle = handle, rules = rules), envir = the$registry)
  state$token <- token
  # The entry goes when the matcher does, and its trie with it.
  if (!identical(state$finaliser, the$session)) {
    state$finaliser <- the$session
    reg.finalizer(state, function(e) {
      token <- e$token
      if (is.character(token) && exists(token, envir = the$registry, inherits = FALSE)) {
        rm(list = token, envir = the$registry)
      }
    })
  }
  invisible(handle)
}

matcher_handle <- function(matcher) {
  state <- matcher$state
  token <- if (is.environment(state)) state$token
  if (is.character(token) && length(token) == 1 && !is.na(token)) {
    entry <- the$registry[[token]]
    # identical() is a pointer comparison unless `$rules` was replaced.
    if (!is.null(entry) && identical(entry$rules, matcher$rules)) return(entry$handle)
  }
  # Restored, shipped to a worker, or its rules edited: built from the rules
  # it holds now, so that every process answers alike.
  rules <- tryCatch(check_rules(matcher$rules), vorn_error = function(e) {
    abort(sprintf("`matcher` is a damaged vorn_matcher: %s",
                  conditionMessage(e)), class(e)[1])
  })
  handle <- build_handle(rules)
  if (is.environment(state)) register_handle(state, handle, matcher$rules)
  handle
}

#' @param x A `vorn_matcher`.
#' @param ... Ignored.
#' @rdname psl_matcher
#' @export
print.vorn_matcher <- function(x, ...) {
  rules <- x$rules
  # A rule given twice is one rule: it changes no answer.
  id <- rule_ids(rules)
  first <- !duplicated(id)
  repeats <- sum(!first)
  counts <- table(factor(rules$section[first], c("icann", "private")),
                  factor(rules$kind[first], c("normal", "wildcard", "exception")))
  total <- sum(first)
  cat("<vorn_matcher> ", format(total, big.mark = ","), if (total == 1) " rule" else " rules",
      if (repeats) sprintf(" (%s repeat%s, counted once)", format(repeats, big.mark = ","),
                           if (repeats > 1) "s" else ""),
      "\n", sep = "")
  # Each list the rules came from, with its date; an undated one that was
  # downloaded with the day it was.
  n <- nrow(rules)
  source <- as.character(rules[["source"]] %||% rep.int(attr(x, "source") %||% NA, n))
  date <- as.character(rules[["date"]] %||% rep.int(attr(x, "date") %||% NA, n))
  downloaded <- rep.int(NA_character_, n)
  main <- which(source %in% attr(x, "source"))
  downloaded[main] <- attr(x, "downloaded") %||% NA_character_
  one <- !duplicated(source)
  name <- ifelse(is.na(source[one]), "unknown", source[one])
  when <- date_label(date[one], downloaded[one])
  when[is.na(source[one]) & is.na(date[one])] <- "unknown"
  if (sum(one) == 1L) {
    cat("  source: ", name, "\n", "  date:   ", when, "\n", sep = "")
  } else {
    # Rules each list holds, those it shares with another list included.
    held <- table(factor(source, unique(source), exclude = NULL)[!duplicated(paste(source, id))])
    cat(sprintf("  %-8s %s, %s: %s rule%s\n", c("sources:", rep("", sum(one) - 1L)),
                name, when, prettyNum(as.vector(held), big.mark = ","),
                ifelse(held == 1, "", "s")), sep = "")
  }
  for (s in rownames(counts)) {
    cat(sprintf("  %-8s %s normal, %s wildcard, %s exception\n", paste0(s, ":"),
                format(counts[s, "normal"], big.mark = ","),
                format(counts[s, "wildcard"], big.mark = ","),
                format(counts[s, "exception"], big.mark = ",")))
  }
  invisible(x)
}

default_matcher <- function() {
  # The option as set, NULL when unset: "" is a bad value to refuse, not
  # the option unset.
  key <- list(getOption("vorn.psl_file"))
  if (is.null(the$default) || !identical(the$default_key, key)) {
    the$default <- psl_matcher(psl_rules())
    the$default_key <- key
  }
  the$default
}

reset_default_matcher <- function() {
  the$default <- NULL
  the$default_key <- NULL
}

get_matcher_arg <- function(matcher) {
  if (is.null(matcher)) return(matcher_handle(default_matcher()))
  if (!inherits(matcher, "vorn_matcher")) {
    abort(sprintf("`matcher` must be a vorn_matcher from psl_matcher(), not %s.",
                  describe(matcher)))
  }
  matcher_handle(matcher)
}

