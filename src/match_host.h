// The public suffix decision for one host name.
#pragma once

#include <climits>
#include <string_view>

#include "rule_trie.h"

namespace vorn {

// The same value as R's integer NA, without including R.
constexpr int kNaInt = INT_MIN;

// The result's kind when no rule matched and the default rule decided; the
// other kinds are the RuleKind codes.
constexpr int kKindDefault = 3;

// The flags a section filter lets take part: kIcann (0) the ICANN section
// only, kPrivate (1) the PRIVATE section only, any other value both.
constexpr unsigned section_filter_bits(int section_filter) noexcept {
  if (section_filter == kIcann) return section_bits(kIcann);
  if (section_filter == kPrivate) return section_bits(kPrivate);
  return section_bits(kIcann) | section_bits(kPrivate);
}

struct MatchResult {
  int ps_depth;   // labels in the public suffix, 0..n
  int kind;       // a RuleKind, or kKindDefault
  int section;    // a Section, NA for the default rule
  int ps_start;   // 1-based byte where the public suffix starts, or NA
  int rd_start;   // 1-based byte where the registrable domain starts, or NA
  int ps1_start;  // 1-based byte of the suffix one label shorter, or NA
};

// Decides the public suffix of `text` under the rules of `root`, consulting
// the sections that `section_filter` selects (see section_filter_bits).
// Exceptions beat everything; otherwise the longest match wins (a wildcard
// counts one label more than its node, a normal rule beats a wildcard of equal
// length, ICANN beats PRIVATE on a tie); with no match the top-level label
// alone is the suffix. The text is used byte for byte. Keeps no state between
// calls and allocates nothing.
MatchResult match_host(const RuleNode& root, std::string_view text,
                       int section_filter) noexcept;

}  // namespace vorn
