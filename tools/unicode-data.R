# Stores the UTS #46 tables written by tools/unicode-data.js in
# R/sysdata.rda (object `uts46`), beside what is there already.
#   Rscript tools/unicode-data.R DIR TR46_VERSION UNICODE_VERSION
args <- commandArgs(trailingOnly = TRUE)
dir <- args[1]
env <- new.env()
load("R/sysdata.rda", envir = env)

map <- read.delim(file.path(dir, "mapping.tsv"), header = FALSE, colClasses = "character",
                  col.names = c("start", "status", "to"), na.strings = character())
cls <- read.delim(file.path(dir, "classes.tsv"), colClasses = "character", header = FALSE)
class_names <- unlist(cls[1, ], use.names = FALSE)
class_names <- class_names[nzchar(class_names)]
# R/idna.R packs the status (3 bits), these classes (a bit each) and its
# NFC bit into one integer, with the NFC bit fixed above 16 classes.
if (length(class_names) != 16L) {
  stop(sprintf("%d character classes, but nfc_bit in R/idna.R sits above 16: %s",
               length(class_names), "move it (and check uts46_info()) first"), call. = FALSE)
}
stopifnot(grepl("^[0-9]+\\.[0-9]+\\.[0-9]+$", args[3]))
cls <- cls[-1, 1:2]

# Each range's mapping as code points, all in one vector: `to_first` and
# `to_size` give each range's slice (size 0: maps to nothing).
cps <- strsplit(map$to, " ", fixed = TRUE)
env$uts46 <- list(
  unicode = args[3],
  source = paste("npm tr46", args[2]),
  start = as.integer(map$start),
  status = factor(map$status, c("valid", "mapped", "deviation", "ignored", "disallowed")),
  to_first = as.integer(cumsum(lengths(cps)) - lengths(cps) + 1L),
  to_size = lengths(cps),
  to = strtoi(unlist(cps), 16L),
  class_start = as.integer(cls[[1]]),
  class_bits = as.integer(cls[[2]]),
  class_names = class_names
)
stopifnot(!anyNA(env$uts46$to), !is.unsorted(env$uts46$start, strictly = TRUE))
save(list = ls(env), envir = env, file = "R/sysdata.rda", compress = "xz", version = 2)
cat(length(map$start), "mapping ranges and", nrow(cls), "class ranges saved\n")
