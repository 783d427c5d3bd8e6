/*
 * Serves the nodes of one file by looking in the cache, then among the changed nodes waiting in
 * pending_, then on disk. Changed nodes are marked in the cache or queued in pending_, and settle
 * moves the queue into the cache or writes it. Disk images pass through the one buffer image_, so
 * its content must be used up before any call that can write a node.
 */
#include "filehandler/module/indexed/node_store.h"

#include <cstring>

#include "runtime/big_endian.h"

namespace qx::fh::indexed {

// The caches can outlive this store and hold a raw pointer to it as writer, so its slots have to
// go first. Nothing is written here; changes worth keeping need a flush before.
NodeStore::~NodeStore() { forget(); }

void NodeStore::first_access() {
  if (decayed_) return;
  decayed_ = true;
  for (auto& c : caches_) c->decay();
}

uint16_t NodeStore::get(uint8_t key, uint32_t pos, int level, int depth, NodeRef* out) {
  first_access();
  uint32_t ns = header_->node_size;
  if (pos == 0 || pos % ns != 0 || pos >= header_->index_end) return kCorrupt;
  NodeCache& c = cache(key);
  if (NodeRef n = c.find(file_, pos, depth)) {
    if (level >= 0 && n->level() != level) return kCorrupt;
    *out = std::move(n);
    return 0;
  }
  // A waiting node is newer than its disk image, which may not even exist after create, so it must
  // be found before the read.
  for (auto& p : pending_)
    if (p.second->position() == pos) {
      if (level >= 0 && p.second->level() != level) return kCorrupt;
      *out = p.second;
      return 0;
    }
  if (static_cast<uint64_t>(pos) + ns > index_->size() || index_->read(pos, image_.data(), ns) != 0)
    return kCorrupt;
  auto n = std::make_shared<Node>(&(*codecs_)[key], pos, 0);
  if (!n->decode(image_.data(), level)) return kCorrupt;
  bool placed;
  // Placing the node can write out another one through image_, which is why decoding comes first.
  if (uint16_t rc = c.put(file_, this, n, false, depth, &placed)) return rc;
  *out = std::move(n);
  return 0;
}

uint16_t NodeStore::create(uint8_t key, uint8_t level, NodeRef* out) {
  first_access();
  uint32_t ns = header_->node_size;
  uint32_t pos;
  if (header_->free_nodes != 0) {
    pos = header_->free_nodes;
    if (pos % ns != 0 || pos >= header_->index_end || index_->read(pos, image_.data(), ns) != 0 ||
        image_[ns - 4] != kFreeNodeMark || (image_[ns - 3] & 0x7F) != kFreeNodeLevel)
      return kCorrupt;
    header_->free_nodes = load_be32(image_.data() + 2);
  } else {
    if (header_->index_end >= kAddressLimit - ns + 1) return kBeyondLimit;
    pos = header_->index_end;
    header_->index_end += ns;
  }
  auto n = std::make_shared<Node>(&(*codecs_)[key], pos, level);
  changed = true;
  dirty(key, n);
  *out = std::move(n);
  return 0;
}

uint16_t NodeStore::release(uint8_t key, const NodeRef& node) {
  uint32_t ns = header_->node_size;
  uint32_t pos = node->position();
  // The node must leave both the cache and the queue, or a later settle would write it over the
  // free-list image.
  cache(key).drop(file_, pos);
  for (size_t i = 0; i < pending_.size(); ++i)
    if (pending_[i].second == node) {
      pending_.erase(pending_.begin() + i);
      break;
    }
  std::memset(image_.data(), 0, ns);
  store_be16(image_.data(), 6);
  store_be32(image_.data() + 2, header_->free_nodes);
  image_[ns - 4] = kFreeNodeMark;
  image_[ns - 3] = kFreeNodeLevel;
  header_->free_nodes = pos;
  changed = true;
  return index_->write(pos, image_.data(), ns);
}

void NodeStore::dirty(uint8_t key, const NodeRef& node) {
  changed = true;
  if (cache(key).mark_dirty(file_, node->position())) return;
  for (auto& p : pending_)
    if (p.second == node) return;
  pending_.emplace_back(key, node);
}

uint16_t NodeStore::settle(bool write_all) {
  uint16_t first = 0;
  std::vector<std::pair<uint8_t, NodeRef>> left;
  left.swap(pending_);
  // `left` keeps a reference to each node, so one placed in this loop cannot be replaced by a
  // later one. When no buffer can take a node it is written directly; failures go back to
  // pending_.
  for (auto& p : left) {
    bool placed = false;
    uint16_t rc = cache(p.first).put(file_, this, p.second, true, 1, &placed);
    if (rc == 0 && !placed) rc = write_node(*p.second);
    if (rc != 0) {
      pending_.push_back(p);
      if (first == 0) first = rc;
    }
  }
  if (write_all) {
    for (auto& c : caches_)
      if (uint16_t rc = c->flush(file_); rc != 0 && first == 0) first = rc;
  }
  return first;
}

uint16_t NodeStore::flush() {
  uint16_t first = settle(true);
  for (auto& p : pending_)
    if (uint16_t rc = write_node(*p.second); rc != 0 && first == 0) first = rc;
  return first;
}

void NodeStore::forget() {
  pending_.clear();
  for (auto& c : caches_) c->drop_file(file_);
}

uint16_t NodeStore::write_node(Node& n) {
  // A node never written gets true, otherwise the flag flips. It is stored only after success, so
  // a retry uses the same value.
  bool f = n.written ? !n.flag : true;
  n.encode(image_.data(), f);
  uint16_t rc = index_->write(n.position(), image_.data(), header_->node_size);
  if (rc == 0) {
    n.flag = f;
    n.written = true;
  }
  return rc;
}

}  // namespace qx::fh::indexed
