// A list of procedures ordered by an 8-bit value, lowest first, the newest
// first among equal values. Exit procedures, error procedures and signal
// handlers are kept in such lists.
#pragma once

#include <cstdint>
#include <list>

namespace qx::rt {

struct PriorityNode {
  uint8_t order;
  void* procedure;
  uintptr_t user_word;
};

class PriorityList {
 public:
  // Adds a node before the first node whose value is >= `order`. The node's
  // address stays valid until it is removed.
  PriorityNode* insert(uint8_t order, void* procedure, uintptr_t user_word = 0);

  // The node holding `procedure`, or null.
  PriorityNode* find(void* procedure);

  // Removes the node holding `procedure`; false when there is none.
  bool remove(void* procedure);

  // Takes the first node off the list into `*out`; false when empty.
  bool take_first(PriorityNode* out);

  // Removes every node whose procedure satisfies `pred`.
  template <typename Pred>
  void remove_if(Pred pred) {
    nodes_.remove_if([&](const PriorityNode& n) { return pred(n.procedure); });
  }

  bool empty() const { return nodes_.empty(); }
  const std::list<PriorityNode>& nodes() const { return nodes_; }

 private:
  std::list<PriorityNode> nodes_;
};

// The ordering value of a priority for the "posted" form of the lists: 255
// minus the priority, priorities above 255 counting as 255, so a higher
// priority runs earlier.
inline uint8_t posted_order(uint32_t priority) {
  return static_cast<uint8_t>(255 - (priority > 255 ? 255 : priority));
}

}  // namespace qx::rt
