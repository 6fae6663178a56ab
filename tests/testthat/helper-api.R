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

# tools/locales.sh runs the locale-bound files again in each locale: tests
# that start children in every locale themselves need not run there again.
skip_in_locale_run <- function() {
  skip_if(nzchar(Sys.getenv("VORN_LOCALE_RUN")), "this run is one of the locale runs")
}

# The locales the answers must not depend on, those of them this machine
# has (tools/locales.sh makes the Turkish one), skipping when one is missing.
test_locales <- function() {
  locales <- c("C", "C.UTF-8", "tr_TR.UTF-8")
  available <- system2("locale", "-a", stdout = TRUE, stderr = FALSE)
  norm <- function(l) tolower(gsub("[-_.]", "", l))
  missing <- locales[!norm(locales) %in% norm(available)]
  if (length(missing)) {
    skip(paste("locale", missing[1], "is not installed: run tools/locales.sh"))
  }
  locales
}
