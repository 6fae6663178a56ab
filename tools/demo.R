# What `make demo` shows: the user API on the default list.
library(vorn)

hosts <- c(
  "www.example.com", "https://user@news.bbc.co.uk:443/world?x=1",
  "me.github.io", "a.b.c.kobe.jp", "www.\u98df\u72ee.\u516c\u53f8.cn",
  "Shop.Example.CO.UK.", "localhost", "192.168.0.1", NA
)
print(host_parts(hosts), right = FALSE)
cat("\nICANN section only:\n")
print(registrable_domain(c("me.github.io", "a.b.blogspot.com"), section = "icann"))
cat("\nThe default matcher:\n")
print(psl_matcher())
