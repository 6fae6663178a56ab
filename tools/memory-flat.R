# Memory stays flat: thousands of failing builds, failing matches and
# build/drop/gc cycles, then the growth of the resident set is reported.
#   Rscript tools/memory-flat.R        (make memcheck)
# Exits non-zero when RSS grew by 5 MB or more.
library(vorn)
rss_mb <- function() scan("/proc/self/statm", quiet = TRUE)[2] * 4096 / 2^20

rules <- vorn:::bundled_rules()
sections <- match(rules$section, c("icann", "private")) - 1L
bytes <- "\xff.example"
Encoding(bytes) <- "bytes"
bad_keys <- c(rules$key, bytes)
bad_kinds <- c(rules$kind, "normal")
bad_sections <- c(sections, 0L)
names <- c("www.example.co.uk", "a.b.c.kobe.jp", "me.github.io", "localhost")
quiet <- function(expr) invisible(tryCatch(expr, error = function(e) NULL))

cycle <- function(i) {
  quiet(vorn:::native_build(bad_keys, bad_kinds, bad_sections))  # fails after inserting all
  quiet(vorn:::native_build(rules$key, rules$kind, c(sections[-1], 7L)))  # fails validating
  h <- vorn:::native_build(rules$key, rules$kind, sections)
  quiet(vorn:::native_match(h, c(names, bytes), 2L))  # fails midway
  quiet(vorn:::native_match(unserialize(serialize(h, NULL)), names, 2L))
  m <- psl_matcher(rules)
  quiet(registrable_domain(names, matcher = unserialize(serialize(m, NULL))))
  rm(h, m)
  if (i %% 50 == 0) invisible(gc())
}

for (i in 1:100) cycle(i)  # warm up allocator pools and R's caches
invisible(gc())
before <- rss_mb()
rounds <- as.integer(Sys.getenv("VORN_MEMCHECK_ROUNDS", "2000"))
for (i in seq_len(rounds)) cycle(i)
invisible(gc())
after <- rss_mb()
growth <- after - before
cat(sprintf("memory-flat: %d rounds, RSS %.1f MB -> %.1f MB, growth %.2f MB (limit 5 MB)\n",
            rounds, before, after, growth))
quit(status = if (growth < 5) 0 else 1)
