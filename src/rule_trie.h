// The rule trie: a compiled Public Suffix List rule set.
//
// Each rule is stored along the path of its labels read right to left, so a
// host name is matched by walking from its top-level label leftwards:
//
//   (root) ── "test" [icann normal]
//               ├── "co"   [icann normal]            co.test
//               └── "wild" [icann wildcard]          *.wild.test
//                     └── "keep" [icann exception]   !keep.wild.test
//
// A node stands for the name spelled by its path. Its six flags say which
// rules are about that name: flag s * 3 + k for Section s and RuleKind k.
// The root stands for the empty name and never carries a flag.
//
// Children live in a small open-addressing hash table keyed by the label's
// bytes. Lookups take a LabelKey read straight from the host name, so
// walking a name never copies a label. A finished trie is never modified.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "labels.h"

namespace vorn {

// The kind of a rule. A wildcard rule is stored on the name below its '*',
// an exception rule on the excepted name.
enum RuleKind : int { kNormal = 0, kWildcard = 1, kException = 2 };

// The section of the list a rule comes from.
enum Section : int { kIcann = 0, kPrivate = 1 };

// A node's flags as a bit set: bit s * 3 + k is the flag for section s and
// kind k, the order in which RuleNode lists them.
constexpr unsigned flag_bit(Section section, RuleKind kind) noexcept {
  return 1u << (section * 3 + kind);
}
// The bits of one kind in either section.
constexpr unsigned kind_bits(RuleKind kind) noexcept {
  return flag_bit(kIcann, kind) | flag_bit(kPrivate, kind);
}
// The bits of one section, all three kinds.
constexpr unsigned section_bits(Section section) noexcept {
  return flag_bit(section, kNormal) | flag_bit(section, kWildcard) |
         flag_bit(section, kException);
}

struct RuleNode;

// Labels of up to this many bytes, almost all of them, are kept and
// compared as two words.
constexpr size_t kLabelInline = 16;

// A label ready for lookup: its bytes as two little-endian words, zero
// beyond its end, its length and its hash.
struct LabelKey {
  uint64_t w0;
  uint64_t w1;
  const char* data;  // the label's first byte
  uint32_t length;
  uint32_t hash;
};

namespace internal {

constexpr uint64_t kMul0 = 0x9e3779b97f4a7c15ull;
constexpr uint64_t kMul1 = 0xc2b2ae3d27d4eb4full;

// Two multiplications that run side by side, then the high half folded
// into the low half, which picks the bucket.
inline uint32_t mix(uint64_t a, uint64_t b, uint64_t length) noexcept {
  const uint64_t x = a * kMul0 ^ (b + length) * kMul1;
  return static_cast<uint32_t>(x ^ (x >> 32));
}

}  // namespace internal

// The key of the label data[start, end), where data[0, size) may be read:
// short labels are read as whole words from around them, the bytes outside
// masked off. The result depends on the label's bytes alone.
inline LabelKey label_key(const char* data, size_t start, size_t end,
                          size_t size) noexcept {
  LabelKey key;
  const size_t length = end - start;
  key.data = data + start;
  key.length = static_cast<uint32_t>(length);
  key.w1 = 0;
  if (length == 0) {
    key.w0 = 0;
  } else if (length <= 8) {
    if (end >= 8) {
      // The word that ends with the label, its leading bytes shifted out.
      key.w0 = load_le64(data + end - 8) >> (64 - 8 * length);
    } else if (start + 8 <= size) {
      // The word that starts with the label, its trailing bytes masked.
      key.w0 = length == 8 ? load_le64(data + start)
                           : load_le64(data + start) &
                                 ((uint64_t{1} << (8 * length)) - 1);
    } else {
      key.w0 = 0;
      for (size_t i = length; i-- > 0;) {
        key.w0 = key.w0 << 8 | static_cast<unsigned char>(key.data[i]);
      }
    }
  } else {
    // Both words lie inside the label; the second overlaps the first.
    key.w0 = load_le64(key.data);
    const uint64_t last = load_le64(data + end - 8);
    if (length <= kLabelInline) {
      key.w1 = last >> (8 * (kLabelInline - length));
    } else {
      // Long labels are compared by their bytes; their hash folds in every
      // word between the first and the last.
      uint64_t folded = key.w0;
      for (size_t i = 8; i + 8 < length; i += 8) {
        folded = (folded * internal::kMul0) ^ load_le64(key.data + i);
      }
      key.hash = internal::mix(folded, last, length);
      return key;
    }
  }
  key.hash = internal::mix(key.w0, key.w1, length);
  return key;
}

inline LabelKey label_key(std::string_view label) noexcept {
  return label_key(label.data(), 0, label.size(), label.size());
}

// Hash map from label text to an exclusively owned child node.
//
// One flat array of slots with linear probing, at most 3/4 full. A slot
// holds the label's hash, its length, the label itself (inline when it has
// at most 16 bytes, which almost every label has) and the child, so a lookup
// touches one slot and then the child: two cache lines per label of a walk.
class ChildMap {
 public:
  ChildMap() = default;
  ChildMap(const ChildMap&) = delete;
  ChildMap& operator=(const ChildMap&) = delete;
  ~ChildMap();

