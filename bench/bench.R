# The benchmark behind README's table: vorn against libpsl and the floor.
#   Rscript bench/bench.R [N] [REPEATS]        (make bench)
# Writes bench/results.md and bench/results.png.
args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args) >= 1) as.numeric(args[[1]]) else 1e6
repeats <- max(3L, if (length(args) >= 2) as.integer(args[[2]]) else 5L)

suppressPackageStartupMessages(library(vorn))
source("bench/floor.R")
list_file <- system.file("extdata", "public_suffix_list.dat", package = "vorn")
build <- "bench/build"
dir.create(build, showWarnings = FALSE)

# The names are made in a separate process: the generator's garbage would
# otherwise slow down every garbage collection in the timed calls.
cat(sprintf("generating %s names ...\n", format(n, big.mark = ",")))
names_file <- file.path(build, "bench_names.txt")
rscript <- file.path(R.home("bin"), "Rscript")
generate <- sprintf(
  "source('bench/generate_names.R'); write_names(generate_names(%.0f, '%s', seed = 42), '%s')",
  n, list_file, names_file)
if (system2(rscript, c("-e", shQuote(generate))) != 0) stop("generating the names failed")
x <- readLines(names_file, encoding = "UTF-8")

# A log-like batch: as many rows, drawn from the first 50,000 names with
# weights 1 / rank (a few hosts are most of the traffic, as in real logs).
set.seed(42)
logs <- x[sample.int(5e4, length(x), replace = TRUE, prob = 1 / seq_len(5e4))]
logs_file <- file.path(build, "bench_logs.txt")
writeLines(logs, logs_file, useBytes = TRUE)
logs_factor <- factor(logs)
# The names as URLs, as crawls and proxy logs hold them.
urls <- paste0(sample(c("https://", "http://"), length(x), replace = TRUE), x,
               sample(c("/", "/index.html", "/a/b?q=1&r=2", "", "/s?q=x#top", ":8080/x"),
                      length(x), replace = TRUE))

# libpsl: load and the two lookup loops, each a median inside the harness.
# The loops run again in every round below, in turn with vorn's calls, so
# that a machine whose speed drifts skews both sides of a ratio alike.
if (system2("bench/build.sh", stdout = FALSE) != 0) stop("building the libpsl harness failed")
run_libpsl <- function(times, file = names_file) {
  out <- system2(file.path(build, "libpsl_bench"), c(list_file, file, times),
                 stdout = TRUE)
  setNames(suppressWarnings(as.numeric(sub("^\\S+ (\\S+).*$", "\\1", out))),
           sub(" .*$", "", out))
}
libpsl <- run_libpsl(repeats)

floor_read <- load_floor()
m <- psl_matcher()
handle <- vorn:::matcher_handle(m)
scale <- 1e6 / length(x)
# A matcher of one rule that no name reaches: every walk ends at the
# top-level label, so this times all of a match but the walk down the trie.
handle_one <- vorn:::matcher_handle(psl_matcher(psl_rules(text = "no-name-ends-here")))

# The least any answer from R costs: one pattern pass to find the names
# that need normalising (a pattern is R's cheapest test of characters), the
# native match, and a new string for every answer that is not the whole
# name. Cut from the raw names here: the cost is the same.
cut_at <- vorn:::native_match(handle, x, 2L)$rd_start
cut_rows <- which(cut_at > 1L)
r_least <- function() {
  grep(vorn:::clean_host_re, x, perl = TRUE, useBytes = TRUE, invert = TRUE)
  vorn:::native_match(handle, x, 2L)
  substr(x[cut_rows], cut_at[cut_rows], .Machine$integer.max)
}

# Every timed call runs `repeats` times, in turn with the others.
timed <- list(
  floor = function() floor_read(x),
  native = function() vorn:::native_match(handle, x, 2L),
  native_one = function() vorn:::native_match(handle_one, x, 2L),
  r_least = r_least,
  public_suffix = function() public_suffix(x, matcher = m),
  registrable_domain = function() registrable_domain(x, matcher = m),
  host_parts = function() host_parts(x, matcher = m),
  logs = function() registrable_domain(logs, matcher = m),
  logs_factor = function() registrable_domain(logs_factor, matcher = m),
  urls = function() registrable_domain(urls, matcher = m)
)
times <- matrix(NA_real_, repeats, length(timed), dimnames = list(NULL, names(timed)))
gc_times <- times
libpsl_rounds <- logs_rounds <- vector("list", repeats)
for (r in seq_len(repeats)) {
  libpsl_rounds[[r]] <- run_libpsl(1)
  logs_rounds[[r]] <- run_libpsl(1, logs_file)
  for (f in names(timed)) {
    invisible(gc())
    gc_before <- gc.time()
    st <- system.time(timed[[f]](), gcFirst = FALSE)
    gc_spent <- gc.time() - gc_before
    times[r, f] <- st[["elapsed"]]
    gc_times[r, f] <- gc_spent[[3]]
  }
}
sec <- apply(times, 2, median) * scale
loops <- c("registrable_seconds", "both_seconds")
libpsl[loops] <- apply(do.call(rbind, libpsl_rounds)[, loops, drop = FALSE], 2, median)
libpsl_logs <- median(vapply(logs_rounds, `[[`, 0, "registrable_seconds"))
gc_sec <- apply(gc_times, 2, median) * scale

