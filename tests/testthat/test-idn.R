test_that("domain_to_ascii() and domain_to_unicode() map as browsers do, then convert", {
  # Expected values from the URL Standard's reference implementation
  # (whatwg-url 17.0.0); an all-ASCII host is only lower-cased ("xn--zz").
  x <- c("m\u00fcnchen.de", "xn--mnchen-3ya.de", "M\u00dcNCHEN.DE", "www.\u98df\u72ee.\u516c\u53f8.cn",
         "\uff25\uff58\uff41\uff4d\uff50\uff4c\uff45\uff0ecom", "example.com", NA, "a..b", "xn--zz")
  expect_identical(domain_to_ascii(x),
                   c("xn--mnchen-3ya.de", "xn--mnchen-3ya.de", "xn--mnchen-3ya.de",
                     "www.xn--85x722f.xn--55qx5d.cn", "example.com", "example.com", NA, NA, "xn--zz"))
  expect_identical(domain_to_unicode(x),
                   c("m\u00fcnchen.de", "m\u00fcnchen.de", "m\u00fcnchen.de",
                     "www.\u98df\u72ee.\u516c\u53f8.cn", "example.com", "example.com", NA, NA, "xn--zz"))
  # The recipe: one site, whatever form it came in.
  sites <- registrable_domain(c("www.m\u00fcnchen.de", "xn--mnchen-3ya.de", "M\u00dcNCHEN.de"),
                              matcher = bundled_matcher())
  expect_length(unique(sites), 2L)
  expect_length(unique(domain_to_ascii(sites)), 1L)
  expect_length(unique(domain_to_unicode(sites)), 1L)
  expect_identical(domain_to_ascii(c(NA, NA)), c(NA_character_, NA_character_))
  expect_error(domain_to_ascii(1), "`x` must be a character vector", class = "vorn_error_input")
})
