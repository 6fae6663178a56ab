# Thin wrappers over the two registered routines. They pass their arguments
# through untouched; checking and shaping belong to the exported functions.

native_build <- function(keys, kinds, sections) {
  .Call(`_vorn_psl_build_matcher`, keys, kinds, sections)
}

native_match <- function(handle, domains, section_filter) {
  .Call(`_vorn_psl_match`, handle, domains, section_filter)
}
