# Email addresses are read as a URL's user info and host; README and
# ?public_suffix give a base-R line for the forms that are not.
test_that("email addresses give their domain, and the documented line fixes the rest", {
  cases <- cases_table("
input                                  direct         extracted
john.doe@Example.CO.UK                 example.co.uk  example.co.uk
first.last+tag@Sub.Example.ORG         example.org    example.org
\"a@b\"@example.com                    example.com    example.com
a@b@example.net                        example.net    example.net
Jane<sp><jane@mail.Google.com>         NA             google.com
<ops@status.example.com>               NA             example.com
\"Jane<sp>@work\"<sp><jane@me.github.io>  NA             me.github.io
sales/eu@shop.example.org              NA             example.org
who?@example.org                       NA             example.org
a#b@example.org                        NA             example.org
NA                                     NA             NA
")
  expect_identical(registrable_domain(cases$input, matcher = bundled_matcher()), cases$direct)
  address <- sub(".*<([^>]*)>.*", "\\1", cases$input)
  expect_identical(registrable_domain(sub(".*@", "", address), matcher = bundled_matcher()),
                   cases$extracted)
})
