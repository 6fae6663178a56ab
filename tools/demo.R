# A few host names against a tiny rule set, through the compiled matcher.
library(vorn)

rules <- data.frame(
  key = c("com", "co.uk", "uk", "ck", "www.ck", "github.io"),
  kind = c("normal", "normal", "normal", "wildcard", "exception", "normal"),
  section = c(0L, 0L, 0L, 0L, 0L, 1L)
)
handle <- vorn:::native_build(rules$key, rules$kind, rules$section)
hosts <- c("www.example.com", "news.bbc.co.uk", "a.b.ck", "www.ck",
           "me.github.io", "localhost")
res <- as.data.frame(vorn:::native_match(handle, hosts, NA_integer_))
res$public_suffix <- ifelse(is.na(res$ps_start), NA, substring(hosts, res$ps_start))
res$registrable_domain <- ifelse(is.na(res$rd_start), NA, substring(hosts, res$rd_start))
print(cbind(host = hosts, res[c("public_suffix", "registrable_domain", "kind", "section")]))
