# The rule set of the worked examples, in the form the builder receives.
example_rules <- data.frame(
  rule = c("test", "co.test", "*.wild.test", "!keep.wild.test", "host.test",
           "a.wild.test", "*.users.host.test", "deep.keep.wild.test", "!solo"),
  key = c("test", "co.test", "wild.test", "keep.wild.test", "host.test",
          "a.wild.test", "users.host.test", "deep.keep.wild.test", "solo"),
  kind = c("normal", "normal", "wildcard", "exception", "normal",
           "normal", "wildcard", "normal", "exception"),
  section = c(0L, 0L, 0L, 0L, 1L, 1L, 1L, 1L, 0L),
  stringsAsFactors = FALSE
)

example_matcher <- function() {
  native_build(example_rules$key, example_rules$kind, example_rules$section)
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