# Chunking costs less than the machine drifts between calls, and whether a
# call sets off one garbage collection more moves it by a tenth: medians of
# separate runs cannot show it. So chunked and unchunked calls run in pairs,
# which one first alternating, and the median of the pairs' differences is
# taken, in processor time (time the virtual machine's host takes away shows
# in elapsed time only).
unchunked <- function() {
  old <- options(vorn.chunk_size = Inf)
  on.exit(options(old))
  registrable_domain(x, matcher = m)
}
cpu_time <- function(f) {
  invisible(gc())
  st <- system.time(f(), gcFirst = FALSE)
  st[["user.self"]] + st[["sys.self"]]
}
# Processor times of `chunked` and `unchunked` in `rounds` pairs, which one
# first alternating: a matrix with a column for each.
paired_times <- function(rounds, chunked, unchunked) {
  t(vapply(seq_len(rounds), function(r) {
    if (r %% 2 == 1) {
      c(chunked = cpu_time(chunked), unchunked = cpu_time(unchunked))
    } else {
      rev(c(unchunked = cpu_time(unchunked), chunked = cpu_time(chunked)))
    }
  }, c(chunked = 0, unchunked = 0)))
}
chunk_pairs <- paired_times(15, timed$registrable_domain, unchunked)
chunk_diff <- chunk_pairs[, "chunked"] - chunk_pairs[, "unchunked"]
# (+ 0 turns a rounded -0 into 0.)
chunk_share <- function(d) {
  sprintf("%.1f%%", round(100 * d / median(chunk_pairs[, "unchunked"]), 1) + 0)
}

# Loading a list is timed in a fresh process, as libpsl's is: in this one,
# the million names alive would make every garbage collection slower.
load_script <- tempfile(fileext = ".R")
writeLines(c(
  "suppressPackageStartupMessages(library(vorn))",
  sprintf("f <- '%s'; r <- %d", list_file, repeats),
  "invisible(psl_matcher(psl_rules(f)))",
  "t1 <- replicate(r, system.time(psl_matcher(psl_rules(f)))[['elapsed']])",
  "t2 <- replicate(r, system.time(psl_matcher(psl_rules()))[['elapsed']])",
  "cat(median(t1), median(t2), '\\n')"
), load_script)
load_medians <- as.numeric(strsplit(system2(rscript, load_script, stdout = TRUE), " ")[[1]])
load_seconds <- load_medians[1]
bundled_seconds <- load_medians[2]

# First answer in a fresh R process, above an empty Rscript: the two run in
# turn, and the median of the differences is taken.
# Processor time of the child: the machine's other guests inflate elapsed
# time by tens of milliseconds either way.
fresh <- function(expr) {
  t <- system.time(system2(rscript, c("-e", shQuote(expr)), stdout = FALSE))
  t[["user.child"]] + t[["sys.child"]]
}
first_answer_seconds <- median(replicate(15, {
  fresh("invisible(vorn::registrable_domain('www.example.co.uk'))") - fresh("invisible(NULL)")
}))

# Memory: a full-list matcher (ten built, averaged), and the peak of a batch.
mem_script <- tempfile(fileext = ".R")
writeLines(c(
  "library(vorn)",
  "rss <- function() scan('/proc/self/statm', quiet = TRUE)[2] * 4096",
  "rules <- vorn:::bundled_rules(); invisible(gc()); before <- rss()",
  "h <- lapply(1:10, function(i) vorn:::build_handle(rules))",
  "cat((rss() - before) / 10, '\\n')"
), mem_script)
matcher_bytes <- as.numeric(system2(rscript, mem_script, stdout = TRUE))
peak_script <- tempfile(fileext = ".R")
writeLines(c(
  "library(vorn)",
  "hwm <- function() as.numeric(sub('\\\\D+(\\\\d+).*', '\\\\1', grep('VmHWM', readLines('/proc/self/status'), value = TRUE))) * 1024",
  sprintf("x <- readLines('%s', encoding = 'UTF-8')", names_file),
  "invisible(registrable_domain('a.com')); invisible(gc()); before <- hwm()",
  "invisible(host_parts(x)); cat(hwm() - before, '\\n')"
), peak_script)
peak_bytes <- as.numeric(system2(rscript, peak_script, stdout = TRUE))

