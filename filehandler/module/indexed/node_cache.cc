/*
 * Keeps decoded nodes in a fixed array of slots, with a map from file and position to slot index
 * that has to change together with the slots. A lookup raises a node's priority, decay lowers
 * priorities between operations, and put replaces the lowest one that nobody else holds. A dirty
 * node is written through its slot's writer when it is replaced or flushed; dropping discards it
 * unwritten.
 */
#include "filehandler/module/indexed/node_cache.h"

#include <map>

namespace qx::fh::indexed {

// Two buffers are the minimum whatever the size. 65536 bytes with 512-byte nodes give 65530 / 529
// = 123 buffers.
uint32_t NodeCache::buffers_for(uint32_t node_size, uint32_t bytes) {
  uint32_t n = bytes > 6 ? (bytes - 6) / (node_size + 17) : 0;
  return n < 2 ? 2 : n;
}

NodeCache::NodeCache(uint32_t node_size, uint32_t bytes)
    : node_size_(node_size), slots_(buffers_for(node_size, bytes)) {
  where_.reserve(slots_.size() * 2);
}

// Nodes near the root gain most: 16 at depth 0, 13 at depth 3, never less than 1. From 128 up the
// value drops by 127 instead, so 130 becomes 3 and the byte cannot overflow.
void NodeCache::raise(Slot& s, int depth) {
  if (s.priority < 128) {
    int step = 16 - depth;
    if (step < 1) step = 1;
    s.priority = static_cast<uint8_t>(s.priority + step);
  } else {
    s.priority = static_cast<uint8_t>(s.priority - 127);
  }
}

NodeRef NodeCache::find(uint32_t file, uint32_t position, int depth) {
  auto it = where_.find(id(file, position));
  if (it == where_.end()) return nullptr;
  Slot& s = slots_[it->second];
  raise(s, depth);
  return s.node;
}

uint16_t NodeCache::put(uint32_t file, NodeWriter* writer, const NodeRef& node, bool dirty,
                        int depth, bool* placed) {
  *placed = false;
  auto it = where_.find(id(file, node->position()));
  if (it != where_.end()) {
    Slot& s = slots_[it->second];
    s.node = node;
    s.dirty = s.dirty || dirty;
    *placed = true;
    return 0;
  }
  // The buffer with the lowest priority (first in order) that no
  // operation holds.
  int victim = -1;
  // A reference count above one means that someone besides the slot holds the node. Ties go to the
  // earliest slot, and an empty slot ends the search at once.
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    const Slot& s = slots_[i];
    if (s.node && s.node.use_count() > 1) continue;
    if (victim < 0 || s.priority < slots_[victim].priority) victim = static_cast<int>(i);
    if (!s.node) {
      victim = static_cast<int>(i);
      break;
    }
  }
  if (victim < 0) return 0;
  Slot& s = slots_[victim];
  if (s.node) {
    if (s.dirty) {
      // A failed write returns before anything changes, so the old node stays cached and dirty.
      if (uint16_t rc = s.writer->write_node(*s.node)) return rc;
    }
    where_.erase(id(s.file, s.node->position()));
  }
  s.node = node;
  s.writer = writer;
  s.file = file;
  s.dirty = dirty;
  raise(s, depth);
  where_[id(file, node->position())] = static_cast<uint32_t>(victim);
  *placed = true;
  return 0;
}

bool NodeCache::mark_dirty(uint32_t file, uint32_t position) {
  auto it = where_.find(id(file, position));
  if (it == where_.end()) return false;
  slots_[it->second].dirty = true;
  return true;
}

void NodeCache::set_priority(uint32_t file, uint32_t position, uint8_t priority) {
  auto it = where_.find(id(file, position));
  if (it != where_.end()) slots_[it->second].priority = priority;
}

void NodeCache::drop(uint32_t file, uint32_t position) {
  auto it = where_.find(id(file, position));
  if (it == where_.end()) return;
  Slot& s = slots_[it->second];
  s = Slot();
  where_.erase(it);
}

uint16_t NodeCache::flush(uint32_t file) {
  uint16_t first = 0;
  for (Slot& s : slots_) {
    if (!s.node || s.file != file || !s.dirty) continue;
    uint16_t rc = s.writer->write_node(*s.node);
    if (rc == 0)
      s.dirty = false;
    else if (first == 0)
      first = rc;
  }
  return first;
}

void NodeCache::drop_file(uint32_t file) {
  for (Slot& s : slots_) {
    if (!s.node || s.file != file) continue;
    where_.erase(id(s.file, s.node->position()));
    s = Slot();
  }
}

void NodeCache::decay() {
  for (Slot& s : slots_)
    if (s.priority > 1) s.priority = static_cast<uint8_t>((2 * s.priority + 1) / 3);
}

std::shared_ptr<NodeCache> shared_node_cache(uint32_t node_size, uint32_t bytes) {
  static std::map<uint32_t, std::weak_ptr<NodeCache>> caches;
  std::weak_ptr<NodeCache>& w = caches[node_size];
  // The map holds only weak references, so `bytes` counts just when no cache of this node size is
  // alive.
  if (auto c = w.lock()) return c;
  auto c = std::make_shared<NodeCache>(node_size, bytes);
  w = c;
  return c;
}

}  // namespace qx::fh::indexed
