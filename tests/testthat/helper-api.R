bundled_file <- function() system.file("extdata", "public_suffix_list.dat", package = "vorn")

# One matcher from the bundled snapshot, shared by the conformance tests.
bundled_matcher <- local({
  cached <- NULL
  function() {
    if (is.null(cached)) cached <<- psl_matcher(psl_rules(bundled_file()))
    cached
  }
})

# Reads a table of strings: NA written as NA, "" as <empty>, a tab as <tab>,
# a space as <sp>.
cases_table <- function(text) {
  t <- utils::read.table(text = text, header = TRUE, na.strings = "NA",
                         stringsAsFactors = FALSE, colClasses = "character",
                         comment.char = "", quote = "")
  t[] <- lapply(t, function(col) {
    col <- gsub("<tab>", "\t", ifelse(col == "<empty>", "", col), fixed = TRUE)
    gsub("<sp>", " ", col, fixed = TRUE)
  })
  t
}
