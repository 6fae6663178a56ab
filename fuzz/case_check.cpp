/*
 * Runs one decoded case through the real label helpers and matcher and through the naive model,
 * and turns the first difference into a readable report. CheckCase loads the rules into a trie
 * once, then takes the names in order, checking the label helpers before the match. An empty
 * string means agreement all the way up, so each step returns as soon as it has a report. The
 * model reads the flat rule list directly and never sees the trie.
 */
#include "case_check.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "labels.h"
#include "match_host.h"
#include "rule_trie.h"

namespace vorn_fuzz {

namespace {

// kNa is INT_MIN, which would otherwise print as a large negative number.
std::string Int(int v) { return v == kNa ? "NA" : std::to_string(v); }

std::string Six(int ps_depth, int kind, int section, int ps_start, int rd_start,
                int ps1_start) {
  return "ps_depth=" + Int(ps_depth) + " kind=" + Int(kind) +
         " section=" + Int(section) + " ps_start=" + Int(ps_start) +
         " rd_start=" + Int(rd_start) + " ps1_start=" + Int(ps1_start);
}

// Appends the whole case, because the answer for a name depends on all the rules and the filter.
std::string Mismatch(const FuzzCase& c, const std::string& name,
                     const std::string& what) {
  return "MISMATCH for name " + EscapeBytes(name) + ": " + what + "\n" +
         DescribeCase(c);
}

// The label helpers are public too, so they answer to the model as well.
std::string CheckLabels(const FuzzCase& c, const std::string& name) {
  const std::vector<std::string> expected = NaiveSplit(name);
  if (vorn::split_labels(name) != expected) {
    return Mismatch(c, name, "split_labels differs from a plain split");
  }
  const int n = static_cast<int>(expected.size());
  const std::vector<uint64_t> lengths = vorn::suffix_lengths(expected);
  // The size is settled first, since the loop below reads lengths[1] to lengths[n].
  if (lengths.size() != expected.size() + 1) {
    return Mismatch(c, name, "suffix_lengths has the wrong size");
  }
  const std::vector<int> positions = NaivePositions(name);
  for (int k = 1; k <= n; ++k) {
    // Positions are 1-based, hence the - 1. For "a.bc" the last label starts at 3, giving 4 - 2 =
    // 2 bytes; both labels start at 1, giving 4.
    const uint64_t want = name.size() - static_cast<uint64_t>(positions[k] - 1);
    if (lengths[k] != want) {
      return Mismatch(c, name,
                      "suffix_lengths[" + std::to_string(k) + "] is " +
                          std::to_string(lengths[k]) + ", expected " +
                          std::to_string(want));
    }
  }
  // Checked apart from the loop because positions[0] is kNa and gives no length to compare.
  if (lengths[0] != 0) return Mismatch(c, name, "suffix_lengths[0] is not 0");
  return "";
}

}  // namespace

std::string CheckCase(const FuzzCase& c) {
  // Torn down on return: freeing deep and wide tries is under test too.
  auto root = std::make_unique<vorn::RuleNode>();
  // The casts rely on the model's plain numbers for kind and section matching the enum values in
  // src. Rules go in as listed, repeated keys included.
  for (const NaiveRule& r : c.rules) {
    vorn::insert_rule(*root, vorn::split_labels(r.key),
                      static_cast<vorn::Section>(r.section),
                      static_cast<vorn::RuleKind>(r.kind));
  }
  for (const std::string& name : c.names) {
    // Goes first so that a splitting error is reported as one, not as a puzzling match difference.
    std::string err = CheckLabels(c, name);
    if (!err.empty()) return err;
    const vorn::MatchResult got =
        vorn::match_host(*root, name, c.section_filter);
    const NaiveResult want = NaiveMatch(c.rules, name, c.section_filter);
    // Plain comparison also covers missing values: kNa must meet the same INT_MIN on the other
    // side.
    if (got.ps_depth != want.ps_depth || got.kind != want.kind ||
        got.section != want.section || got.ps_start != want.ps_start ||
        got.rd_start != want.rd_start || got.ps1_start != want.ps1_start) {
      return Mismatch(c, name,
                      "match_host differs from the naive model\n"
                      "  match_host: " +
                          Six(got.ps_depth, got.kind, got.section, got.ps_start,
                              got.rd_start, got.ps1_start) +
                          "\n  model:      " +
                          Six(want.ps_depth, want.kind, want.section,
                              want.ps_start, want.rd_start, want.ps1_start));
    }
  }
  return "";
}

}  // namespace vorn_fuzz
