// The R handle of a compiled rule set: an external pointer whose address is
// the Matcher, with NULL tag and protected value and a native finaliser.
// The handle owns its Matcher exclusively; the address is either a live
// Matcher or NULL (freed, or restored from a serialised object).
#pragma once

#include "cpp11/R.hpp"
#include "rule_trie.h"

namespace vorn {

// Returns a new handle that owns `matcher` from then on. If it raises, no
// handle owns it and the caller still does.
SEXP wrap_matcher(Matcher* matcher);

// The Matcher behind `handle`. Raises an R error (no call) when `handle` is
// not an external pointer or its address is NULL.
const Matcher* get_matcher(SEXP handle);

// Deletes the Matcher and clears the address; a no-op on a cleared handle.
void matcher_finalizer(SEXP handle);

}  // namespace vorn
