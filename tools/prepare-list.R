# Parses the bundled list into R/sysdata.rda (object `bundled_psl`, beside
# what is there already), so that the first call of a session parses no
# text. Run after replacing inst/extdata's list:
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
# psl_rules(section = ) leaves it as it is: no rule outside the markers.
stopifnot(identical(vorn:::parse_rules(vorn:::split_lines(vorn:::read_list_text(file, file)),
                                       source = "bundled", date = date,
                                       outside = "private")$section, rules$section))
idn <- rules$key[vorn:::has_non_ascii(rules$key)]
bundled_psl <- list(
  key = rules$key,
  kind = factor(rules$kind, c("normal", "wildcard", "exception")),
  section = factor(rules$section, c("icann", "private")),
  date = date,
  # The ASCII forms of its Unicode keys, which every matcher also holds:
  # known, they cost no encoding.
  ascii = structure(vorn:::ascii_labels(idn), names = idn)
)
env <- new.env()
if (file.exists("R/sysdata.rda")) load("R/sysdata.rda", envir = env)
assign("bundled_psl", bundled_psl, envir = env)
save(list = ls(env), envir = env, file = "R/sysdata.rda", compress = "xz", version = 2)
cat(length(bundled_psl$key), "rules saved,", length(idn), "of them Unicode\n")
