# See against.sh. Arguments: the library holding "vornold", pairs, its commit.
args <- commandArgs(trailingOnly = TRUE)
pairs <- as.integer(args[[2]])
suppressPackageStartupMessages({
  library(vorn)
  library(vornold, lib.loc = args[[1]])
})
source("bench/generate_names.R")
# Both answer from one list, the installed vorn's.
list_file <- system.file("extdata", "public_suffix_list.dat", package = "vorn")
x <- generate_names(1e6, list_file, seed = 42)
set.seed(42)
batches <- list(
  "names (22% Unicode)" = x,
  "the names as URLs" = paste0(
    sample(c("https://", "http://"), length(x), replace = TRUE), x,
    sample(c("/", "/index.html", "/a/b?q=1&r=2", "", "/s?q=x#top", ":8080/x"),
           length(x), replace = TRUE)),
  "clean lower-case ASCII names" = x[grepl("^[a-z0-9.-]+$", x)][1:5e5]
)
new <- local({
  m <- vorn::psl_matcher(vorn::psl_rules(list_file))
  function(x) vorn::registrable_domain(x, matcher = m)
})
old <- local({
  m <- vornold::psl_matcher(vornold::psl_rules(list_file))
  function(x) vornold::registrable_domain(x, matcher = m)
})
cpu <- function(f, x) {
  invisible(gc())
  t <- system.time(f(x), gcFirst = FALSE)
  t[["user.self"]] + t[["sys.self"]]
}
invisible(old(x[1:1000]))
invisible(new(x[1:1000]))
cat(sprintf("registrable_domain(), processor seconds: vorn %s against %s, %d pairs\n\n",
            packageVersion("vorn"), args[[3]], pairs))
cat("| batch | earlier | now | now / earlier (median of pairs) | middle half |\n")
cat("|---|---|---|---|---|\n")
for (b in names(batches)) {
  # Which one goes first alternates.
  t <- vapply(seq_len(pairs), function(i) {
    if (i %% 2) {
      c(old = cpu(old, batches[[b]]), new = cpu(new, batches[[b]]))
    } else {
      rev(c(new = cpu(new, batches[[b]]), old = cpu(old, batches[[b]])))
    }
  }, c(old = 0, new = 0))
  ratio <- t["new", ] / t["old", ]
  q <- quantile(ratio, c(0.25, 0.75), names = FALSE)
  cat(sprintf("| %s | %.3f | %.3f | %.2f | %.2f-%.2f |\n", b, median(t["old", ]),
              median(t["new", ]), median(ratio), q[1], q[2]))
}
