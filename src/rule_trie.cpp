#include "rule_trie.h"

namespace vorn {

const RuleNode* ChildMap::find_hashed(std::string_view label,
                                      uint32_t h) const noexcept {
  if (slots_.empty()) {
    for (const Entry& e : entries_) {
      if (e.hash == h && e.label == label) return e.child.get();
    }
    return nullptr;
  }
  const size_t mask = slots_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    uint32_t s = slots_[i];
    if (s == 0) return nullptr;
    const Entry& e = entries_[s - 1];
    if (e.hash == h && e.label == label) return e.child.get();
  }
}

void ChildMap::rebuild_index() {
  size_t cap = 16;
  while (cap < entries_.size() * 2) cap *= 2;
  slots_.assign(cap, 0);
  const size_t mask = cap - 1;
  for (size_t j = 0; j < entries_.size(); ++j) {
    size_t i = entries_[j].hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = static_cast<uint32_t>(j + 1);
  }
}

RuleNode& ChildMap::get_or_insert(std::string_view label) {
  const uint32_t h = hash(label);
  if (const RuleNode* found = find_hashed(label, h)) {
    return *const_cast<RuleNode*>(found);
  }
  auto child = std::make_unique<RuleNode>();
  RuleNode* raw = child.get();
  entries_.push_back(Entry{h, std::string(label), std::move(child)});
  if (entries_.size() > kLinearMax &&
      (slots_.empty() || entries_.size() * 2 > slots_.size())) {
    rebuild_index();
  } else if (!slots_.empty()) {
    const size_t mask = slots_.size() - 1;
    size_t i = h & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = static_cast<uint32_t>(entries_.size());
  }
  return *raw;
}

void ChildMap::release_children(std::vector<std::unique_ptr<RuleNode>>& out) {
  for (Entry& e : entries_) out.push_back(std::move(e.child));
  std::vector<Entry>().swap(entries_);
  std::vector<uint32_t>().swap(slots_);
}

RuleNode::~RuleNode() {
  if (children.empty()) return;
  // Explicit stack instead of recursion: a key of a million labels would
  // otherwise need a million nested destructor frames.
  std::vector<std::unique_ptr<RuleNode>> stack;
  children.release_children(stack);
  while (!stack.empty()) {
    std::unique_ptr<RuleNode> node = std::move(stack.back());
    stack.pop_back();
    node->children.release_children(stack);
    // `node` now has no children, so its destructor returns at once.
  }
}

uint8_t& RuleNode::flag(int section, int kind) noexcept {
  switch (section * 3 + kind) {
    case 0: return icann_normal;
    case 1: return icann_wildcard;
    case 2: return icann_exception;
    case 3: return private_normal;
    case 4: return private_wildcard;
    default: return private_exception;
  }
}

void insert_rule(RuleNode& root, const std::vector<std::string>& labels,
                 int section, int kind) {
  RuleNode* node = &root;
  for (size_t i = labels.size(); i-- > 0;) {
    node = &node->children.get_or_insert(labels[i]);
  }
  node->flag(section, kind) = 1;
}

}  // namespace vorn
