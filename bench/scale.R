# Answers at scale, in one run: host_parts() against registrable_domain() on
# distinct names, the cost per name as the batch grows, the peers (libpsl's
# lookup loop, tldts under node), peak memory, repeats however drawn,
# domain_to_ascii() on a log, and the command-line tool against libpsl's psl.
# Writes the figures into bench/scale.md.
#   Rscript bench/scale.R [ROUNDS]      (make bench-scale)
# Figures are processor time (user + system), medians of ROUNDS (default 3)
# alternated runs; each batch size runs in a fresh process, as a user's
# session would.
args <- commandArgs(trailingOnly = TRUE)
rounds <- if (length(args)) as.integer(args[1]) else 3L
build <- file.path("bench", "build")
dir.create(build, showWarnings = FALSE, recursive = TRUE)
list_file <- "inst/extdata/public_suffix_list.dat"
rscript <- file.path(R.home("bin"), "Rscript")
names_file <- file.path(build, "scale_names.txt")
names_1m <- file.path(build, "scale_names_1m.txt")

# Distinct lower-case names from the bundled list's rules (plain_names():
# about 3% under its Unicode rules), as the peers read them all alike.
source("bench/generate_names.R")
plain_names_files(5e6, list_file, names_file, names_1m)

# Runs `lines` in a fresh R process with vorn loaded and the first `n`
# names as `x`; returns what it prints, as numbers.
child <- function(n, lines) {
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "suppressPackageStartupMessages(library(vorn))",
    sprintf("x <- readLines('%s', n = %.0f)", names_file, n),
    "m <- psl_matcher(); invisible(host_parts(x[1:100], matcher = m))",
    "cpu <- function(expr) { invisible(gc()); t <- system.time(expr, gcFirst = FALSE); t[['user.self']] + t[['sys.self']] }",
    sprintf("rounds <- %d", rounds),
    lines
  ), script)
  as.numeric(strsplit(trimws(system2(rscript, script, stdout = TRUE)), " +")[[1]])
}

# host_parts() and registrable_domain() in turn, with the least each call
# can take: the clean-name screen, the native match and one substr() per
# column, nothing else.
# (All three take turns, so that none meets a heap the others have grown.)
timing <- c(
  "h <- vorn:::matcher_handle(m)",
  "least <- function() {",
  "  clean <- grepl(vorn:::clean_host_re, x, perl = TRUE, useBytes = TRUE)",
  "  r <- vorn:::native_match(h, x, 2L)",
  "  big <- .Machine$integer.max",
  "  list(substr(x, 1L, r$rd_start - 2L), substr(x, r$rd_start, r$ps_start - 2L),",
  "       substr(x, r$rd_start, big), substr(x, r$ps_start, big), r$section)",
  "}",
  "least_rd <- function() {",
  "  clean <- grepl(vorn:::clean_host_re, x, perl = TRUE, useBytes = TRUE)",
  "  substr(x, vorn:::native_match(h, x, 2L)$rd_start, .Machine$integer.max)",
  "}",
  "t <- replicate(rounds, c(cpu(registrable_domain(x, matcher = m)), cpu(host_parts(x, matcher = m)), cpu(least()), cpu(least_rd())))",
  "cat(apply(t, 1, median), '\\n')"
)
at_1m <- child(1e6, timing)
at_4m <- child(4e6, timing)

# Peak memory of the process (VmHWM), and above the names read; the least
# is the four columns cut as above.
hwm <- function(call) c(
  "hwm <- function() as.numeric(sub('\\\\D+(\\\\d+).*', '\\\\1', grep('VmHWM', readLines('/proc/self/status'), value = TRUE))) * 1024",
  "invisible(gc()); before <- hwm()",
  sprintf("y <- %s; cat(hwm(), hwm() - before, '\\n')", call)
)
peak_5m <- child(5e6, hwm("host_parts(x, matcher = m)"))
least_5m <- child(5e6, hwm(paste(
  "{r <- vorn:::native_match(vorn:::matcher_handle(m), x, 2L); big <- .Machine$integer.max;",
  "list(x, substr(x, 1L, r$rd_start - 2L), substr(x, r$rd_start, r$ps_start - 2L),",
  "substr(x, r$rd_start, big), substr(x, r$ps_start, big), r$section)}")))

