# Parses the bundled list into R/sysdata.rda, so that the first call of a
# session parses no text. Run after replacing inst/extdata's list:
#   R CMD INSTALL . && Rscript tools/prepare-list.R && R CMD INSTALL .
library(vorn)
file <- "inst/extdata/public_suffix_list.dat"
meta <- read.dcf("inst/extdata/public_suffix_list.date")
date <- unname(meta[1, "date"])
rules <- vorn:::parse_rules(vorn:::split_lines(vorn:::read_list_text(file, file)), source = "bundled",
                            date = date)
# Stored lean, since loading it is most of a session's first answer: the
# rule text follows from key and kind, and kinds and sections are factors.
stopifnot(identical(rules$rule, vorn:::rule_text(rules$key, rules$kind)))
bundled_psl <- list(
  key = rules$key,
  kind = factor(rules$kind, c("normal", "wildcard", "exception")),
  section = factor(rules$section, c("icann", "private")),
  date = date
)
save(bundled_psl, file = "R/sysdata.rda", compress = "xz", version = 2)
cat(length(bundled_psl$key), "rules saved\n")
