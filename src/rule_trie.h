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
// rules are about that name: flag s * 3 + k for section s (0 ICANN,
// 1 PRIVATE) and kind k (0 normal, 1 wildcard, 2 exception). The root stands
// for the empty name and never carries a flag.
//
// Children live in a small open-addressing hash table keyed by the label's
// bytes. Lookups take a string_view, so walking a host name never copies a
// label. A finished trie is never modified.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

struct RuleNode;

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

  // The child under exactly `label`, or nullptr. Never creates an entry.
  const RuleNode* find(std::string_view label) const noexcept {
    return find_hashed(label, hash(label));
  }

  // The same, with `h` = hash(label) already computed by the caller.
  const RuleNode* find_hashed(std::string_view label,
                              uint32_t h) const noexcept {
    if (size_ == 0) return nullptr;
    const uint32_t mask = capacity_ - 1;
    for (uint32_t i = h & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.child == nullptr) return nullptr;
      if (slot.hash == h && slot.label() == label) return slot.child;
    }
  }

  // The child under `label`, created empty when missing.
  RuleNode& get_or_insert(std::string_view label);

  size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  // Moves every child out (for iterative teardown) and empties the map.
  void release_children(std::vector<std::unique_ptr<RuleNode>>& out);

  // FNV-1a over the label's bytes from last to first: labels are short, so
  // a byte loop beats anything wider, and the matcher computes it while it
  // scans a host name backwards for the next dot.
  static constexpr uint32_t kHashSeed = 2166136261u;
  static constexpr uint32_t hash_step(uint32_t h, unsigned char c) noexcept {
    return (h ^ c) * 16777619u;
  }
  static uint32_t hash(std::string_view s) noexcept {
    uint32_t h = kHashSeed;
    for (size_t i = s.size(); i-- > 0;) {
      h = hash_step(h, static_cast<unsigned char>(s[i]));
    }
    return h;
  }

 private:
  static constexpr uint32_t kInline = 16;
  struct Slot {
    uint32_t hash;
    uint32_t length;
    union {
      char inline_text[kInline];
      char* heap_text;  // owned, for labels longer than kInline
    };
    RuleNode* child;  // owned; nullptr marks an empty slot

    std::string_view label() const noexcept {
      return std::string_view(length <= kInline ? inline_text : heap_text,
                              length);
    }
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

  // Flag for section s (0, 1) and kind k (0, 1, 2), both already validated.
  uint8_t& flag(int section, int kind) noexcept;
};

// A compiled rule set is nothing but its root.
using Matcher = RuleNode;

// Adds one rule: walks or creates the path from the last label to the first
// and sets flag (section, kind) on the final node. Flags are only ever set,
// so insertion order does not matter and repeats change nothing.
void insert_rule(RuleNode& root, const std::vector<std::string>& labels,
                 int section, int kind);

}  // namespace vorn
