# A name's answer is its own: the same asked alone, in a batch, in chunks
# of any size, as a one-level factor or among many repeats, for every
# answering function, section and default rule.

# The rows where `got` and `want` differ (NA equals NA), as a message that
# names the first of them; "" when none do.
first_difference <- function(got, want, x) {
  same <- (is.na(got) & is.na(want)) | (!is.na(got) & !is.na(want) & got == want)
  bad <- which(!same | is.na(same))
  if (!length(bad)) return("")
  i <- bad[1]
  sprintf("%d rows differ; first: %s gives %s, alone %s", length(bad), encodeString(x[i], quote = '"'),
          encodeString(as.character(got[i]), quote = '"'),
          encodeString(as.character(want[i]), quote = '"'))
}

# Each answer of `f` to `x` asked one name at a time, as one vector or
# data frame.
ask_alone <- function(f, x, wrap = identity) {
  parts <- lapply(x, function(v) f(wrap(v)))
  if (!is.data.frame(parts[[1]])) return(unlist(parts))
  structure(lapply(names(parts[[1]]), function(col) unlist(lapply(parts, `[[`, col))),
            names = names(parts[[1]]))
}

expect_same_answers <- function(got, want, x, label) {
  if (is.list(want)) {
    expect_identical(names(got), names(want), label = label)
    for (col in names(want)) {
      d <- first_difference(got[[col]], want[[col]], x)
      expect(!nzchar(d), paste0(label, ", ", col, ": ", d))
    }
  } else {
    d <- if (length(got) != length(want)) "lengths differ" else first_difference(got, want, x)
    expect(!nzchar(d), paste0(label, ": ", d))
  }
}

answering <- list(public_suffix = public_suffix, registrable_domain = registrable_domain,
                  is_public_suffix = is_public_suffix, host_parts = host_parts, site = site)

# Names with tabs inside are said once per call; here only answers count.
quietly <- function(expr) {
  withCallingHandlers(expr, vorn_warning_input = function(w) invokeRestart("muffleWarning"))
}

# Rows `index` of answers `a`, a vector or a list of columns.
rows_of <- function(a, index) if (is.list(a)) lapply(a, `[`, index) else a[index]

test_that("every name gets the same answer alone, in its batch, in chunks and repeated", {
  set.seed(33)
  x <- random_names(200)
  levels <- unique(x[!is.na(x)])
  mini <- psl_matcher(psl_rules(test_path("fixtures", "mini.dat")))
  old <- options(vorn.chunk_size = NULL)
  on.exit(options(old))
  settings <- c(
    lapply(list(c("all", TRUE), c("all", FALSE), c("icann", TRUE), c("icann", FALSE),
                c("private", TRUE), c("private", FALSE)),
           function(s) list(matcher = bundled_matcher(), section = s[1], rule = as.logical(s[2]),
                            label = paste("bundled list", s[1], s[2]))),
    lapply(c(TRUE, FALSE), function(rule) {
      list(matcher = mini, section = "all", rule = rule, label = paste("mini list", rule))
    }),
    list(list(label = "domain forms")))
  for (s in settings) {
    functions <- if (is.null(s$matcher)) {
      list(domain_to_ascii = domain_to_ascii, domain_to_unicode = domain_to_unicode)
    } else {
      lapply(answering, function(f) {
        function(v) f(v, section = s$section, matcher = s$matcher, default_rule = s$rule)
      })
    }
    for (fname in names(functions)) {
      f <- function(v) quietly(functions[[fname]](v))
      label <- paste(fname, s$label)
      want <- ask_alone(f, x)
      expect_same_answers(f(x), want, x, label)
      # The ways a batch can take, once per list and function: the other
      # sections take the same ones.
      if (identical(s$section, "icann") || identical(s$section, "private")) next
      # (Small chunks and one-level factors cost a call each: a share of
      # the names is enough.)
      some <- seq_len(60)
      expect_same_answers(ask_alone(f, x[some], function(v) factor(c(v, v))),
                          rows_of(want, rep(some, each = 2)), rep(x[some], each = 2),
                          paste(label, "one-level factor"))
      for (size in c(1, 2, 3, 7)) {
        options(vorn.chunk_size = size)
        expect_same_answers(f(x[some]), rows_of(want, some), x[some],
                            paste(label, "chunks of", size))
      }
      options(vorn.chunk_size = NULL)
      index <- sample.int(length(x), 5e4, replace = TRUE)
      expect_true(vorn:::mostly_repeats(x[index]))
      expect_same_answers(f(x[index]), rows_of(want, index), x[index], paste(label, "repeats"))
      expect_same_answers(f(factor(x[index], levels = levels)), rows_of(want, index), x[index],
                          paste(label, "factor"))
    }
  }
})

test_that("a name without a registrable domain has no subdomain, however it is asked", {
  m <- bundled_matcher()
  # Cut alone, each once had its whole host as its subdomain.
  for (name in c("10.0.0.1", "co.uk", "[::1]", "com", "a..b.com")) {
    expect_identical(host_parts(name, matcher = m)$subdomain, NA_character_, label = name)
    expect_identical(host_parts(factor(rep(name, 3)), matcher = m)$subdomain, rep(NA_character_, 3),
                     label = name)
    expect_identical(host_parts(rep(name, 5e4), matcher = m)$subdomain[1:2],
                     rep(NA_character_, 2), label = name)
  }
  x <- c("a.b.com", "c.d.com", "e.f.com", "co.uk")
  old <- options(vorn.chunk_size = 3)
  on.exit(options(old))
  expect_identical(host_parts(x, matcher = m)$subdomain, c("a", "c", "e", NA))
})
