/*
 * Splits a name at its dots and accumulates label sizes from the right.
 */
#include "labels.h"

namespace vorn {

std::vector<std::string> split_labels(std::string_view text) {
  std::vector<std::string> labels;
  size_t p = 0;
  for (;;) {
    size_t dot = text.find('.', p);
    if (dot == std::string_view::npos) {
      // After a trailing dot p equals the text's size, giving a final empty label.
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
    // From k = 2 on, 1 is added for the joining dot: {"a", "bc"} gives 0, 2, 4.
    out[k] = labels[n - k].size() + (k > 1 ? out[k - 1] + 1 : 0);
  }
  return out;
}

}  // namespace vorn
