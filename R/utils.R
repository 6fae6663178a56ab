# Errors carry classes, so that code calling vorn can catch one kind of
# failure: "vorn_error" for all of them, plus "vorn_error_input" (bad
# arguments), "vorn_error_list" (a list that can't be read or used) or
# "vorn_error_download" (psl_download() failed; nothing was replaced).
abort <- function(message, class = "vorn_error_input") {
  stop(structure(class = c(class, "vorn_error", "error", "condition"),
                 list(message = message, call = NULL)))
}