rows <- data.frame(
  figure = c("floor: read names, fill six columns", "native match, six columns",
             "native match, a matcher of one rule no name reaches",
             "least an R registrable_domain() can take",
             "public_suffix()", "registrable_domain()", "host_parts()",
             "libpsl psl_registrable_domain", "libpsl unregistrable + registrable",
             "psl_rules(file) + psl_matcher()", "psl_matcher() on the bundled list",
             "libpsl psl_load_file",
             "log-like batch: registrable_domain()",
             "log-like batch: registrable_domain() on a factor",
             "log-like batch: libpsl psl_registrable_domain",
             "the names as URLs: registrable_domain()"),
  seconds = c(sec[["floor"]], sec[["native"]], sec[["native_one"]], sec[["r_least"]],
              sec[["public_suffix"]], sec[["registrable_domain"]], sec[["host_parts"]],
              libpsl[["registrable_seconds"]] * scale, libpsl[["both_seconds"]] * scale,
              load_seconds, bundled_seconds, libpsl[["load_seconds"]],
              sec[["logs"]], sec[["logs_factor"]], libpsl_logs * scale, sec[["urls"]])
)
ratios <- data.frame(
  ratio = c("native / floor", "native, a matcher of one rule / floor",
            "registrable_domain() / libpsl registrable",
            "least an R registrable_domain() can take / libpsl registrable",
            "public_suffix() + registrable_domain() / libpsl both",
            "psl_rules(file) + psl_matcher() / libpsl load",
            "psl_matcher() on bundled list / libpsl load",
            "log-like batch: registrable_domain() / libpsl registrable"),
  value = c(sec[["native"]] / sec[["floor"]], sec[["native_one"]] / sec[["floor"]],
            sec[["registrable_domain"]] / (libpsl[["registrable_seconds"]] * scale),
            sec[["r_least"]] / (libpsl[["registrable_seconds"]] * scale),
            (sec[["public_suffix"]] + sec[["registrable_domain"]]) /
              (libpsl[["both_seconds"]] * scale),
            load_seconds / libpsl[["load_seconds"]],
            bundled_seconds / libpsl[["load_seconds"]],
            sec[["logs"]] / (libpsl_logs * scale)),
  goal = c("<= 2.0", "", "<= 0.5", "", "<= 0.5", "<= 3", "<= 3", "")
)
other <- data.frame(
  figure = c("first answer in a fresh R process, above an empty Rscript (processor time)",
             "memory held by a full-list matcher",
             "peak memory of host_parts() on the batch",
             "cost of chunking in registrable_domain(), processor time (median of 15 pairs)",
             "the same, middle half of the pairs",
             "garbage collection inside registrable_domain()"),
  value = c(sprintf("%.0f ms", first_answer_seconds * 1000),
            sprintf("%.2f MB", matcher_bytes / 2^20),
            sprintf("%.0f MB", peak_bytes / 2^20),
            chunk_share(median(chunk_diff)),
            paste(chunk_share(quantile(chunk_diff, c(0.25, 0.75))), collapse = " to "),
            sprintf("%.3f s", gc_sec[["registrable_domain"]])),
  goal = c("<= 60 ms", "<= 4 MB", "", "< 2%", "", "")
)

md <- c(
  sprintf("Names: %s generated from the bundled list (seed 42); medians of %d runs; %s.",
          format(length(x), big.mark = ","), repeats, format(Sys.Date())),
  sprintf(paste("The log-like batch has as many rows, drawn from the first 50,000 names",
                "with weights 1 / rank (%s distinct)."),
          format(nlevels(logs_factor), big.mark = ",")),
  "", "| figure | seconds per 1M names (load: per list) |", "|---|---|",
  sprintf("| %s | %.3f |", rows$figure, rows$seconds),
  "", "| ratio | measured | goal |", "|---|---|---|",
  sprintf("| %s | %.2f | %s |", ratios$ratio, ratios$value, ratios$goal),
  "", "| figure | measured | goal |", "|---|---|---|",
  sprintf("| %s | %s | %s |", other$figure, other$value, other$goal)
)
writeLines(md, "bench/results.md")
cat(md, sep = "\n")

png("bench/results.png", width = 1040, height = 440)
par(mar = c(4, 26, 2, 1))
batch <- rows[1:9, ]
barplot(rev(batch$seconds), names.arg = rev(batch$figure), horiz = TRUE, las = 1,
        col = rev(c("grey70", "steelblue", "grey70", "grey70", "steelblue", "steelblue",
                    "steelblue", "darkorange", "darkorange")),
        xlab = "seconds per 1M names (lower is better)",
        main = "vorn (blue) against libpsl (orange) and the floors (grey)")
invisible(dev.off())
