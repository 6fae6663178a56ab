// Cutting names into labels.
//
// A name is a byte string (UTF-8 text). Only the byte '.' separates labels;
// empty labels are kept, so n dots always give n + 1 labels:
//
//     "a.b."  ->  ["a", "b", ""]      suffix lengths  0, 0, 2, 4
//      ^ ^ ^
//      1 3 5   1-based start of the last 3, 2, 1 labels
//
// Nothing here folds case, trims or converts internationalised labels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// Returns the labels of `text`, left to right; never empty.
std::vector<std::string> split_labels(std::string_view text);

// Entry k (0 <= k <= n) is the byte length of the last k labels joined by
// dots: entry 0 is 0 and entry n is the length of the whole name.
std::vector<uint64_t> suffix_lengths(const std::vector<std::string>& labels);

// Index of the last '.' in data[0, end), or -1. A plain loop: labels are
// short, and memrchr is not portable.
inline int64_t rfind_dot(const char* data, size_t end) noexcept {
  while (end > 0) {
    if (data[--end] == '.') return static_cast<int64_t>(end);
  }
  return -1;
}

// 0-based byte offset where the last `k` labels of `text` begin, or -1 when
// the name has fewer than k labels (or k < 1). Equivalent to
// L - suffix_lengths[k] without materialising the labels.
int64_t suffix_offset(std::string_view text, int64_t k);

}  // namespace vorn
