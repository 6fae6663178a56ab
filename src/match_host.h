// The public suffix decision for one host name.
#pragma once

#include <climits>
#include <string_view>

#include "rule_trie.h"

namespace vorn {

// The same value as R's integer NA, without including R.
constexpr int kNaInt = INT_MIN;

// Result codes beyond the rule kinds stored in the trie.
constexpr int kKindDefault = 3;

struct MatchResult {
  int ps_depth;   // labels in the public suffix, 0..n
  int kind;       // 0 normal, 1 wildcard, 2 exception, 3 default rule
  int section;    // 0 ICANN, 1 PRIVATE, NA for the default rule
  int ps_start;   // 1-based byte where the public suffix starts, or NA
  int rd_start;   // 1-based byte where the registrable domain starts, or NA
  int ps1_start;  // 1-based byte of the suffix one label shorter, or NA
};

// Decides the public suffix of `text` under the rules of `root`.
// `section_filter` 0 consults ICANN rules only, 1 PRIVATE rules only, any
// other value both. Exceptions beat everything; otherwise the longest match
// wins (a wildcard counts one label more than its node, a normal rule beats a
// wildcard of equal length, ICANN beats PRIVATE on a tie); with no match the
// top-level label alone is the suffix. The text is used byte for byte.
// Keeps no state between calls and allocates nothing.
MatchResult match_host(const RuleNode& root, std::string_view text,
                       int section_filter) noexcept;

}  // namespace vorn
