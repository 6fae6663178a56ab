# Which ways of spreading registrable_domain() over cores pay, against one
# call, on a batch of distinct names and on a log-like one (the same names
# over and over). 4 workers each way:
#   one call            registrable_domain(x) in this process;
#   PSOCK parLapply     x cut in 4 and shipped to a PSOCK cluster, answers
#                       shipped back (future's multisession works so too);
#   mclapply (fork)     the same with forked workers, which share x;
#   PSOCK, own share    each worker reads its own share of a file of the
#                       names and answers it; only the answers come back;
#   CLI, xargs -P4      `split -n l/4` shares of the file, four `vorn`
#                       processes, each writing its own file.
# The file ways are also timed in one process (readLines() and one call;
# one `vorn` on the whole file), so that each compares with its own kind.
# Clusters are started before timing. One round: the spread between ways is
# far larger than between rounds.
#   Rscript bench/parallel.R [names]    (default 4e6; the README's figures: 1e7)
suppressMessages(library(vorn))
source("bench/generate_names.R")
args <- commandArgs(TRUE)
n <- if (length(args)) as.numeric(args[1]) else 4e6
workers <- 4L
list_file <- system.file("extdata", "public_suffix_list.dat", package = "vorn")
dir <- file.path(tempdir(), "parallel")
dir.create(dir)

distinct <- unique(generate_names(n, list_file, seed = 36))
# A log: 2% distinct hosts, most requested few most often.
set.seed(36)
pool <- distinct[seq_len(length(distinct) %/% 50)]
log_like <- pool[pmin(length(pool), ceiling(rexp(length(distinct), 8 / length(pool))))]

cli <- c(file.path(R.home("bin"), "Rscript"), vorn_cli_path())
cl <- parallel::makePSOCKcluster(workers)
invisible(parallel::clusterEvalQ(cl, {
  suppressMessages(library(vorn))
  invisible(registrable_domain("warm.example.com"))
}))
invisible(registrable_domain("warm.example.com"))

# At top level: a function made inside ways() would ship that frame, the
# names among it, to every worker.
read_share <- function(file) registrable_domain(readLines(file, encoding = "UTF-8"))

elapsed <- function(f) {
  gc()
  unname(system.time(f())[["elapsed"]])
}
chunks_of <- function(x) split(x, cut(seq_along(x), workers, labels = FALSE))

ways <- function(x, label) {
  file <- file.path(dir, paste0(label, ".txt"))
  writeLines(x, file, useBytes = TRUE)
  # Shares of the file on line boundaries, as split(1) cuts them.
  system2("split", c("-n", paste0("l/", workers), "-d", shQuote(file),
                     shQuote(file.path(dir, paste0(label, ".share.")))))
  shares <- list.files(dir, paste0("^", label, "\\.share\\.[0-9]+$"), full.names = TRUE)
  want <- registrable_domain(x)
  check <- function(got) stopifnot(identical(unlist(got, use.names = FALSE), want))
  t <- c(
    one_call = elapsed(function() check(registrable_domain(x))),
    psock = elapsed(function() {
      check(parallel::parLapply(cl, chunks_of(x), registrable_domain))
    }),
    fork = elapsed(function() {
      check(parallel::mclapply(chunks_of(x), registrable_domain, mc.cores = workers))
    }),
    file_one_call = elapsed(function() {
      check(registrable_domain(readLines(file, encoding = "UTF-8")))
    }),
    psock_own_share = elapsed(function() {
      check(parallel::parLapply(cl, shares, read_share))
    }),
    cli_one = elapsed(function() {
      system2(cli[1], c(shQuote(cli[2]), "--no-header", "-c", "registrable_domain",
                        shQuote(file)), stdout = file.path(dir, "cli.out"))
    }),
    cli_xargs = elapsed(function() {
      cmd <- sprintf("ls %s | xargs -P%d -I{} sh -c '%s %s --no-header -c registrable_domain {} > {}.out'",
                     paste(shQuote(shares), collapse = " "), workers, shQuote(cli[1]),
                     shQuote(cli[2]))
      system(cmd)
    })
  )
  # The CLI writes an empty field for no answer.
  cli_out <- readLines(file.path(dir, "cli.out"), encoding = "UTF-8")
  xargs_out <- unlist(lapply(paste0(shares, ".out"), readLines, encoding = "UTF-8"))
  want_cli <- ifelse(is.na(want), "", want)
  stopifnot(identical(cli_out, want_cli), identical(xargs_out, want_cli))
  unlink(c(file, shares, paste0(shares, ".out")))
  t
}

res <- rbind(distinct = ways(distinct, "distinct"), log_like = ways(log_like, "log"))
parallel::stopCluster(cl)

cat(sprintf("%.0f names (%.0f distinct in the log-like batch), %d workers, %d cores\n",
            length(distinct), length(unique(log_like)), workers, parallel::detectCores()))
labels <- c(one_call = "one call (in memory)", psock = "PSOCK parLapply",
            fork = "parallel::mclapply (fork)", file_one_call = "one call, from the file",
            psock_own_share = "PSOCK, workers read own share", cli_one = "CLI, one process",
            cli_xargs = "CLI, split + xargs -P4")
base <- c(one_call = "one_call", psock = "one_call", fork = "one_call",
          file_one_call = "file_one_call", psock_own_share = "file_one_call",
          cli_one = "cli_one", cli_xargs = "cli_one")
for (kind in rownames(res)) {
  cat(sprintf("\n%s\n", kind))
  for (w in colnames(res)) {
    cat(sprintf("  %-32s %7.2f s   %5.2fx one call   (%5.2fx %s)\n", labels[[w]], res[kind, w],
                res[kind, w] / res[kind, "one_call"], res[kind, w] / res[kind, base[[w]]],
                labels[[base[[w]]]]))
  }
}
