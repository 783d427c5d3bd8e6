// The B-tree of one key: searches that leave a path from the root to an
// entry, stepping along the leaves, and inserting and removing entries
// with the splits (and node removals) they cause.
//
// Each entry of a higher node carries the highest key (and occurrence) of
// its child as it was when the entry was made; every key in child i lies
// above entry i-1's key and not above entry i's. When an entry above every
// key of a node is inserted, the last separator on its way down is raised
// to it, so the last separator of a node is never below a key under it.
#pragma once

#include <cstdint>
#include <vector>

#include "filehandler/module/indexed/keys.h"
#include "filehandler/module/indexed/node_store.h"

namespace qx::fh::indexed {

struct PathStep {
  NodeRef node;
  uint32_t index;
};
using Path = std::vector<PathStep>;  // root first; the last step is the leaf

// A search target: a key value (compared over `length` bytes) and an
// occurrence, where -1 lies below every occurrence and 1 << 32 above.
struct Target {
  const uint8_t* key;
  uint32_t length;
  int64_t occurrence;
};
constexpr int64_t kBelowAll = -1;
constexpr int64_t kAboveAll = int64_t(1) << 32;

class Tree {
 public:
  Tree(NodeStore* store, const Key* key, const NodeCodec* codec, uint8_t number, int max_levels)
      : store_(store), key_(key), codec_(codec), number_(number), max_levels_(max_levels) {}

  // The first entry not below `t` (`strict`: above `t`). `found` false
  // when there is none (the path is then empty).
  uint16_t seek(const Target& t, bool strict, Path* path, bool* found);
  // Steps to the next (previous) entry; `found` false past the end.
  uint16_t next(Path* path, bool* found);
  uint16_t previous(Path* path, bool* found);
  // The last entry of the tree and the first, as paths.
  uint16_t last(Path* path, bool* found);
  uint16_t first(Path* path, bool* found);

  // The entry a path ends at.
  static const Node& leaf(const Path& p) { return *p.back().node; }
  static uint32_t at(const Path& p) { return p.back().index; }

  // Whether an insert (or removal) could need a new level beyond the limit,
  // or nodes beyond the address limit: 9/047 or "24", checked before any
  // change. `new_nodes` is increased by the nodes it could take.
  uint16_t headroom(uint32_t* new_nodes);

  uint16_t insert(const uint8_t* key, uint32_t occurrence, uint32_t pointer, bool sequential);
  // Removes the entry (key, occurrence) that points at `pointer`; with
  // `scan` the occurrence is not known and the duplicates of the value are
  // searched for the pointer. 9/041 when the entry is not there.
  uint16_t remove(const uint8_t* key, uint32_t occurrence, uint32_t pointer, bool scan);

  int compare(const Node& n, uint32_t i, const Target& t) const;
  uint32_t root() const { return key_->root; }
  int depth_of_root(int* levels);

 private:
  uint16_t load(uint32_t pos, int level, int depth, NodeRef* out) {
    return store_->get(number_, pos, level, depth, out);
  }
  uint16_t descend_edge(Path* path, bool leftmost);
  uint16_t fix_up(Path& path, bool sequential);
  uint16_t split(Path& path, size_t d, bool sequential);

  NodeStore* store_;
  const Key* key_;
  const NodeCodec* codec_;
  uint8_t number_;
  int max_levels_;
};

}  // namespace qx::fh::indexed
