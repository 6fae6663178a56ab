# The mini list (fixtures/mini.dat, shared with fuzz/unit_main.cpp) in the
# form the builder receives: a wildcard rule's key is the name below its
# "*.", an exception's key the name without its "!", sections as 0/1 codes.
# Read with a few lines of its own, so the native tests stand apart from
# the package's list parser.
read_mini_rules <- function() {
  lines <- readLines(test_path("fixtures", "mini.dat"))
  private <- cumsum(grepl("===BEGIN PRIVATE DOMAINS===", lines, fixed = TRUE)) -
    cumsum(grepl("===END PRIVATE DOMAINS===", lines, fixed = TRUE))
  is_rule <- nzchar(lines) & !startsWith(lines, "//")
  rule <- lines[is_rule]
  data.frame(
    rule = rule,
    key = sub("^([*][.]|!)", "", rule),
    kind = ifelse(startsWith(rule, "*."), "wildcard",
                  ifelse(startsWith(rule, "!"), "exception", "normal")),
    section = as.integer(private[is_rule]),
    stringsAsFactors = FALSE
  )
}
mini_rules <- read_mini_rules()

mini_matcher <- function() {
  native_build(mini_rules$key, mini_rules$kind, mini_rules$section)
}

six_columns <- c("ps_depth", "kind", "section", "ps_start", "rd_start", "ps1_start")

# The text of each name from a 1-based byte position on (NA where the
# position is NA); a position one past the end gives "".
from_byte <- function(x, start) {
  out <- rep(NA_character_, length(x))
  for (i in which(!is.na(start))) {
    bytes <- charToRaw(x[[i]])
    out[[i]] <- rawToChar(bytes[seq.int(start[[i]], length.out = length(bytes) - start[[i]] + 1)])
    Encoding(out[[i]]) <- "UTF-8"
  }
  out
}

# Holds a matcher to a table of worked rows: `name`, the `suffix` and
# `domain` spelled out, and the six values. The spelled-out texts must be
# where ps_start and rd_start point, and the routine must return the six
# values under `filter`.
expect_worked <- function(m, rows, filter) {
  want <- rows[six_columns]
  want[] <- lapply(want, as.integer)
  rownames(want) <- NULL
  expect_identical(from_byte(rows$name, want$ps_start), rows$suffix)
  expect_identical(from_byte(rows$name, want$rd_start), rows$domain)
  expect_identical(as.data.frame(native_match(m, rows$name, filter)), want,
                   label = paste0("rows under filter ", deparse(filter)))
}

# Matches and binds the six columns into a matrix, one row per name.
match_matrix <- function(handle, names, filter) {
  res <- native_match(handle, names, filter)
  do.call(cbind, res)
}

# The condition an expression raises, for checking message and call.
error_of <- function(expr) {
  tryCatch({ expr; NULL }, error = function(e) e)
}

# Resident memory of this process in MB, or NA where /proc is missing.
rss_mb <- function() {
  statm <- "/proc/self/statm"
  if (!file.exists(statm)) return(NA_real_)
  pages <- scan(statm, quiet = TRUE)[2]
  pages * 4096 / 2^20
}