  // The child under exactly the key's label, or nullptr. Never creates an
  // entry.
  const RuleNode* find(const LabelKey& key) const noexcept {
    if (size_ == 0) return nullptr;
    const uint32_t mask = capacity_ - 1;
    for (uint32_t i = key.hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.child == nullptr) return nullptr;
      if (slot.hash == key.hash && slot.length == key.length &&
          (key.length <= kLabelInline
               ? slot.text.words[0] == key.w0 && slot.text.words[1] == key.w1
               : std::memcmp(slot.text.heap, key.data, key.length) == 0)) {
        return slot.child;
      }
    }
  }

  // The child under `label`, created empty when missing.
  RuleNode& get_or_insert(std::string_view label);

  size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  // Moves every child out (for iterative teardown) and empties the map.
  void release_children(std::vector<std::unique_ptr<RuleNode>>& out);

 private:
  struct Slot {
    uint32_t hash;
    uint32_t length;
    union {
      uint64_t words[2];  // as in LabelKey, for labels of up to kLabelInline
      char* heap;         // owned, for longer labels
    } text;
    RuleNode* child;  // owned; nullptr marks an empty slot
  };

  void grow();
  static void place(Slot* slots, uint32_t mask, const Slot& slot) noexcept;
  void free_slots() noexcept;

  Slot* slots_ = nullptr;
  uint32_t capacity_ = 0;  // 0 or a power of two
  uint32_t size_ = 0;
};

struct RuleNode {
  uint8_t icann_normal = 0;
  uint8_t icann_wildcard = 0;
  uint8_t icann_exception = 0;
  uint8_t private_normal = 0;
  uint8_t private_wildcard = 0;
  uint8_t private_exception = 0;
  ChildMap children;

  RuleNode() = default;
  RuleNode(const RuleNode&) = delete;
  RuleNode& operator=(const RuleNode&) = delete;
  // Frees the whole subtree without recursion, so keys of any depth are safe.
  ~RuleNode();

  // The flag for one section and kind, to set while building.
  uint8_t& flag(Section section, RuleKind kind) noexcept;

  // All six flags as a bit set (see flag_bit), read by name.
  unsigned flag_bits() const noexcept {
    return icann_normal * flag_bit(kIcann, kNormal) |
           icann_wildcard * flag_bit(kIcann, kWildcard) |
           icann_exception * flag_bit(kIcann, kException) |
           private_normal * flag_bit(kPrivate, kNormal) |
           private_wildcard * flag_bit(kPrivate, kWildcard) |
           private_exception * flag_bit(kPrivate, kException);
  }
};

// A compiled rule set is nothing but its root.
using Matcher = RuleNode;

// Adds one rule: walks or creates the path from the last label to the first
// and sets flag (section, kind) on the final node. Flags are only ever set,
// so insertion order does not matter and repeats change nothing.
void insert_rule(RuleNode& root, const std::vector<std::string>& labels,
                 Section section, RuleKind kind);

}  // namespace vorn