# libpsl: the harness of bench.R, its lookup loop only.
libpsl <- NA_real_
if (system2("sh", "bench/build.sh", stdout = FALSE, stderr = FALSE) == 0) {
  out <- system2(file.path(build, "libpsl_bench"), c(list_file, names_1m, rounds), stdout = TRUE)
  kv <- strsplit(out, " ")
  libpsl <- as.numeric(Filter(function(p) p[1] == "registrable_seconds", kv)[[1]][2])
}

# tldts (its own list, built in), parse() and getDomain() over the names.
tldts <- c(parse = NA_real_, getDomain = NA_real_)
node_dir <- file.path(build, "node")
if (nzchar(Sys.which("node")) && !dir.exists(file.path(node_dir, "node_modules", "tldts"))) {
  system2("npm", c("install", "--silent", "--prefix", node_dir, "tldts@7.6.9"),
          stdout = FALSE, stderr = FALSE)
}
if (dir.exists(file.path(node_dir, "node_modules", "tldts"))) {
  js <- tempfile(fileext = ".js")
  writeLines(c(
    sprintf("const tldts = require('%s');", normalizePath(file.path(node_dir, "node_modules", "tldts"))),
    sprintf("const x = require('fs').readFileSync('%s', 'utf8').split('\\n').filter(s => s);", names_1m),
    "const cpu = f => { const t = process.cpuUsage(); f(); const d = process.cpuUsage(t); return (d.user + d.system) / 1e6; };",
    "const med = v => v.sort((a, b) => a - b)[v.length >> 1];",
    "let sink = 0; const p = [], g = [];",
    "for (let r = 0; r < 3; r++) {",
    "  p.push(cpu(() => { for (const h of x) sink += tldts.parse(h).domain ? 1 : 0; }));",
    "  g.push(cpu(() => { for (const h of x) sink += tldts.getDomain(h) ? 1 : 0; }));",
    "}",
    "console.log(med(p), med(g));"
  ), js)
  tldts[] <- as.numeric(strsplit(system2("node", js, stdout = TRUE), " ")[[1]])
}

# Repeats: 10M rows drawn evenly from 50,000 hosts, against unique() and
# match() by hand; a batch of distinct names pays for the sample.
suppressPackageStartupMessages(library(vorn))
m <- psl_matcher()
cpu <- function(expr) {
  invisible(gc())
  t <- system.time(expr, gcFirst = FALSE)
  t[["user.self"]] + t[["sys.self"]]
}
hosts <- readLines(names_file, n = 5e4)
set.seed(1)
y <- hosts[sample.int(length(hosts), 1e7, replace = TRUE)]
by_hand <- function(y) {
  u <- unique(y)
  registrable_domain(u, matcher = m)[match(y, u)]
}
rep_t <- replicate(rounds, c(cpu(registrable_domain(y, matcher = m)), cpu(by_hand(y))))
x1 <- readLines(names_1m)
sample_t <- median(replicate(10, cpu(vorn:::mostly_repeats(x1))))
distinct_t <- median(replicate(rounds, cpu(registrable_domain(x1, matcher = m))))

# README's counting idiom on a 1M-row log, against unique() and match().
log1 <- y[1:1e6]
idiom_t <- replicate(rounds, c(
  cpu(table(domain_to_ascii(registrable_domain(log1, matcher = m)))),
  cpu({
    rd <- registrable_domain(log1, matcher = m)
    u <- unique(rd)
    table(domain_to_ascii(u)[match(rd, u)])
  })))
rm(y, log1)

# The command-line tool on the 1M names, start-up included, against
# libpsl's psl; elapsed time, as a shell user sees it, and peak memory.
cli <- c(vorn = NA_real_, psl = NA_real_, vorn_mb = NA_real_, psl_mb = NA_real_)
timer <- if (file.exists("/usr/bin/time")) "/usr/bin/time" else ""
run_cmd <- function(cmd, args) {
  mem_file <- tempfile()
  t <- system.time(
    if (nzchar(timer)) {
      system2(timer, c("-f", "%M", "-o", mem_file, cmd, args), stdin = names_1m, stdout = FALSE)
    } else {
      system2(cmd, args, stdin = names_1m, stdout = FALSE)
    })[["elapsed"]]
  mb <- if (file.exists(mem_file)) as.numeric(readLines(mem_file)) / 1024 else NA_real_
  c(t, mb)
}
if (nzchar(Sys.which("psl"))) {
  # (psl reads names from standard input; on its command line, a FILE
  # would be taken as a name.)
  # Each name and its registrable domain, as psl prints them.
  runs <- replicate(rounds, c(run_cmd(vorn_cli_path(), c("-c", "input,registrable_domain")),
                              run_cmd("psl", "--print-reg-domain")))
  cli[] <- apply(runs, 1, median)[c(1, 3, 2, 4)]
}

