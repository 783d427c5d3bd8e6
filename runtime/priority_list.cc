/*
 * Keeps nodes sorted as they are inserted, so taking the first needs no search.
 */
#include "runtime/priority_list.h"

namespace qx::rt {

PriorityNode* PriorityList::insert(uint8_t order, void* procedure, uintptr_t user_word) {
  // Stopping at an equal value puts the newcomer ahead of its equals: 20 added to 10, 20, 30
  // becomes the second node.
  auto pos = nodes_.begin();
  while (pos != nodes_.end() && pos->order < order) ++pos;
  return &*nodes_.insert(pos, PriorityNode{order, procedure, user_word});
}

PriorityNode* PriorityList::find(void* procedure) {
  for (PriorityNode& n : nodes_)
    if (n.procedure == procedure) return &n;
  return nullptr;
}

bool PriorityList::remove(void* procedure) {
  for (auto it = nodes_.begin(); it != nodes_.end(); ++it) {
    if (it->procedure == procedure) {
      nodes_.erase(it);
      return true;
    }
  }
  return false;
}

bool PriorityList::take_first(PriorityNode* out) {
  if (nodes_.empty()) return false;
  *out = nodes_.front();
  nodes_.pop_front();
  return true;
}

}  // namespace qx::rt
