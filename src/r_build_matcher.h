// Compiling three rule columns into a matcher handle.
#pragma once

#include "cpp11/integers.hpp"
#include "cpp11/r_string.hpp"
#include "cpp11/r_vector.hpp"
#include "cpp11/strings.hpp"
#include "rule_trie.h"

namespace vorn {

// "normal", "wildcard" or "exception"; any other text raises an R error.
RuleKind parse_rule_kind(const std::string& text);

// Validates every rule (section, then kind, rule by rule) before building
// anything, then inserts all keys and returns the matcher handle. A failure
// at any point leaves nothing behind.
SEXP psl_build_matcher(cpp11::r_vector<cpp11::r_string> keys,
                       cpp11::r_vector<cpp11::r_string> kinds,
                       cpp11::r_vector<int> sections);

}  // namespace vorn