ratio <- function(a, b) sprintf("%.2f", a / b)
rd1 <- at_1m[1]; hp1 <- at_1m[2]
rows <- rbind(
  c("registrable_domain(), 1M distinct names (s)", sprintf("%.2f", rd1), ""),
  c("host_parts(), 1M distinct names (s)", sprintf("%.2f", hp1), ""),
  c("least a host_parts() call can take, 1M (s)", sprintf("%.2f", at_1m[3]), ""),
  c("host_parts() / registrable_domain(), 1M", ratio(hp1, rd1), "<= 1.5"),
  c("least host_parts() / registrable_domain(), 1M", ratio(at_1m[3], rd1), ""),
  c("host_parts() per name, 4M / 1M", ratio(at_4m[2] / 4, hp1), "<= 1.15"),
  c("least host_parts() per name, 4M / 1M", ratio(at_4m[3] / 4, at_1m[3]), ""),
  c("registrable_domain() per name, 4M / 1M", ratio(at_4m[1] / 4, rd1), ""),
  c("host_parts() / tldts parse()", ratio(hp1, tldts[["parse"]]), "<= 1.0"),
  c("registrable_domain() / libpsl lookup loop", ratio(rd1, libpsl), "<= 1.2"),
  c("least registrable_domain() (screen, match, substr()) / libpsl", ratio(at_1m[4], libpsl), ""),
  c("registrable_domain() / tldts getDomain()", ratio(rd1, tldts[["getDomain"]]), "<= 1.2"),
  c("least registrable_domain() / tldts getDomain()", ratio(at_1m[4], tldts[["getDomain"]]), ""),
  c("peak memory, host_parts() on 5M distinct names (GB)",
    sprintf("%.2f (%.2f above the names)", peak_5m[1] / 2^30, peak_5m[2] / 2^30), "<= 1.2"),
  c("peak memory, the least host_parts() on 5M (GB)",
    sprintf("%.2f (%.2f above the names)", least_5m[1] / 2^30, least_5m[2] / 2^30), ""),
  c("10M rows of 50,000 hosts / unique() and match() by hand",
    ratio(median(rep_t[1, ]), median(rep_t[2, ])), "<= 1.1"),
  c("the repeats sample / registrable_domain(), 1M distinct",
    sprintf("%.1f%%", 100 * sample_t / distinct_t), "<= 5%"),
  c("table(domain_to_ascii(registrable_domain(log))), 1M rows / by hand",
    ratio(median(idiom_t[1, ]), median(idiom_t[2, ])), ""),
  c("CLI on 1M names / psl --print-reg-domain (elapsed)", ratio(cli[["vorn"]], cli[["psl"]]),
    "<= 2.5"),
  c("CLI elapsed, psl elapsed (s)", sprintf("%.2f, %.2f", cli[["vorn"]], cli[["psl"]]), ""),
  c("CLI peak memory, psl's (MB)", sprintf("%.0f, %.1f", cli[["vorn_mb"]], cli[["psl_mb"]]), "")
)
md <- c(
  sprintf(paste("`make bench-scale`, %s: processor time, medians of %d (the CLI: elapsed);",
                "peers on the same 1M names: libpsl %.2f s, tldts `parse()` %.2f s,",
                "`getDomain()` %.2f s."),
          format(Sys.Date()), rounds, libpsl, tldts[["parse"]], tldts[["getDomain"]]),
  "", "| figure | measured | goal |", "|---|---|---|",
  sprintf("| %s | %s | %s |", rows[, 1], rows[, 2], rows[, 3])
)
writeLines(md, "bench/scale.md")
cat(md, sep = "\n")
