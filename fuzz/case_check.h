// The comparison of the real matcher with the naive model on one case.
#pragma once

#include <string>

#include "case_decode.h"

namespace vorn_fuzz {

// Builds the trie from c.rules and checks every name against the model:
// the labels, suffix offsets, and all six values of match_host.
// Returns "" when all agree, otherwise a report of the first disagreement.
std::string CheckCase(const FuzzCase& c);

}  // namespace vorn_fuzz
