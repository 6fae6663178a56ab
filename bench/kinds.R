# registrable_domain() on 100,000 distinct names of each kind, in one run:
# seconds per million names and the ratio to plain names (goal: every kind
# within 5 times plain). Then domain_to_ascii() over the sources of
# Unicode's IdnaTestV2 against node's url.domainToASCII() loop (goal:
# within 3 times), and punycode of one 30,000-character label. Writes the
# figures into bench/kinds.md.
#   Rscript bench/kinds.R     (make bench-kinds)
library(vorn)
# Large enough that a batch of plain names takes tens of milliseconds: the
# processor clock's steps would otherwise move the ratios by a quarter.
n <- 100000
i <- seq_len(n)
kinds <- list(
  "plain" = sprintf("w%d.example.de", i),
  "upper case" = sprintf("W%d.EXAMPLE.DE", i),
  "URL" = sprintf("https://w%d.example.de/a?b=1", i),
  "Unicode" = sprintf("w%d.m\u00fcnchen.de", i),
  "punycode label" = sprintf("w%d.xn--mnchen-3ya.de", i),
  "IPv4" = sprintf("10.%d.%d.1", i %/% 256, i %% 256),
  "IPv4, hex and short" = sprintf("0x0a.%d", 12345 + i),
  "IPv6" = sprintf("[2001:db8::%x:2]", i),
  "numeric last label" = sprintf("a%d.b.123", i),
  "invalid (a space)" = sprintf("w%d example.de", i)
)
m <- psl_matcher()
invisible(registrable_domain(unlist(lapply(kinds, head, 10)), matcher = m))  # loads what each kind needs
# Kinds take turns, round after round, so that the machine's drift meets
# every kind alike; each kind's figure is the median of its rounds, in
# processor time.
rounds <- 15
times <- matrix(NA_real_, rounds, length(kinds), dimnames = list(NULL, names(kinds)))
for (r in seq_len(rounds)) {
  for (k in names(kinds)) {
    gc(FALSE)
    times[r, k] <- system.time(registrable_domain(kinds[[k]], matcher = m))[["user.self"]]
  }
}
s <- apply(times, 2, median) / n * 1e6
md <- c(
  sprintf(paste("`registrable_domain()` on %s distinct names of each kind, kinds in turn,",
                "median of %d rounds, processor time; %s."),
          format(n, big.mark = ",", scientific = FALSE), rounds, format(Sys.Date())),
  "", "| kind | example | s per 1M | x plain |", "|---|---|---|---|",
  sprintf("| %s | `%s` | %.2f | %.1f |", names(s), vapply(kinds, `[`, "", 1), s,
          s / s[["plain"]])
)

# IdnaTestV2's sources, as domain_to_ascii() and node read them, each in a
# process that holds nothing else: the million names above, left alive,
# slow a call of ten milliseconds by a fifth (R's cache of strings is the
# larger).
rm(kinds)
invisible(gc())
file <- "tests/testthat/fixtures/IdnaTestV2.txt.gz"
if (nzchar(Sys.which("node"))) {
  con <- gzfile(file)
  lines <- readLines(con, encoding = "UTF-8")
  close(con)
  lines <- lines[nzchar(lines) & !startsWith(lines, "#")]
  src <- trimws(sub(";.*", "", lines))
  src <- src[!grepl("\\\\u[Dd][89ABab]", src)]
  src <- stringi::stri_unescape_unicode(src)
  src[src == "\"\""] <- ""
  # Handed to node as hex bytes, one string a line: no escaping to get wrong.
  hex <- tempfile(fileext = ".txt")
  writeLines(vapply(src, function(s) paste(charToRaw(s), collapse = ""), ""), hex)
  node <- system2("node", c("-e", shQuote(paste0(
    "const url = require('url'); const fs = require('fs');",
    "const s = fs.readFileSync('", hex, "', 'utf8').split('\\n').slice(0, -1)",
    ".map(h => Buffer.from(h, 'hex').toString('utf8')); const r = [];",
    "for (let k = 0; k < 15; k++) { const t = process.hrtime.bigint();",
    "for (const x of s) url.domainToASCII(x);",
    "r.push(Number(process.hrtime.bigint() - t) / 1e9); }",
    "r.sort((a, b) => a - b); console.log(r[7]);"))), stdout = TRUE)
  # A call takes about ten milliseconds, the step of proc.time()'s clock:
  # each is timed by Sys.time() instead, after a collection as
  # system.time() would make.
  ours <- median(vapply(1:15, function(k) {
    gc(FALSE)
    began <- Sys.time()
    domain_to_ascii(src)
    as.numeric(Sys.time() - began, units = "secs")
  }, 0))
  md <- c(md, "", sprintf(paste("IdnaTestV2's %d sources: `domain_to_ascii()` %.4f s, node %s's",
                                "`url.domainToASCII()` loop %.4f s, ratio %.2f (medians of 15)."),
                          length(src), ours, system2("node", "--version", stdout = TRUE),
                          as.numeric(node), ours / as.numeric(node)))
}

# Median of three: one call is a few tenths of a second, where a single
# collection of the large heap above shows.
long <- strrep("\u00fc", 30000)
a <- domain_to_ascii(paste0(long, ".de"))
enc <- median(replicate(3, system.time(domain_to_ascii(paste0(long, ".de")))[["elapsed"]]))
dec <- median(replicate(3, system.time(domain_to_unicode(a))[["elapsed"]]))
md <- c(md, "", sprintf("One label of 30,000 \"\u00fc\": to ASCII %.2f s, back %.2f s.", enc, dec))
writeLines(md, "bench/kinds.md")
cat(md, sep = "\n")
