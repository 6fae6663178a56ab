#include "naive_model.h"

namespace vorn_fuzz {

namespace {

bool Participates(int section, int section_filter) {
  if (section_filter == 0) return section == 0;
  if (section_filter == 1) return section == 1;
  return true;
}

// Whether the last key.size() labels of `name` are `key`, label by label.
bool IsSuffix(const std::vector<std::string>& key,
              const std::vector<std::string>& name) {
  if (key.size() > name.size()) return false;
  const size_t skip = name.size() - key.size();
  for (size_t i = 0; i < key.size(); ++i) {
    if (key[i] != name[skip + i]) return false;
  }
  return true;
}

// A matched rule reduced to what the decision looks at.
struct Candidate {
  int depth;  // labels of the public suffix it would give
  int kind;
  int section;
};

// Longest first; on equal depth normal before wildcard, then ICANN before
// PRIVATE. Exceptions only ever compete with exceptions.
bool Beats(const Candidate& a, const Candidate& b) {
  if (a.depth != b.depth) return a.depth > b.depth;
  if (a.kind != b.kind) return a.kind < b.kind;
  return a.section < b.section;
}

}  // namespace

std::vector<std::string> NaiveSplit(std::string_view text) {
  std::vector<std::string> labels(1);
  for (char c : text) {
    if (c == '.') {
      labels.emplace_back();
    } else {
      labels.back().push_back(c);
    }
  }
  return labels;
}

std::vector<int> NaivePositions(std::string_view name) {
  const std::vector<std::string> labels = NaiveSplit(name);
  const int n = static_cast<int>(labels.size());
  std::vector<int> pos(n + 2, kNa);
  for (int k = 1; k <= n; ++k) {
    // Bytes of the last k labels plus the k - 1 dots between them.
    size_t tail = static_cast<size_t>(k - 1);
    for (int i = n - k; i < n; ++i) tail += labels[i].size();
    pos[k] = static_cast<int>(name.size() - tail + 1);
  }
  return pos;
}

NaiveResult NaiveMatch(const std::vector<NaiveRule>& rules,
                       std::string_view name, int section_filter) {
  const std::vector<std::string> labels = NaiveSplit(name);
  const int n = static_cast<int>(labels.size());

  bool have_exception = false;
  Candidate exception{0, 2, 0};
  bool have_best = false;
  Candidate best{0, 0, 0};
  // A key of d labels can only be the last d labels. The real walk stops at
  // the first suffix no key ends with, but every suffix of a matching key
  // is one that a key ends with, so no match is lost by that stop.
  for (const NaiveRule& rule : rules) {
    if (!Participates(rule.section, section_filter)) continue;
    const std::vector<std::string> key = NaiveSplit(rule.key);
    if (!IsSuffix(key, labels)) continue;
    const int d = static_cast<int>(key.size());
    Candidate c{0, rule.kind, rule.section};
    if (rule.kind == 2) {
      c.depth = d - 1;  // the excepted name itself is registrable
      if (!have_exception || Beats(c, exception)) exception = c;
      have_exception = true;
      continue;
    }
    if (rule.kind == 1) {
      if (d == n) continue;  // no label left for the '*' to stand for
      c.depth = d + 1;
    } else {
      c.depth = d;
    }
    if (!have_best || Beats(c, best)) best = c;
    have_best = true;
  }

  NaiveResult r;
  if (have_exception) {
    r = {exception.depth, 2, exception.section, 0, 0, 0};
  } else if (have_best) {
    r = {best.depth, best.kind, best.section, 0, 0, 0};
  } else {
    r = {1, 3, kNa, 0, 0, 0};
  }
  const std::vector<int> pos = NaivePositions(name);
  auto at = [&pos](int k) {
    return k >= 0 && k < static_cast<int>(pos.size()) ? pos[k] : kNa;
  };
  r.ps_start = at(r.ps_depth);
  r.rd_start = at(r.ps_depth + 1);
  r.ps1_start = at(r.ps_depth - 1);
  return r;
}

}  // namespace vorn_fuzz
