# Compares domain_to_ascii() with the URL Standard's reference
# implementation on every code point, as "a?b.com" and "?.com" (the hosts
# from tools/sweep.js), and prints each difference that vorn's documented
# choices do not explain, as runs of code points.
#   Rscript tools/sweep.R /tmp/sweep.tsv
library(vorn)
file <- commandArgs(trailingOnly = TRUE)[1]
ref <- utils::read.delim(file, header = FALSE, quote = "", na.strings = "NA",
                         colClasses = c("integer", "character", "character"),
                         col.names = c("cp", "inner", "alone"), encoding = "UTF-8")
# No R string can hold a NUL.
ref <- ref[ref$cp != 0L, ]
ch <- intToUtf8(ref$cp, multiple = TRUE)
Encoding(ch) <- "UTF-8"
for (form in c("inner", "alone")) {
  x <- if (form == "inner") paste0("a", ch, "b.com") else paste0(ch, ".com")
  got <- domain_to_ascii(x)
  want <- ref[[form]]
  # vorn drops one trailing dot, and refuses empty labels.
  dot <- grepl("\\.$", want)
  want <- sub("\\.$", "", want)
  empty <- grepl("^\\.|\\.\\.|^$", want)
  want[empty] <- NA
  cat(sprintf("%s: vorn's choices: %d hosts end in a dot, %d have an empty label\n",
              form, sum(dot), sum(empty)))
  differ <- which(!(got == want & !is.na(got) & !is.na(want)) &
                    !(is.na(got) & is.na(want)))
  cat(sprintf("%s: %d of %d code points differ\n", form, length(differ), length(x)))
  if (!length(differ)) next
  # Runs of consecutive code points with the same kind of difference.
  kind <- ifelse(is.na(got[differ]), "vorn NA", ifelse(is.na(want[differ]), "reference NA",
                                                         "other host"))
  run <- cumsum(c(TRUE, diff(ref$cp[differ]) != 1L | kind[-1] != kind[-length(kind)]))
  for (r in unique(run)) {
    i <- differ[run == r]
    cat(sprintf("  U+%04X..U+%04X (%d) %s: e.g. %s -> %s, reference %s\n",
                ref$cp[i[1]], ref$cp[i[length(i)]], length(i), kind[run == r][1],
                stringi::stri_escape_unicode(x[i[1]]), got[i[1]], want[i[1]]))
  }
}
