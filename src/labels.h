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
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// Returns the labels of `text`, left to right; never empty.
std::vector<std::string> split_labels(std::string_view text);

// Entry k (0 <= k <= n) is the byte length of the last k labels joined by
// dots: entry 0 is 0 and entry n is the length of the whole name.
std::vector<uint64_t> suffix_lengths(const std::vector<std::string>& labels);

// The eight bytes at `p` as a little-endian word, whatever the machine's
// byte order: the first byte is the least significant.
inline uint64_t load_le64(const char* p) noexcept {
  uint64_t word;
  std::memcpy(&word, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// Index of the last '.' in data[0, end), or -1. Eight bytes at a time from
// the right, so a label of up to seven bytes costs one step.
inline int64_t rfind_dot(const char* data, size_t end) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  constexpr uint64_t kDots = 0x2e2e2e2e2e2e2e2eull;
  constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
  while (end >= 8) {
    const uint64_t x = load_le64(data + end - 8) ^ kDots;
    // High bit of each byte set exactly where x has a zero byte, that is
    // where the text has a dot; no carry crosses bytes, so none is false.
    const uint64_t dots = ~(((x & kLow7) + kLow7) | x | kLow7);
    if (dots != 0) {
      return static_cast<int64_t>(end - 8) + (63 - __builtin_clzll(dots)) / 8;
    }
    end -= 8;
  }
#endif
  while (end > 0) {
    if (data[--end] == '.') return static_cast<int64_t>(end);
  }
  return -1;
}

}  // namespace vorn
