#include "match_host.h"

#include "labels.h"

namespace vorn {

namespace {

// Byte offsets where the last d labels start, for the depths the walk has
// seen; other depths are found by scanning on from the nearest known one.
class LabelStarts {
 public:
  explicit LabelStarts(std::string_view text) : text_(text) {}

  // Depths are recorded in order 1, 2, 3, ... as the walk goes.
  void record(int depth, int64_t start) noexcept {
    if (depth <= kTracked) starts_[depth] = start;
    if (depth > known_) known_ = depth;
  }

  // 1-based start of the last k labels, or NA when the name has fewer.
  // Needs depth 1 recorded, which the walk always does first.
  int position(int k) const noexcept {
    if (k < 1) return kNaInt;
    if (k <= known_ && k <= kTracked) return static_cast<int>(starts_[k] + 1);
    int depth = known_ < kTracked ? known_ : kTracked;
    // Continue leftwards from the deepest recorded label.
    int64_t start = starts_[depth];
    for (; depth < k; ++depth) {
      if (start == 0) return kNaInt;
      start = rfind_dot(text_.data(), static_cast<size_t>(start - 1)) + 1;
    }
    return static_cast<int>(start + 1);
  }

 private:
  static constexpr int kTracked = 16;
  std::string_view text_;
  int known_ = 0;
  int64_t starts_[kTracked + 1];  // entries 1..min(known_, kTracked) set
};

}  // namespace

MatchResult match_host(const RuleNode& root, std::string_view text,
                       int section_filter) noexcept {
  const unsigned taking_part = section_filter_bits(section_filter);

  constexpr int kNoMatch = -1;
  int best_depth = 0;
  int best_kind = kNoMatch;
  int best_section = -1;
  bool exception_seen = false;
  int exception_depth = -1;
  int exception_section = -1;

  // Where one node carries a kind in both sections, ICANN's decides.
  auto first_section = [](unsigned flags, RuleKind kind) {
    return (flags & flag_bit(kIcann, kind)) != 0 ? kIcann : kPrivate;
  };

  // Labels are taken right to left straight from the text: `end` is one past
  // the current label, and the label starts after the dot before it.
  const char* data = text.data();
  const size_t size = text.size();
  size_t end = size;
  const RuleNode* node = &root;
  LabelStarts starts(text);
  for (int d = 1;; ++d) {
    const int64_t dot = rfind_dot(data, end);
    const size_t start = static_cast<size_t>(dot + 1);
    starts.record(d, static_cast<int64_t>(start));
    if (node->children.empty()) break;
    node = node->children.find(label_key(data, start, end, size));
    if (node == nullptr) break;

    // A node that only leads to longer rules carries no flag.
    const unsigned flags = node->flag_bits() & taking_part;
    if (flags != 0) {
      // The deepest exception is kept; it beats every other match.
      if ((flags & kind_bits(kException)) != 0 &&
          (!exception_seen || d - 1 > exception_depth)) {
        exception_seen = true;
        exception_depth = d - 1;
        exception_section = first_section(flags, kException);
      }
      // A normal rule beats a wildcard match of the same length.
      if ((flags & kind_bits(kNormal)) != 0 &&
          (d > best_depth || (d == best_depth && best_kind == kWildcard))) {
        best_depth = d;
        best_kind = kNormal;
        best_section = first_section(flags, kNormal);
      }
      // A wildcard needs a label to its left to stand in for.
      if ((flags & kind_bits(kWildcard)) != 0 && dot >= 0 &&
          d + 1 > best_depth) {
        best_depth = d + 1;
        best_kind = kWildcard;
        best_section = first_section(flags, kWildcard);
      }
    }
    if (dot < 0) break;  // the leftmost label has been walked
    end = start - 1;
  }

  MatchResult r;
  if (exception_seen) {
    r.ps_depth = exception_depth;
    r.kind = kException;
    r.section = exception_section;
  } else if (best_kind == kNoMatch) {
    r.ps_depth = 1;
    r.kind = kKindDefault;
    r.section = kNaInt;
  } else {
    r.ps_depth = best_depth;
    r.kind = best_kind;
    r.section = best_section;
  }
  r.ps_start = starts.position(r.ps_depth);
  r.rd_start = starts.position(r.ps_depth + 1);
  r.ps1_start = starts.position(r.ps_depth - 1);
  return r;
}

}  // namespace vorn
