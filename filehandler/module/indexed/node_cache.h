// The node cache: a fixed number of buffers, each holding one decoded
// node of some open file, replaced by priority. Files with the same node
// size share one cache unless they ask for caches of their own.
//
// A buffer whose node is also held by a running operation (a path being
// followed or changed) is never chosen for replacement; when every buffer
// is held, a node read by the operation simply stays outside the cache
// and the operation keeps it, so that no operation needs more buffers than
// the cache has.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "filehandler/module/indexed/node.h"

namespace qx::fh::indexed {

using NodeRef = std::shared_ptr<Node>;

// Writes a node of its file back (when a dirty buffer is replaced).
class NodeWriter {
 public:
  virtual uint16_t write_node(Node& node) = 0;

 protected:
  ~NodeWriter() = default;
};

class NodeCache {
 public:
  // `bytes`: the cache size; the number of buffers follows from it.
  NodeCache(uint32_t node_size, uint32_t bytes);

  static uint32_t buffers_for(uint32_t node_size, uint32_t bytes);
  uint32_t buffers() const { return static_cast<uint32_t>(slots_.size()); }
  uint32_t node_size() const { return node_size_; }

  // The cached node of `file` at `position`, its priority raised; null
  // when not cached.
  NodeRef find(uint32_t file, uint32_t position, int depth);
  // Places `node` into the cache (after a read or creation). A dirty
  // buffer that is replaced is written through its writer first; the
  // writer's status is returned (0 success). `placed` tells whether the
  // node went into a buffer.
  uint16_t put(uint32_t file, NodeWriter* writer, const NodeRef& node, bool dirty, int depth,
               bool* placed);
  // Marks a cached node dirty; false when it is not cached.
  bool mark_dirty(uint32_t file, uint32_t position);
  void set_priority(uint32_t file, uint32_t position, uint8_t priority);
  // Drops the node (a node given back to the free list), dirty or not.
  void drop(uint32_t file, uint32_t position);
  // Writes every dirty buffer of `file`; the first failure is returned and
  // the buffer stays dirty.
  uint16_t flush(uint32_t file);
  // Forgets every buffer of `file` (after flush, at CLOSE).
  void drop_file(uint32_t file);
  // The priority decay at the first node access of an operation.
  void decay();

 private:
  struct Slot {
    NodeRef node;
    NodeWriter* writer = nullptr;
    uint32_t file = 0;
    uint8_t priority = 0;
    bool dirty = false;
  };
  static uint64_t id(uint32_t file, uint32_t position) {
    return static_cast<uint64_t>(file) << 32 | position;
  }
  static void raise(Slot& s, int depth);

  uint32_t node_size_;
  std::vector<Slot> slots_;
  std::unordered_map<uint64_t, uint32_t> where_;
};

// The cache shared by files of `node_size` (created on first use with
// `bytes`, released when the last file lets go of it).
std::shared_ptr<NodeCache> shared_node_cache(uint32_t node_size, uint32_t bytes);

}  // namespace qx::fh::indexed
