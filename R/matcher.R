#' Compile rules into a matcher
#'
#' Compiles a rule set once, so that any number of host names can then be
#' matched against it. A matcher keeps its rules: restored with `readRDS()`
#' or shipped to a parallel worker (parallel, future, callr, sparklyr), it
#' rebuilds its compiled form on first use.
#'
#' @param rules A data frame like the one [psl_rules()] returns: columns
#'   `key`, `kind` and `section` are used. Combine lists with `rbind()`.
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
  register_handle(state, build_handle(rules))
  structure(
    list(rules = rules, state = state),
    source = attr(rules, "source") %||% NA_character_,
    date = attr(rules, "date") %||% NA_character_,
    class = "vorn_matcher"
  )
}

check_rules <- function(rules) {
  if (!is.data.frame(rules)) {
    stop(sprintf("`rules` must be a data frame from psl_rules(), not %s.",
                 describe(rules)), call. = FALSE)
  }
  missing <- setdiff(c("key", "kind", "section"), names(rules))
  if (length(missing)) {
    stop(sprintf("`rules` lacks the column%s %s.", if (length(missing) > 1) "s" else "",
                 paste0("'", missing, "'", collapse = ", ")), call. = FALSE)
  }
  section <- as.character(rules$section)
  bad <- is.na(section) | !section %in% c("icann", "private")
  if (any(bad)) {
    stop(sprintf("`rules$section` must be \"icann\" or \"private\"; row %d holds '%s'.",
                 which(bad)[1], section[which(bad)[1]]), call. = FALSE)
  }
  kind <- as.character(rules$kind)
  bad <- is.na(kind) | !kind %in% c("normal", "wildcard", "exception")
  if (any(bad)) {
    stop(sprintf("`rules$kind` must be \"normal\", \"wildcard\" or \"exception\"; row %d holds '%s'.",
                 which(bad)[1], kind[which(bad)[1]]), call. = FALSE)
  }
  key <- as.character(rules$key)
  if (anyNA(key)) {
    stop(sprintf("`rules$key` must not be NA; row %d is.", which(is.na(key))[1]),
         call. = FALSE)
  }
  out <- data.frame(rule = as.character(rules$rule %||% key), key = enc2utf8(key),
                    kind = kind, section = section, stringsAsFactors = FALSE)
  attr(out, "source") <- attr(rules, "source")
  attr(out, "date") <- attr(rules, "date")
  out
}

build_handle <- function(rules) {
  native_build(rule_match_keys(rules$key), rules$kind, match(rules$section, c("icann", "private")) - 1L)
}

# Compiled handles live in a registry inside the package, keyed by a token
# that the matcher carries. The handle itself never travels with the matcher:
# a matcher restored from disk or shipped to another process finds no entry
# for its token and rebuilds from its rules, and no external pointer placed
# inside a matcher object is ever passed to the native code.
register_handle <- function(state, handle) {
  the$counter <- the$counter + 1
  token <- paste0(the$session, ":", the$counter)
  assign(token, handle, envir = the$registry)
  state$token <- token
  # The entry goes when the matcher does, and its trie with it.
  reg.finalizer(state, function(e) {
    if (exists(token, envir = the$registry, inherits = FALSE)) {
      rm(list = token, envir = the$registry)
    }
  })
  invisible(handle)
}

matcher_handle <- function(matcher) {
  state <- matcher$state
  token <- if (is.environment(state)) state$token
  if (is.character(token) && length(token) == 1 && !is.na(token)) {
    handle <- the$registry[[token]]
    if (!is.null(handle)) return(handle)
  }
  rules <- tryCatch(check_rules(matcher$rules), error = function(e) {
    stop(sprintf("`matcher` is a damaged vorn_matcher: %s", conditionMessage(e)),
         call. = FALSE)
  })
  handle <- build_handle(rules)
  if (is.environment(state)) register_handle(state, handle)
  handle
}

#' @param x A `vorn_matcher`.
#' @param ... Ignored.
#' @rdname psl_matcher
#' @export
print.vorn_matcher <- function(x, ...) {
  rules <- x$rules
  counts <- table(factor(rules$section, c("icann", "private")),
                  factor(rules$kind, c("normal", "wildcard", "exception")))
  cat("<vorn_matcher> ", format(nrow(rules), big.mark = ","), " rules\n", sep = "")
  src <- attr(x, "source")
  cat("  source: ", if (is.na(src)) "unknown" else src, "\n", sep = "")
  date <- attr(x, "date")
  cat("  date:   ", if (is.na(date)) "unknown" else date, "\n", sep = "")
  for (s in rownames(counts)) {
    cat(sprintf("  %-8s %s normal, %s wildcard, %s exception\n", paste0(s, ":"),
                format(counts[s, "normal"], big.mark = ","),
                format(counts[s, "wildcard"], big.mark = ","),
                format(counts[s, "exception"], big.mark = ",")))
  }
  invisible(x)
}

default_matcher <- function() {
  key <- getOption("vorn.psl_file") %||% ""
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
    stop(sprintf("`matcher` must be a vorn_matcher from psl_matcher(), not %s.",
                 describe(matcher)), call. = FALSE)
  }
  matcher_handle(matcher)
}

