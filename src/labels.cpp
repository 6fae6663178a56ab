#include "labels.h"

namespace vorn {

std::vector<std::string> split_labels(std::string_view text) {
  std::vector<std::string> labels;
  size_t p = 0;
  for (;;) {
    size_t dot = text.find('.', p);
    if (dot == std::string_view::npos) {
      labels.emplace_back(text.substr(p));
      return labels;
    }
    labels.emplace_back(text.substr(p, dot - p));
    p = dot + 1;
  }
}

std::vector<uint64_t> suffix_lengths(const std::vector<std::string>& labels) {
  const size_t n = labels.size();
  std::vector<uint64_t> out(n + 1, 0);
  for (size_t k = 1; k <= n; ++k) {
    out[k] = labels[n - k].size() + (k > 1 ? out[k - 1] + 1 : 0);
  }
  return out;
}

int64_t suffix_offset(std::string_view text, int64_t k) {
  if (k < 1) return -1;
  // Walk dots from the right; the k-th label from the right starts after the
  // k-th dot, or at 0 when it is the leftmost label.
  size_t end = text.size();
  for (int64_t seen = 0;;) {
    int64_t dot = rfind_dot(text.data(), end);
    if (dot < 0) return seen + 1 == k ? 0 : -1;
    if (++seen == k) return dot + 1;
    end = static_cast<size_t>(dot);
  }
}

}  // namespace vorn
