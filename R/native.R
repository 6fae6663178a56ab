# Thin wrappers over the two registered routines. They pass their arguments
# through untouched; checking and shaping belong to the exported functions.

native_build <- function(keys, kinds, sections) {
  .Call(`_vorn_psl_build_matcher`, keys, kinds, sections)
}

native_match <- function(handle, domains, section_filter) {
  .Call(`_vorn_psl_match`, handle, domains, section_filter)
}

# The codes the two routines speak. A rule goes in with its kind as a word and
# its section as a code; a match comes back with the kind and section of the
# rule that decided, and kind "default" when no rule matched (its section is
# then NA). The section filter is a section code or, for both, any other.
kind_codes <- c(normal = 0L, wildcard = 1L, exception = 2L, default = 3L)
section_codes <- c(icann = 0L, private = 1L)
filter_codes <- c(icann = 0L, private = 1L, all = 2L)
