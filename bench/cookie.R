# The cost of is_cookie_domain_acceptable() against registrable_domain() of
# both sides, which is what checking a cookie by hand costs at the least.
# Pairs: generated host names, each with one of its parents (itself, its
# registrable domain, its suffix, ...) or, for a tenth, an unrelated name;
# once distinct hosts and once log-like (the same 5% of pairs repeated).
# Medians of 5 rounds, in turn, in one process. Goal: ratio <= 1.5.
#   Rscript bench/cookie.R [pairs]
suppressMessages(library(vorn))
source("bench/generate_names.R")
args <- commandArgs(TRUE)
n <- if (length(args)) as.numeric(args[1]) else 1e6
list_file <- system.file("extdata", "public_suffix_list.dat", package = "vorn")
m <- psl_matcher(psl_rules(list_file))
set.seed(36)
host <- generate_names(n, list_file, seed = 36)
labels <- strsplit(host, ".", fixed = TRUE)
# A parent of each: the last k labels.
k <- vapply(lengths(labels), function(l) sample.int(l, 1L), 1L)
domain <- vapply(seq_along(labels), function(i) {
  l <- labels[[i]]
  paste(l[(length(l) - k[i] + 1L):length(l)], collapse = ".")
}, "")
other <- sample.int(n, n %/% 10)
domain[other] <- domain[sample(other)]
log_index <- sample.int(n %/% 20, n, replace = TRUE)

time <- function(f) {
  gc()
  unname(system.time(f())[["elapsed"]])
}
run <- function(h, d) {
  rd <- cookie <- numeric()
  for (i in 1:5) {
    rd[i] <- time(function() {
      registrable_domain(h, matcher = m)
      registrable_domain(d, matcher = m)
    })
    cookie[i] <- time(function() is_cookie_domain_acceptable(h, d, matcher = m))
  }
  c(rd = median(rd), cookie = median(cookie))
}
invisible(registrable_domain("warm.example.com", matcher = m))
out <- rbind(distinct = run(host, domain), log_like = run(host[log_index], domain[log_index]))
ok <- is_cookie_domain_acceptable(host, domain, matcher = m)
cat(sprintf("%.0f pairs; %.1f%% acceptable\n", n, 100 * mean(ok, na.rm = TRUE)))
cat(sprintf("%-9s  registrable_domain() x2 %6.3f s   is_cookie_domain_acceptable() %6.3f s   ratio %.2f\n",
            rownames(out), out[, "rd"], out[, "cookie"], out[, "cookie"] / out[, "rd"]),
    sep = "")
