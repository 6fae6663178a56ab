# Parses the bundled list into R/sysdata.rda, so that the first call of a
# session parses no text. Run after replacing inst/extdata's list:
#   R CMD INSTALL . && Rscript tools/prepare-list.R && R CMD INSTALL .
library(vorn)
file <- "inst/extdata/public_suffix_list.dat"
meta <- read.dcf("inst/extdata/public_suffix_list.date")
bundled_psl <- vorn:::parse_rules(vorn:::read_list_lines(file), source = "bundled",
                                  date = meta[1, "date"])
attr(bundled_psl, "source") <- NULL
save(bundled_psl, file = "R/sysdata.rda", compress = "xz", version = 2)
cat(nrow(bundled_psl), "rules saved\n")
