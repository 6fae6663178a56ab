#include "rule_trie.h"

#include <cstring>
#include <stdexcept>

namespace vorn {

ChildMap::~ChildMap() {
  // RuleNode's destructor has already taken the children; what is left is
  // the slot array and any long labels.
  free_slots();
}

void ChildMap::free_slots() noexcept {
  if (slots_ == nullptr) return;
  for (uint32_t i = 0; i < capacity_; ++i) {
    Slot& slot = slots_[i];
    if (slot.child != nullptr) {
      if (slot.length > kLabelInline) delete[] slot.text.heap;
      delete slot.child;  // only reached for a map that still owns children
    }
  }
  delete[] slots_;
  slots_ = nullptr;
  capacity_ = size_ = 0;
}

void ChildMap::place(Slot* slots, uint32_t mask, const Slot& slot) noexcept {
  uint32_t i = slot.hash & mask;
  while (slots[i].child != nullptr) i = (i + 1) & mask;
  slots[i] = slot;
}

void ChildMap::grow() {
  const uint32_t capacity = capacity_ == 0 ? 2 : capacity_ * 2;
  Slot* slots = new Slot[capacity]();
  for (uint32_t i = 0; i < capacity_; ++i) {
    if (slots_[i].child != nullptr) place(slots, capacity - 1, slots_[i]);
  }
  delete[] slots_;
  slots_ = slots;
  capacity_ = capacity;
}

RuleNode& ChildMap::get_or_insert(std::string_view label) {
  if (label.size() > UINT32_MAX) throw std::length_error("label too long");
  const LabelKey key = label_key(label);
  if (const RuleNode* found = find(key)) {
    return *const_cast<RuleNode*>(found);
  }
  if ((size_ + 1) * 4 > capacity_ * 3) grow();

  // Allocate everything before touching the table, so a failure leaves the
  // map as it was.
  auto child = std::make_unique<RuleNode>();
  Slot slot{};
  slot.hash = key.hash;
  slot.length = key.length;
  if (label.size() > kLabelInline) {
    slot.text.heap = new char[label.size()];
    std::memcpy(slot.text.heap, label.data(), label.size());
  } else {
    slot.text.words[0] = key.w0;
    slot.text.words[1] = key.w1;
  }
  slot.child = child.release();
  place(slots_, capacity_ - 1, slot);
  ++size_;
  return *slot.child;
}

void ChildMap::release_children(std::vector<std::unique_ptr<RuleNode>>& out) {
  for (uint32_t i = 0; i < capacity_; ++i) {
    Slot& slot = slots_[i];
    if (slot.child == nullptr) continue;
    out.emplace_back(slot.child);
    slot.child = nullptr;
    if (slot.length > kLabelInline) delete[] slot.text.heap;
  }
  delete[] slots_;
  slots_ = nullptr;
  capacity_ = size_ = 0;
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

uint8_t& RuleNode::flag(Section section, RuleKind kind) noexcept {
  // Flags are set by their position, s * 3 + k.
  switch (section * 3 + kind) {
    case kIcann * 3 + kNormal:
      return icann_normal;
    case kIcann * 3 + kWildcard:
      return icann_wildcard;
    case kIcann * 3 + kException:
      return icann_exception;
    case kPrivate * 3 + kNormal:
      return private_normal;
    case kPrivate * 3 + kWildcard:
      return private_wildcard;
    default:
      return private_exception;
  }
}

void insert_rule(RuleNode& root, const std::vector<std::string>& labels,
                 Section section, RuleKind kind) {
  RuleNode* node = &root;
  for (size_t i = labels.size(); i-- > 0;) {
    node = &node->children.get_or_insert(labels[i]);
  }
  node->flag(section, kind) = 1;
}

}  // namespace vorn
