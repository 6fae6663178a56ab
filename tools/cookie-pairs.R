# Makes tests/testthat/fixtures/cookie-pairs.tsv.gz: (host, domain) pairs
# generated from the bundled list, with libpsl's verdict on each
# (psl_is_cookie_domain_acceptable(), through tools/libpsl-cookie.c, on the
# same list file). Needs Debian's libpsl-dev and an installed vorn (for the
# bundled list and its rules).
#   Rscript tools/cookie-pairs.R
library(vorn)
set.seed(36)
list_file <- system.file("extdata", "public_suffix_list.dat", package = "vorn")
rules <- psl_rules(list_file)

build <- file.path(tempdir(), "libpsl-cookie")
status <- system2("gcc", c("-O2", "-Wall", "-std=c99", "tools/libpsl-cookie.c", "-lpsl",
                           "-o", build))
stopifnot(status == 0)

# Labels start with a letter: beside a right-to-left label one that starts
# with a digit breaks the bidi rule, which libpsl does not check.
label <- function(k) {
  first <- sample(letters, k, replace = TRUE)
  rest <- vapply(sample(0:7, k, replace = TRUE), function(n) {
    paste(sample(c(letters, 0:9, "-"), n, replace = TRUE), collapse = "")
  }, "")
  rest <- sub("-+$", "", rest)
  paste0(first, rest)
}

n <- 2500
pick <- rules[sample(nrow(rules), n, replace = TRUE), ]
base <- pick$key
wild <- pick$kind == "wildcard"
base[wild] <- paste0(label(sum(wild)), ".", base[wild])
depth <- sample(0:3, n, replace = TRUE, prob = c(0.25, 0.4, 0.25, 0.1))
prefix <- vapply(depth, function(d) paste(c(label(d), ""), collapse = "."), "")
hosts <- c(paste0(prefix, base),
           # Under no rule: the default one decides.
           paste0(label(150), ".", label(150), ".", sample(letters, 150, TRUE), label(150)))
hosts <- unique(hosts)

# Each host with every one of its parents (itself and its top label among
# them), a sibling of one parent, a tail that ends mid-label, and a parent
# with a leading dot and with a trailing dot.
pairs <- lapply(hosts, function(h) {
  labels <- strsplit(h, ".", fixed = TRUE)[[1]]
  k <- length(labels)
  parents <- vapply(seq_len(k), function(i) paste(labels[i:k], collapse = "."), "")
  p <- sample(parents, 1)
  d <- c(parents, paste0(label(1), ".", p), substr(h, 2L, nchar(h)), paste0(".", p),
         paste0(p, "."))
  data.frame(host = h, domain = unique(d))
})
pairs <- do.call(rbind, pairs)
# Absolute names on both sides, which libpsl compares as text.
dotted <- pairs[sample(nrow(pairs), 200), ]
dotted$host <- paste0(dotted$host, ".")
dotted$domain <- paste0(sub("\\.$", "", dotted$domain), ".")
# IPv4 addresses: only the address itself is acceptable.
ips <- data.frame(host = c("10.0.0.1", "10.0.0.1", "10.0.0.1", "192.168.1.20", "192.168.1.20"),
                  domain = c("10.0.0.1", "0.0.1", "1", "192.168.1.20", "168.1.20"))
pairs <- unique(rbind(pairs, dotted, ips))

input <- tempfile()
writeLines(enc2utf8(paste0(pairs$host, "\t", pairs$domain)), input, useBytes = TRUE)
verdict <- system2(build, shQuote(list_file), stdin = input, stdout = TRUE,
                   env = "LC_ALL=C.UTF-8")
stopifnot(length(verdict) == nrow(pairs), all(verdict %in% c("0", "1")))
pairs$libpsl <- as.integer(verdict)

out <- gzfile("tests/testthat/fixtures/cookie-pairs.tsv.gz", "wb")
writeLines(c(sprintf("# libpsl %s on the bundled list of %s: host, domain, libpsl's verdict",
                     system2("sh", c("-c", shQuote("dpkg-query -W -f '${Version}' libpsl5")),
                             stdout = TRUE),
                     sub("^date: ", "", readLines(system.file(
                       "extdata", "public_suffix_list.date", package = "vorn"))[1])),
             "host\tdomain\tlibpsl",
             enc2utf8(paste(pairs$host, pairs$domain, pairs$libpsl, sep = "\t"))),
           out, useBytes = TRUE)
close(out)
cat(nrow(pairs), "pairs,", sum(pairs$libpsl), "acceptable to libpsl\n")
