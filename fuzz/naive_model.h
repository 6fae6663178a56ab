// A deliberately naive public suffix matcher to fuzz the real one against.
//
// It keeps the rules in a flat list, splits every string afresh and holds
// every rule against the name's labels: no trie, no hashing, no early
// stop, no cached offsets. Being slow and obvious is the point; it shares no
// code with src/, so a bug has to be made twice to go unnoticed.
#pragma once

#include <climits>
#include <string>
#include <string_view>
#include <vector>

namespace vorn_fuzz {

// Our own NA, equal to R's integer NA.
constexpr int kNa = INT_MIN;

// kind: 0 normal, 1 wildcard, 2 exception. section: 0 ICANN, 1 PRIVATE.
// A wildcard's key is the name below the '*'; an exception's key is the
// excepted name without '!'.
struct NaiveRule {
  std::string key;
  int kind;
  int section;
};

struct NaiveResult {
  int ps_depth;
  int kind;  // 0 normal, 1 wildcard, 2 exception, 3 default rule
  int section;
  int ps_start;
  int rd_start;
  int ps1_start;
};

// The pieces between '.' bytes, empty ones included.
std::vector<std::string> NaiveSplit(std::string_view text);

// Entry k (0 <= k <= n + 1, n the label count) is the 1-based byte where
// the last k labels of `name` begin, or kNa when k is 0 or n + 1.
std::vector<int> NaivePositions(std::string_view name);

// The answer match_host must give for `name` under `rules`.
NaiveResult NaiveMatch(const std::vector<NaiveRule>& rules,
                       std::string_view name, int section_filter);

}  // namespace vorn_fuzz
