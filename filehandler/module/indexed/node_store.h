// The index nodes of one open file: reading them through the file's node
// caches, creating and freeing them (the free node list), and writing
// changed ones back. Changes made by an operation stay in the cache (or,
// when the cache cannot take them, with the store) until `settle`.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "filehandler/module/indexed/byte_file.h"
#include "filehandler/module/indexed/format.h"
#include "filehandler/module/indexed/node_cache.h"

namespace qx::fh::indexed {

// A free node: used length 6, the next free node at offset 2, and this
// trailer in place of a key number and level.
constexpr uint8_t kFreeNodeMark = 0xFE;
constexpr uint8_t kFreeNodeLevel = 0x7D;

class NodeStore final : public NodeWriter {
 public:
  NodeStore(ByteFile* index, IndexHeader* header, uint32_t file_id)
      : index_(index), header_(header), file_(file_id), image_(header->node_size) {}
  ~NodeStore();

  void set_codecs(const std::vector<NodeCodec>* codecs) { codecs_ = codecs; }
  void set_caches(std::vector<std::shared_ptr<NodeCache>> caches) { caches_ = std::move(caches); }
  uint32_t cache_count() const { return static_cast<uint32_t>(caches_.size()); }

  // The node of `key` at `position`; `level` is the level the path expects
  // (-1: any). 9/041 for a position outside the file or a node that fails
  // its checks.
  uint16_t get(uint8_t key, uint32_t position, int level, int depth, NodeRef* out);
  // A new empty node (from the free node list, else at the end).
  uint16_t create(uint8_t key, uint8_t level, NodeRef* out);
  // Gives a node back to the free node list (written at once).
  uint16_t release(uint8_t key, const NodeRef& node);
  void dirty(uint8_t key, const NodeRef& node);
  void set_priority(uint8_t key, const NodeRef& node, uint8_t p) {
    cache(key).set_priority(file_, node->position(), p);
  }
  // Ends an operation: changed nodes that stayed outside the cache go into
  // it; with `write_all` every changed node is written.
  uint16_t settle(bool write_all);
  // The first node access of an operation decays the priorities.
  void begin_operation() { decayed_ = false; }
  // Writes every changed node and forgets the file's buffers.
  uint16_t flush();
  void forget();

  uint16_t write_node(Node& node) override;
  uint32_t file_id() const { return file_; }
  bool changed = false;  // the index changed since the header was written

 private:
  NodeCache& cache(uint8_t key) { return *caches_[key % caches_.size()]; }
  void first_access();

  ByteFile* index_;
  IndexHeader* header_;
  uint32_t file_;
  const std::vector<NodeCodec>* codecs_ = nullptr;
  std::vector<std::shared_ptr<NodeCache>> caches_;
  std::vector<std::pair<uint8_t, NodeRef>> pending_;
  std::vector<uint8_t> image_;
  bool decayed_ = false;
};

}  // namespace qx::fh::indexed
