// Matching a batch of host names: the named list of six integer columns.
#pragma once

#include "cpp11/r_string.hpp"
#include "cpp11/r_vector.hpp"
#include "cpp11/strings.hpp"

namespace vorn {

// One row per element of `domains`, in input order, in the columns ps_depth,
// kind, section, ps_start, rd_start, ps1_start. The handle is checked before
// any column is allocated; a failure returns no partial result.
SEXP psl_match(SEXP matcher, cpp11::r_vector<cpp11::r_string> domains,
               int section_filter);

}  // namespace vorn
