# A session's first registrable_domain() and host_parts() on 1M distinct
# names, each in a fresh R process, with R's default starting heap and with
# one presized by R_VSIZE/R_NSIZE: how much of a big first call is garbage
# collection that a larger heap saves.
#   Rscript bench/heap.R [N] [ROUNDS]
args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args) >= 1) as.numeric(args[1]) else 1e6
rounds <- if (length(args) >= 2) as.integer(args[2]) else 3L

source("bench/generate_names.R")
dir <- tempfile("heap")
dir.create(dir)
names_file <- file.path(dir, "names.txt")
writeLines(generate_names(n, system.file("extdata", "public_suffix_list.dat",
                                         package = "vorn")),
           names_file, useBytes = TRUE)
child <- file.path(dir, "child.R")
writeLines(c(
  'x <- readLines(commandArgs(TRUE)[1], encoding = "UTF-8")',
  'library(vorn)',
  'f <- get(commandArgs(TRUE)[2])',
  'g <- gc.time()[[3]]',
  't <- system.time(f(x))[[3]]',
  'cat(t, gc.time()[[3]] - g, "\\n")'
), child)

heaps <- list(default = character(), presized = c("R_VSIZE=600M", "R_NSIZE=30M"))
rows <- list()
for (fun in c("registrable_domain", "host_parts")) {
  for (heap in names(heaps)) {
    runs <- vapply(seq_len(rounds), function(i) {
      out <- system2(file.path(R.home("bin"), "Rscript"),
                     c(child, names_file, fun), env = heaps[[heap]], stdout = TRUE)
      as.numeric(strsplit(trimws(out), " ")[[1]])
    }, numeric(2))
    rows[[length(rows) + 1L]] <- data.frame(
      call = fun, heap = heap, seconds = median(runs[1, ]), gc_seconds = median(runs[2, ]))
  }
}
res <- do.call(rbind, rows)
res$x_default <- res$seconds / rep(res$seconds[res$heap == "default"], each = 2L)
cat(sprintf("%s names, medians of %d fresh processes\n", format(n, big.mark = ",", scientific = FALSE), rounds))
print(res, digits = 3, row.names = FALSE)
unlink(dir, recursive = TRUE)
