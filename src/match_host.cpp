#include "match_host.h"

#include "labels.h"

namespace vorn {

namespace {

// 1-based start of the last k labels, or NA when the name has fewer.
inline int position(std::string_view text, int k) noexcept {
  int64_t off = suffix_offset(text, k);
  return off < 0 ? kNaInt : static_cast<int>(off + 1);
}

}  // namespace

MatchResult match_host(const RuleNode& root, std::string_view text,
                       int section_filter) noexcept {
  const bool use_icann = section_filter != 1;
  const bool use_private = section_filter != 0;

  int best_depth = 0;
  int best_kind = -1;
  int best_section = -1;
  bool exception_seen = false;
  int exception_depth = -1;
  int exception_section = -1;

  // Labels are taken right to left straight from the text: `end` is one past
  // the current label, and the label starts after the dot before it.
  const char* data = text.data();
  size_t end = text.size();
  const RuleNode* node = &root;
  for (int d = 1;; ++d) {
    const int64_t dot = rfind_dot(data, end);
    const size_t start = static_cast<size_t>(dot + 1);
    node = node->children.find(text.substr(start, end - start));
    if (node == nullptr) break;

    if (use_icann && node->icann_exception &&
        (!exception_seen || d - 1 > exception_depth)) {
      exception_seen = true;
      exception_depth = d - 1;
      exception_section = 0;
    }
    if (use_private && node->private_exception &&
        (!exception_seen || d - 1 > exception_depth)) {
      exception_seen = true;
      exception_depth = d - 1;
      exception_section = 1;
    }
    if (use_icann && node->icann_normal &&
        (d > best_depth || (d == best_depth && best_kind == 1))) {
      best_depth = d;
      best_kind = 0;
      best_section = 0;
    }
    if (use_private && node->private_normal &&
        (d > best_depth || (d == best_depth && best_kind == 1))) {
      best_depth = d;
      best_kind = 0;
      best_section = 1;
    }
    // A wildcard needs a label to its left to stand in for.
    const bool has_left = dot >= 0;
    if (has_left) {
      if (use_icann && node->icann_wildcard && d + 1 > best_depth) {
        best_depth = d + 1;
        best_kind = 1;
        best_section = 0;
      }
      if (use_private && node->private_wildcard && d + 1 > best_depth) {
        best_depth = d + 1;
        best_kind = 1;
        best_section = 1;
      }
    } else {
      break;  // the leftmost label has been walked
    }
    end = start - 1;
  }

  MatchResult r;
  if (exception_seen) {
    r.ps_depth = exception_depth;
    r.kind = 2;
    r.section = exception_section;
  } else if (best_kind == -1) {
    r.ps_depth = 1;
    r.kind = kKindDefault;
    r.section = kNaInt;
  } else {
    r.ps_depth = best_depth;
    r.kind = best_kind;
    r.section = best_section;
  }
  r.ps_start = position(text, r.ps_depth);
  r.rd_start = position(text, r.ps_depth + 1);
  r.ps1_start = position(text, r.ps_depth - 1);
  return r;
}

}  // namespace vorn
