# A session's first call on a big batch, each in a fresh R process with R's
# default starting heap: registrable_domain() on 1M distinct plain names
# (those of scale.R) against libpsl's lookup loop on the same names, and
# host_parts() per name at 1M and 8M; with the collections each call set
# off. Builds given as library paths take turns, round after round, so that
# the machine's drift meets each alike.
#   Rscript bench/first.R [ROUNDS] [LIBRARY ...]   (default: 3, .libPaths()[1])
args <- commandArgs(trailingOnly = TRUE)
rounds <- if (length(args)) as.integer(args[1]) else 3L
libs <- if (length(args) > 1) args[-1] else .libPaths()[1]
build <- file.path("bench", "build")
dir.create(build, showWarnings = FALSE, recursive = TRUE)
list_file <- "inst/extdata/public_suffix_list.dat"
names_file <- file.path(build, "first_names_8m.txt")
names_1m <- file.path(build, "first_names_1m.txt")
source("bench/generate_names.R")
plain_names_files(8e6, list_file, names_file, names_1m)

# The child: the first `n` names, vorn loaded and its bundled matcher made
# (a call on two names), then one call timed, its collections counted from
# gcinfo()'s lines. Prints elapsed and collection seconds and the count.
child <- file.path(build, "first_child.R")
writeLines(c(
  "a <- commandArgs(TRUE)",
  "x <- readLines(a[1], n = as.numeric(a[2]))",
  "suppressPackageStartupMessages(library(vorn, lib.loc = a[4]))",
  "h <- vorn:::get_matcher_arg(NULL)",
  "# The least a registrable_domain() can take: the screen, the match, one substr().",
  "least <- function(x) {",
  "  ns <- asNamespace('vorn')",
  "  # (Builds before the grammar block named the screen clean_host.)",
  "  screen <- get0('clean_host_re', ns, inherits = FALSE)",
  "  if (is.null(screen)) screen <- get('clean_host', ns)",
  "  clean <- grepl(screen, x, perl = TRUE, useBytes = TRUE)",
  "  substr(x, vorn:::native_match(h, x, 2L)$rd_start, .Machine$integer.max)",
  "}",
  "f <- get(a[3])",
  "invisible(f(c('a.com', 'b.co.uk')))",
  "log <- tempfile()",
  "g <- gc.time()[[3]]",
  "sink(file(log, 'w'), type = 'message')",
  "invisible(gcinfo(TRUE))",
  "t <- system.time(y <- f(x), gcFirst = FALSE)[['elapsed']]",
  "invisible(gcinfo(FALSE))",
  "sink(type = 'message')",
  "cat(t, gc.time()[[3]] - g, sum(grepl('^Garbage collection', readLines(log))), '\\n')"
), child)
rscript <- file.path(R.home("bin"), "Rscript")
run <- function(lib, fun, n, env = character()) {
  out <- system2(rscript, c(child, names_file, format(n, scientific = FALSE), fun, lib),
                 stdout = TRUE, env = env)
  as.numeric(strsplit(trimws(out), " +")[[1]])
}

if (system2("sh", "bench/build.sh", stdout = FALSE, stderr = FALSE) != 0) {
  stop("building the libpsl harness failed")
}
libpsl <- function() {
  out <- system2(file.path(build, "libpsl_bench"), c(list_file, names_1m, 1), stdout = TRUE)
  kv <- strsplit(out, " ")
  as.numeric(Filter(function(p) p[1] == "registrable_seconds", kv)[[1]][2])
}

# (The presized heap: README's advice, and what the collections cost.)
presized <- c("R_VSIZE=600M", "R_NSIZE=30M")
calls <- list(rd_1m = list("registrable_domain", 1e6), hp_1m = list("host_parts", 1e6),
              hp_8m = list("host_parts", 8e6), least_1m = list("least", 1e6),
              rd_1m_presized = list("registrable_domain", 1e6, presized),
              least_1m_presized = list("least", 1e6, presized))
res <- list()
for (r in seq_len(rounds)) {
  for (lib in libs) {
    psl <- libpsl()
    for (k in names(calls)) {
      v <- do.call(run, c(list(lib), calls[[k]]))
      res[[length(res) + 1L]] <- data.frame(round = r, lib = lib, call = k, seconds = v[1],
                                            gc_seconds = v[2], collections = v[3],
                                            libpsl = psl)
    }
  }
}
res <- do.call(rbind, res)

med <- function(v, fmt = "%.2f") {
  sprintf(paste0(fmt, " (", fmt, "-", fmt, ")"), median(v), min(v), max(v))
}
pick <- function(lib, call) res[res$lib == lib & res$call == call, ]
labels <- c(rd_1m = "first registrable_domain(), 1M", least_1m = "the least it can take, 1M",
            rd_1m_presized = "first registrable_domain(), 1M, presized heap",
            least_1m_presized = "the least, 1M, presized heap",
            hp_1m = "first host_parts(), 1M", hp_8m = "first host_parts(), 8M")
rows <- list()
for (k in names(labels)) {
  cells <- vapply(libs, function(lib) {
    s <- pick(lib, k)
    ratio <- if (startsWith(k, "hp")) "" else sprintf("; %s x libpsl", med(s$seconds / s$libpsl))
    sprintf("%s s%s; collections %s s, %g", med(s$seconds), ratio, med(s$gc_seconds),
            median(s$collections))
  }, "")
  rows[[k]] <- c(labels[[k]], cells)
}
rows$per_name <- c("host_parts() per name, 8M / 1M", vapply(libs, function(lib) {
  med(pick(lib, "hp_8m")$seconds / 8 / pick(lib, "hp_1m")$seconds)
}, ""))
table <- c(
  sprintf(paste("Fresh R processes, elapsed seconds, median (range) of %d rounds, builds in",
                "turn; libpsl's lookup loop on the same 1M names, run before each build's",
                "calls in each round: %s s. %s, %d cores."),
          rounds, med(res$libpsl, "%.3f"), format(Sys.Date()), parallel::detectCores()),
  "",
  paste0("| figure | ", paste(basename(libs), collapse = " | "), " |"),
  paste0("|---|", strrep("---|", length(libs))),
  vapply(rows, function(r) paste0("| ", paste(r, collapse = " | "), " |"), "")
)
writeLines(table)
writeLines(table, file.path("bench", "first.md"))
