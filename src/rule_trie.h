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
class ChildMap {
 public:
  ChildMap() = default;
  ChildMap(const ChildMap&) = delete;
  ChildMap& operator=(const ChildMap&) = delete;

  // The child under exactly `label`, or nullptr. Never creates an entry.
  const RuleNode* find(std::string_view label) const noexcept {
    if (entries_.empty()) return nullptr;
    return find_hashed(label, hash(label));
  }

  // The same, with `h` = hash(label) already computed by the caller.
  const RuleNode* find_hashed(std::string_view label, uint32_t h) const noexcept;

  // The child under `label`, created empty when missing.
  RuleNode& get_or_insert(std::string_view label);

  size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }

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
  struct Entry {
    uint32_t hash;
    std::string label;
    std::unique_ptr<RuleNode> child;
  };
  // Tables this small are scanned; larger ones get a slot index.
  static constexpr size_t kLinearMax = 8;

  void rebuild_index();

  std::vector<Entry> entries_;
  // Open addressing over entries_: 0 = empty, otherwise entry index + 1.
  // Power-of-two size, load kept at most 1/2.
  std::vector<uint32_t> slots_;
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
