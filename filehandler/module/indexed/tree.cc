/*
 * Finds, inserts and removes entries by walking from the root to a leaf with a binary search in
 * each node, recording node and index per level in a Path. Stepping climbs that path to a node
 * with another entry and descends again along the near edge. Insert and remove change the leaf and
 * then let fix_up go back up the path, splitting nodes that overflow and releasing empty ones. The
 * root keeps its position throughout. Changes made before an error are not undone, so headroom
 * belongs before them.
 */
#include "filehandler/module/indexed/tree.h"

namespace qx::fh::indexed {

// Tells how entry i lies relative to the target. For a unique or partial key the occurrence counts
// only when it is one of the two extremes, which put all equal keys on one side: with kAboveAll an
// equal entry is below the target, so a search passes the whole run.
int Tree::compare(const Node& n, uint32_t i, const Target& t) const {
  int r = key_->compare(n.key(i), t.key, t.length);
  if (r != 0 || !key_->duplicates || t.length < key_->length) {
    if (r == 0 && t.occurrence == kAboveAll) return -1;
    if (r == 0 && t.occurrence == kBelowAll) return 1;
    return r;
  }
  int64_t o = n.occurrence(i);
  return o < t.occurrence ? -1 : o > t.occurrence ? 1 : 0;
}

int Tree::depth_of_root(int* levels) {
  NodeRef r;
  if (load(key_->root, -1, 0, &r) != 0) return -1;
  *levels = r->level() + 1;
  return 0;
}

uint16_t Tree::seek(const Target& t, bool strict, Path* path, bool* found) {
  path->clear();
  *found = false;
  NodeRef n;
  if (uint16_t rc = load(key_->root, -1, 0, &n)) return rc;
  for (;;) {
    // binary search: first i with compare >= 0 (> 0 when strict)
    uint32_t lo = 0, hi = n->count();
    while (lo < hi) {
      uint32_t mid = (lo + hi) / 2;
      int c = compare(*n, mid, t);
      if (c < 0 || (strict && c == 0))
        lo = mid + 1;
      else
        hi = mid;
    }
    int level = n->level();
    path->push_back({n, lo});
    // This happens below the root too, as removals leave separators standing. With separator 30
    // over a leaf holding 10 and 20, a search for 25 ends here at index 2; the index becomes 1 and
    // next() moves on in the parent.
    if (lo == n->count()) {
      // Nothing here reaches the target: the answer starts the next subtree.
      path->back().index = n->count() == 0 ? 0 : n->count() - 1;
      return next(path, found);
    }
    if (level == 0) break;
    NodeRef child;
    if (uint16_t rc = load(n->pointer(lo), level - 1, static_cast<int>(path->size()), &child))
      return rc;
    n = std::move(child);
  }
  *found = true;
  return 0;
}

uint16_t Tree::descend_edge(Path* path, bool leftmost) {
  for (;;) {
    PathStep& s = path->back();
    const Node& n = *s.node;
    if (n.leaf()) return 0;
    NodeRef child;
    if (uint16_t rc = load(n.pointer(s.index), n.level() - 1, static_cast<int>(path->size()),
                           &child))
      return rc;
    // Only the root may be empty; for a child without entries count() - 1 would wrap.
    if (child->empty()) return kCorrupt;
    uint32_t i = leftmost ? 0 : child->count() - 1;
    path->push_back({std::move(child), i});
  }
}

uint16_t Tree::next(Path* path, bool* found) {
  *found = false;
  if (path->empty()) return 0;
  // A leaf reached by a search that ran past it counts as "before index".
  while (!path->empty()) {
    PathStep& s = path->back();
    if (s.index + 1 < s.node->count()) {
      ++s.index;
      if (uint16_t rc = descend_edge(path, true)) return rc;
      *found = true;
      return 0;
    }
    path->pop_back();
  }
  return 0;
}

uint16_t Tree::previous(Path* path, bool* found) {
  *found = false;
  while (!path->empty()) {
    PathStep& s = path->back();
    if (s.index > 0 && s.index <= s.node->count()) {
      --s.index;
      if (uint16_t rc = descend_edge(path, false)) return rc;
      *found = true;
      return 0;
    }
    path->pop_back();
  }
  return 0;
}

uint16_t Tree::first(Path* path, bool* found) {
  path->clear();
  *found = false;
  NodeRef r;
  if (uint16_t rc = load(key_->root, -1, 0, &r)) return rc;
  if (r->empty()) return 0;
  path->push_back({r, 0});
  if (uint16_t rc = descend_edge(path, true)) return rc;
  *found = true;
  return 0;
}

uint16_t Tree::last(Path* path, bool* found) {
  path->clear();
  *found = false;
  NodeRef r;
  if (uint16_t rc = load(key_->root, -1, 0, &r)) return rc;
  if (r->empty()) return 0;
  path->push_back({r, r->count() - 1});
  if (uint16_t rc = descend_edge(path, false)) return rc;
  *found = true;
  return 0;
}

// With three levels this adds 4: one new node for the leaf, one for the middle level and two for
// the root. The number is added, so several trees can share one total.
uint16_t Tree::headroom(uint32_t* new_nodes) {
  NodeRef r;
  if (uint16_t rc = load(key_->root, -1, 0, &r)) return rc;
  int levels = r->level() + 1;
  // A change can split one node per level (a removal as well as an insert,
  // since a re-encoded neighbour can grow) and a split root adds a level
  // (two new nodes). The root splits only when it cannot take one more
  // entry and one raised separator.
  if (levels >= max_levels_ && r->used() + 2 * codec_->max_entry_size() > codec_->limit())
    return kTooDeep;
  *new_nodes += static_cast<uint32_t>(levels) + 1;
  return 0;
}

// An equal key is not refused: the lower bound puts the new entry in front of it, so uniqueness is
// for the caller to check.
uint16_t Tree::insert(const uint8_t* key, uint32_t occ, uint32_t ptr, bool sequential) {
  Target t{key, key_->length, occ};
  Path path;
  NodeRef n;
  if (uint16_t rc = load(key_->root, -1, 0, &n)) return rc;
  for (;;) {
    uint32_t lo = 0, hi = n->count();
    while (lo < hi) {
      uint32_t mid = (lo + hi) / 2;
      if (compare(*n, mid, t) < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    if (n->leaf()) {
      n->insert(lo, key, occ, ptr);
      store_->dirty(number_, n);
      path.push_back({n, lo});
      break;
    }
    if (n->empty()) return kCorrupt;
    if (lo == n->count()) {
      lo = n->count() - 1;
      n->set_key(lo, key, occ);
      store_->dirty(number_, n);
    }
    path.push_back({n, lo});
    NodeRef child;
    if (uint16_t rc = load(n->pointer(lo), n->level() - 1, static_cast<int>(path.size()), &child))
      return rc;
    n = std::move(child);
  }
  return fix_up(path, sequential);
}

uint16_t Tree::remove(const uint8_t* key, uint32_t occ, uint32_t ptr, bool scan) {
  // Starting below all occurrences lands on the first entry with this value; a scan then steps
  // through its duplicates until the pointer matches.
  Target t{key, key_->length, scan ? kBelowAll : static_cast<int64_t>(occ)};
  if (!key_->duplicates) t.occurrence = kBelowAll;
  Path path;
  bool found;
  if (uint16_t rc = seek(t, false, &path, &found)) return rc;
  for (;;) {
    if (!found) return kCorrupt;
    const Node& l = leaf(path);
    uint32_t i = at(path);
    if (key_->compare(l.key(i), key) != 0) return kCorrupt;
    if (l.pointer(i) == ptr && (scan || !key_->duplicates || l.occurrence(i) == occ)) break;
    if (!scan) return kCorrupt;
    if (uint16_t rc = next(&path, &found)) return rc;
  }
  PathStep& s = path.back();
  s.node->erase(s.index);
  store_->dirty(number_, s.node);
  return fix_up(path, false);
}

uint16_t Tree::split(Path& path, size_t d, bool sequential) {
  NodeRef node = path[d].node;
  const NodeCodec& c = *codec_;
  uint32_t u = c.node_size - 6;
  uint32_t e = c.fixed_size();
  // Aims at about half of the node, or two thirds when sequential. With 512-byte nodes and 14-byte
  // entries u is 506: q is 19 and target 255, or q is 25 and target 339.
  uint32_t q = sequential ? (2 * u) / (3 * e) + 1 : u / (2 * e) + 1;
  uint32_t target = 2 + (q - 1) * e + 1;
  uint32_t s = choose_split(*node, target);
  if (s == 0) return kCorrupt;
  if (d == 0) {
    // The root keeps its position: its halves move to two new nodes.
    if (node->level() + 1 >= max_levels_) return kTooDeep;
    NodeRef lower, upper;
    if (uint16_t rc = store_->create(number_, node->level(), &lower)) return rc;
    if (uint16_t rc = store_->create(number_, node->level(), &upper)) return rc;
    // Both new nodes were created at the root's old level, so that level is raised only
    // afterwards. The emptied root then gets one separator for each half.
    node->split_lower_into(s, lower.get());
    node->move_all_into(upper.get());
    node->set_level(static_cast<uint8_t>(node->level() + 1));
    uint32_t ln = lower->count() - 1, un = upper->count() - 1;
    node->insert(0, lower->key(ln), lower->occurrence(ln), lower->position());
    node->insert(1, upper->key(un), upper->occurrence(un), upper->position());
    store_->dirty(number_, node);
    return 0;
  }
  NodeRef lower;
  if (uint16_t rc = store_->create(number_, node->level(), &lower)) return rc;
  // The new node takes the lower entries, so `node` keeps its position and highest key and the
  // parent's entry for it stays right. Only the new separator goes in, just before it.
  node->split_lower_into(s, lower.get());
  store_->dirty(number_, node);
  store_->set_priority(number_, node, 2);
  PathStep& up = path[d - 1];
  uint32_t ln = lower->count() - 1;
  up.node->insert(up.index, lower->key(ln), lower->occurrence(ln), lower->position());
  store_->dirty(number_, up.node);
  return 0;
}

uint16_t Tree::fix_up(Path& path, bool sequential) {
  // The order is bottom up because a split adds an entry to the parent and a release takes one
  // away, and either can decide what the parent needs.
  for (size_t d = path.size(); d-- > 0;) {
    NodeRef node = path[d].node;
    if (node->overflows()) {
      if (uint16_t rc = split(path, d, sequential)) return rc;
    } else if (node->empty() && d > 0) {
      PathStep& up = path[d - 1];
      up.node->erase(up.index);
      store_->dirty(number_, up.node);
      if (uint16_t rc = store_->release(number_, node)) return rc;
    } else if (node->empty() && d == 0 && node->level() != 0) {
      // A root that lost its last child turns back into an empty leaf, which the next insert can
      // fill.
      node->set_level(0);
      store_->dirty(number_, node);
    }
  }
  return 0;
}

}  // namespace qx::fh::indexed
