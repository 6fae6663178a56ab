# The command-line tool against libpsl's psl, start-up included, and what
# the tool's own line I/O costs without answering anything:
#   Rscript bench/cli.R [ROUNDS]      (make bench-cli)
# Figures are elapsed seconds, as a shell user sees them: medians of ROUNDS
# (default 5) runs, the commands taking turns so that each meets the same
# machine. The names are the 1M distinct ones of bench/scale.R.
args <- commandArgs(trailingOnly = TRUE)
rounds <- if (length(args)) as.integer(args[1]) else 5L
build <- file.path("bench", "build")
dir.create(build, showWarnings = FALSE, recursive = TRUE)
names_1m <- file.path(build, "cli_names_1m.txt")
list_file <- "inst/extdata/public_suffix_list.dat"
rscript <- file.path(R.home("bin"), "Rscript")
vorn <- vorn::vorn_cli_path()
stopifnot(nzchar(vorn), nzchar(Sys.which("psl")))

if (!file.exists(names_1m)) {
  source("bench/generate_names.R")
  writeLines(plain_names(1e6, list_file), names_1m)
}

# Elapsed seconds of `cmd args < input > /dev/null`.
elapsed <- function(cmd, args, input = names_1m) {
  system.time(system2(cmd, args, stdin = input, stdout = FALSE))[["elapsed"]]
}

r_io <- tempfile(fileext = ".R")
writeLines(c("con <- file('stdin', 'rb')",
             "writeLines(readLines(con), stdout(), useBytes = TRUE)"), r_io)
commands <- list(
  "vorn -c input,registrable_domain" = list(rscript, c(vorn, "-c", "input,registrable_domain")),
  "vorn -c registrable_domain" = list(rscript, c(vorn, "-c", "registrable_domain")),
  "psl --print-reg-domain" = list("psl", "--print-reg-domain"),
  # The tool reading and writing its lines, answering nothing.
  "vorn -c input (the tool's line I/O)" = list(rscript, c(vorn, "-c", "input")),
  "R readLines() + writeLines()" = list(rscript, r_io),
  "R start-up, vorn loaded, list compiled" = list(rscript, c("-e", shQuote(
    "invisible(vorn::registrable_domain('a.com'))"))),
  "R start-up alone" = list(rscript, c("-e", "0"))
)
times <- replicate(rounds, vapply(commands, function(c) elapsed(c[[1]], c[[2]]), 0))
med <- apply(times, 1, median)
psl <- med[["psl --print-reg-domain"]]

cat(sprintf("1M names, elapsed, median of %d rounds\n\n", rounds))
cat(sprintf("%-42s %7s %9s\n", "command", "seconds", "/ psl"))
for (name in names(med)) cat(sprintf("%-42s %7.2f %9.2f\n", name, med[[name]], med[[name]] / psl))
cat(sprintf("\nanswering (vorn -c input,registrable_domain minus vorn -c input): %.2f s\n",
            med[["vorn -c input,registrable_domain"]] - med[["vorn -c input (the tool's line I/O)"]]))

# One long line: the cost grows in proportion to its length.
cat("\none line of n MB, -c registrable_domain (elapsed)\n")
for (mb in c(25, 50, 100)) {
  long <- tempfile()
  con <- file(long, "wb")
  block <- strrep("x", 1e6)
  for (i in seq_len(mb)) writeChar(block, con, eos = NULL)
  writeChar(".com\n", con, eos = NULL)
  close(con)
  t <- median(replicate(3, elapsed(rscript, c(vorn, "-c", "registrable_domain"), long)))
  cat(sprintf("%4d MB %7.2f s  %6.3f s per MB\n", mb, t, t / mb))
  unlink(long)
}
