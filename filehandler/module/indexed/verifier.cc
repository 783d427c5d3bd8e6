/*
 * Checks a data file and its index file against each other and collects what does not fit as a
 * list of problems. run loads the header and key descriptions, walks each key's tree, then the
 * free node list, and check_data follows the slots of the data file. The walks record which nodes
 * are in use and gather the leaf entries, so they have to come before the free-list check and the
 * record comparison. Damage that leaves nothing to go on ends the run early; other problems are
 * noted and checking continues.
 */
#include "filehandler/module/indexed/verifier.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "filehandler/module/indexed/byte_file.h"
#include "filehandler/module/indexed/format.h"
#include "filehandler/module/indexed/keys.h"
#include "filehandler/module/indexed/node.h"
#include "filehandler/module/indexed/node_store.h"
#include "runtime/big_endian.h"

namespace qx::fh::indexed {

namespace {

// Further problems are dropped silently, so a list of exactly 200 may be incomplete.
constexpr size_t kProblemLimit = 200;

// Owns a copy of the key bytes, since the Node they came from is gone when walk returns. The
// pointer is a child's position in a higher node and a record's slot in a leaf.
struct Entry {
  std::vector<uint8_t> key;
  uint32_t occurrence;
  uint32_t pointer;
};

class Verifier {
 public:
  Verifier(const std::string& data, const std::string& index) : data_name_(data), index_name_(index) {}
  std::vector<Problem> run(VerifyCounts* counts);

 private:
  void index_problem(uint64_t at, const std::string& t) {
    if (problems_.size() < kProblemLimit) problems_.push_back({true, at, t});
  }
  void data_problem(uint64_t at, const std::string& t) {
    if (problems_.size() < kProblemLimit) problems_.push_back({false, at, t});
  }
  bool read_node(uint32_t pos, std::vector<uint8_t>* img);
  int order(size_t k, const uint8_t* a, uint32_t oa, const uint8_t* b, uint32_t ob) const {
    int r = keys_[k].compare(a, b);
    if (r != 0 || !keys_[k].duplicates) return r;
    return oa < ob ? -1 : oa > ob ? 1 : 0;
  }
  // Walks the subtree at `pos`; its keys must lie above `low` (if any) and
  // not above `high` (if any). Returns the subtree's height.
  void walk(size_t k, uint32_t pos, int level, int depth, const Entry* low, const Entry* high);
  void check_data();

  std::string data_name_, index_name_;
  ByteFile data_, index_;
  IndexHeader hdr_;
  std::vector<Key> keys_;
  std::vector<NodeCodec> codecs_;
  std::vector<Problem> problems_;
  // Node positions claimed so far and by what; a second claim is a problem, and so is a position
  // left without one.
  std::map<uint32_t, std::string> node_use_;
  std::vector<std::vector<Entry>> entries_;  // leaf entries per key, in order
  uint32_t levels_ = 0;
  VerifyCounts counts_;
};

bool Verifier::read_node(uint32_t pos, std::vector<uint8_t>* img) {
  uint32_t ns = hdr_.node_size;
  img->assign(ns, 0);
  if (pos == 0 || pos % ns != 0 || pos >= hdr_.index_end || uint64_t(pos) + ns > index_.size()) {
    index_problem(pos, "node position outside the index file");
    return false;
  }
  if (index_.read(pos, img->data(), ns) != 0) {
    index_problem(pos, "node cannot be read");
    return false;
  }
  return true;
}

// Goes depth first from left to right, so leaf entries land in entries_ in key order. Results are
// left in members. Misplaced entries are noted and the children still visited, but a node that
// fails to decode ends its branch.
void Verifier::walk(size_t k, uint32_t pos, int level, int depth, const Entry* low,
                    const Entry* high) {
  if (depth >= kMaxLevels) {
    index_problem(pos, "tree deeper than 12 levels");
    return;
  }
  auto used = node_use_.find(pos);
  if (used != node_use_.end()) {
    index_problem(pos, "node reached twice (also " + used->second + ")");
    return;
  }
  // Claimed before it is read, so that a bad node is not reported again as belonging nowhere and a
  // child pointing back up is caught.
  node_use_[pos] = "key " + std::to_string(k) + " node";
  std::vector<uint8_t> img;
  if (!read_node(pos, &img)) return;
  Node n(&codecs_[k], pos, 0);
  if (!n.decode(img.data(), level)) {
    index_problem(pos, "node fails its checks (used length, key number, level or entries)");
    return;
  }
  counts_.nodes++;
  if (depth == 0) levels_ = std::max<uint32_t>(levels_, n.level() + 1u);
  if (depth > 0 && n.empty()) index_problem(pos, "empty node below the root");
  uint32_t klen = keys_[k].length;
  for (uint32_t i = 0; i < n.count(); ++i) {
    // Equality counts as out of order, so a repeated value in a unique key is caught here.
    if (i > 0 && order(k, n.key(i - 1), n.occurrence(i - 1), n.key(i), n.occurrence(i)) >= 0)
      index_problem(pos, "entries out of order at entry " + std::to_string(i));
    // With separators 30 and 60, the second child may hold values above 30 and up to 60. A top key
    // below 60 is no problem, because removals do not lower separators.
    if (low && order(k, n.key(i), n.occurrence(i), low->key.data(), low->occurrence) <= 0)
      index_problem(pos, "entry " + std::to_string(i) + " not above the separator before its node");
    if (high && order(k, n.key(i), n.occurrence(i), high->key.data(), high->occurrence) > 0)
      index_problem(pos, "entry " + std::to_string(i) + " above the separator of its node");
  }
  if (n.leaf()) {
    for (uint32_t i = 0; i < n.count(); ++i)
      entries_[k].push_back({std::vector<uint8_t>(n.key(i), n.key(i) + klen), n.occurrence(i),
                             n.pointer(i)});
    return;
  }
  // `prev` carries each separator on as the next child's lower bound; the first child inherits the
  // bound from above. A higher node's level is at least 1, so the level passed down cannot become
  // -1, which would accept any.
  Entry prev;
  for (uint32_t i = 0; i < n.count(); ++i) {
    Entry sep{std::vector<uint8_t>(n.key(i), n.key(i) + klen), n.occurrence(i), n.pointer(i)};
    walk(k, n.pointer(i), n.level() - 1, depth + 1, i == 0 ? low : &prev, &sep);
    prev = sep;
  }
}

// Works in four passes: the slots in file order, forwarders against targets, the free list, and
// the keys against the records. A record is known by the slot that index entries point to, which
// for a moved record is its forwarder.
void Verifier::check_data() {
  uint32_t w = header_width(hdr_.max_length);
  uint32_t dup_keys = 0;
  for (const Key& k : keys_) dup_keys += k.duplicates ? 1 : 0;
  // The slot chain.
  std::set<uint32_t> free_slots, targets, records;
  std::map<uint32_t, uint32_t> forwards;  // forwarder -> target
  std::map<uint32_t, std::vector<uint8_t>> record_bytes;
  std::map<uint32_t, std::vector<uint32_t>> occurrence_slots;
  std::vector<uint8_t> buf;
  uint32_t at = kDataStart;
  bool expect_occurrences = false;
  uint32_t owner = 0;
  while (at < hdr_.data_end) {
    uint8_t h[4];
    // The space left is found by subtraction, so no sum can overflow. Without a usable length the
    // next slot cannot be located, so the whole data check ends here.
    if (hdr_.data_end - at < w || data_.read(at, h, w) != 0) {
      data_problem(at, "slot header cut short");
      return;
    }
    SlotHeader sh = load_slot_header(h, w);
    uint32_t size = slot_size(w, sh.length);
    if (size > hdr_.data_end - at) {
      data_problem(at, "slot runs past the end of the data file");
      return;
    }
    buf.assign(size, 0);
    data_.read(at, buf.data(), size);
    if (expect_occurrences && sh.type != kSlotOccurrences)
      data_problem(at, "occurrence slot missing after the record at " + std::to_string(owner));
    bool was_expected = expect_occurrences;
    expect_occurrences = false;
    switch (sh.type) {
      case kSlotOccurrences: {
        if (!was_expected) data_problem(at, "occurrence slot that follows no record");
        // Each key with duplicates takes four bytes: two such keys make a length of 8.
        if (sh.length != 4 * dup_keys) data_problem(at, "occurrence slot of the wrong length");
        std::vector<uint32_t> o;
        for (uint32_t i = 0; i < sh.length / 4; ++i) o.push_back(load_be32(buf.data() + w + 4 * i));
        occurrence_slots[owner] = o;
        break;
      }
      case kSlotFree: free_slots.insert(at); break;
      case kSlotNormal:
      case kSlotShorter: {
        records.insert(at);
        uint32_t len = sh.length;
        // The last two bytes of the slot tell how much of the length is unused: length 100 with 30
        // unused is a record of 70 bytes, and 72 must fit behind the header. On failure the record
        // still counts, but with no bytes.
        if (sh.type == kSlotShorter) {
          uint32_t unused = load_be16(buf.data() + size - 2);
          if (unused > len || len - unused + 2 > size - w) {
            data_problem(at, "shorter record with an impossible unused count");
            break;
          }
          len -= unused;
        }
        if (len > hdr_.max_length || len < hdr_.min_length)
          data_problem(at, "record length outside the file's limits");
        record_bytes[at].assign(buf.begin() + w, buf.begin() + w + std::min(len, size - w));
        break;
      }
      case kSlotForward:
        records.insert(at);
        forwards[at] = size >= w + 4 ? load_be32(buf.data() + w) : 0;
        break;
      case kSlotMovedNormal:
      case kSlotMovedShorter: {
        // Not added to `records`: the forwarder stands for it there, so it is counted once and no
        // occurrence slot is expected after it.
        targets.insert(at);
        uint32_t len = sh.length;
        if (sh.type == kSlotMovedShorter) {
          uint32_t unused = load_be16(buf.data() + size - 2);
          if (unused > len || len - unused + 2 > size - w) {
            data_problem(at, "moved shorter record with an impossible unused count");
            break;
          }
          len -= unused;
        }
        record_bytes[at].assign(buf.begin() + w, buf.begin() + w + std::min(len, size - w));
        break;
      }
      default: data_problem(at, "slot of unknown type " + std::to_string(sh.type));
    }
    if ((sh.type == kSlotNormal || sh.type == kSlotShorter || sh.type == kSlotForward) &&
        hdr_.has_occurrence_slot) {
      expect_occurrences = true;
      owner = at;
    }
    at += size;
  }
  if (expect_occurrences) data_problem(at, "occurrence slot missing at the end");
  if (at != hdr_.data_end) data_problem(at, "slots do not end at the end of the data file");
  // Forwarders and their targets, one to one.
  std::set<uint32_t> reached;
  for (auto& f : forwards) {
    if (!targets.count(f.second)) {
      data_problem(f.first, "forwarding slot that leads to no moved record");
      continue;
    }
    if (!reached.insert(f.second).second) data_problem(f.first, "two forwarders share a target");
    // Index entries lead to the forwarder, so the moved bytes are filed under its position for the
    // key checks.
    record_bytes[f.first] = record_bytes[f.second];
  }
  for (uint32_t t : targets)
    if (!reached.count(t)) data_problem(t, "moved record that no forwarder reaches");
  // The free data list.
  std::set<uint32_t> listed;
  for (uint32_t p = hdr_.free_data; p != 0;) {
    // After either break the rest of the chain is not followed, so free slots behind it are
    // reported as missing too.
    if (!free_slots.count(p)) {
      data_problem(p, "free data list entry that is not a free slot");
      break;
    }
    if (!listed.insert(p).second) {
      data_problem(p, "free data list loops");
      break;
    }
    uint8_t b[4];
    data_.read(p + w, b, 4);
    p = load_be32(b);
  }
  for (uint32_t f : free_slots)
    if (!listed.count(f)) data_problem(f, "free slot missing from the free data list");
  counts_.free_slots = static_cast<uint32_t>(free_slots.size());
  counts_.records = static_cast<uint32_t>(records.size());
  // Every key: one entry per record, with the record's key value.
  for (size_t k = 0; k < keys_.size(); ++k) {
    const Key& key = keys_[k];
    std::map<uint32_t, const Entry*> by_pointer;
    for (const Entry& e : entries_[k]) {
      if (!records.count(e.pointer)) {
        index_problem(e.pointer, "key " + std::to_string(k) + " entry leads to no live record");
        continue;
      }
      if (!by_pointer.emplace(e.pointer, &e).second)
        index_problem(e.pointer, "key " + std::to_string(k) + " has two entries for one record");
    }
    // This key's place in an occurrence slot: with key 0 unique and keys 1 and 2 allowing
    // duplicates, key 2 uses number 1.
    uint32_t dslot = 0;
    for (size_t j = 0; j < k; ++j) dslot += keys_[j].duplicates ? 1 : 0;
    for (uint32_t r : records) {
      const std::vector<uint8_t>& rec = record_bytes[r];
      std::vector<uint8_t> v(key.length, 0);
      bool covered = true;
      for (const KeyPart& p : key.parts) covered = covered && p.offset + p.length <= hdr_.max_length;
      // Key parts beyond the end of a short record read as spaces: 50 bytes with a maximum of 80
      // are followed by 30 spaces.
      std::vector<uint8_t> full(hdr_.max_length, ' ');
      std::memcpy(full.data(), rec.data(), std::min<size_t>(rec.size(), full.size()));
      if (covered) key.extract(full.data(), v.data());
      // Key 0 is never treated as sparse. In other sparse keys a record whose value is all sparse
      // must have no entry, and any other record must have one.
      bool sparse = k > 0 && key.sparse && key.all_sparse(v.data());
      auto it = by_pointer.find(r);
      if (it == by_pointer.end()) {
        if (!sparse) data_problem(r, "record not reachable by key " + std::to_string(k));
        continue;
      }
      if (sparse) index_problem(r, "all-sparse value has an entry in key " + std::to_string(k));
      // Compared byte for byte rather than in the key's own order, so values that merely sort as
      // equal still count as different.
      if (std::memcmp(it->second->key.data(), v.data(), key.length) != 0)
        index_problem(r, "key " + std::to_string(k) + " entry holds another value than the record");
      if (key.duplicates && hdr_.has_occurrence_slot) {
        auto o = occurrence_slots.find(r);
        if (o != occurrence_slots.end() && dslot < o->second.size() &&
            o->second[dslot] != it->second->occurrence)
          data_problem(r, "occurrence slot differs from key " + std::to_string(k) + "'s entry");
      }
    }
  }
}

// The early returns leave `counts` untouched; it is set only after check_data has run.
std::vector<Problem> Verifier::run(VerifyCounts* counts) {
  if (data_.open(data_name_, false, false, false) != 0) {
    data_problem(0, "data file cannot be opened");
    return problems_;
  }
  if (index_.open(index_name_, false, false, false) != 0) {
    index_problem(0, "index file cannot be opened");
    return problems_;
  }
  std::vector<uint8_t> n0(4096, 0);
  index_.read(0, n0.data(), 4096);
  uint32_t have = index_.size() < 4096 ? static_cast<uint32_t>(index_.size()) : 4096;
  if (!load_index_header(n0.data(), have, &hdr_)) {
    index_problem(0, "node 0 is not an index header");
    return problems_;
  }
  uint32_t ns = hdr_.node_size;
  if (hdr_.open_for_update) index_problem(0, "the file was not closed after an update");
  if (hdr_.index_end % ns != 0 || hdr_.index_end != index_.size())
    index_problem(0, "end of the index file in node 0 differs from its size");
  if (hdr_.data_end < kDataStart || hdr_.data_end != data_.size())
    index_problem(0, "end of the data file in node 0 differs from its size");
  // The ends are cut to the real sizes only after the mismatch is noted, and later range checks
  // rely on them. An index file of 5300 bytes with 512-byte nodes is taken to end at 5120.
  if (hdr_.index_end > index_.size()) hdr_.index_end = static_cast<uint32_t>(index_.size() / ns * ns);
  if (hdr_.data_end > data_.size()) hdr_.data_end = static_cast<uint32_t>(data_.size());
  // Key descriptions.
  std::vector<uint8_t> img;
  for (uint32_t at = hdr_.first_key_node, guard = 0; at != 0; ++guard) {
    // A chain cannot have more nodes than the file holds, so the guard ends one that loops.
    if (guard > hdr_.index_end / ns || !read_node(at, &img)) {
      index_problem(at, "key-description chain broken");
      return problems_;
    }
    node_use_[at] = "key descriptions";
    if (!read_key_node(img.data(), ns, &keys_, &at)) {
      index_problem(at, "key-description node fails its checks");
      return problems_;
    }
  }
  if (keys_.size() != hdr_.key_count) {
    index_problem(0, "number of keys in node 0 differs from the key descriptions");
    return problems_;
  }
  for (size_t k = 0; k < keys_.size(); ++k) {
    Key& key = keys_[k];
    if (key.sparse && 256 + k < ns) key.sparse_char = n0[256 + k];
    key.nls = hdr_.nls;
    if (hdr_.nls) key.plain = false;
    // The codec has to describe the entries as they were written, or decode would misread them.
    // Nodes point into codecs_, so it is filled completely before the first walk.
    NodeCodec c;
    c.node_size = ns;
    c.key_length = key.length;
    c.occurrence_width = key.duplicates ? hdr_.occurrence_width : 0;
    c.leading = key.compression & kCompressLeading;
    c.trailing = key.compression & kCompressTrailing;
    c.identical = key.duplicates && (key.compression & kCompressIdentical);
    c.key_number = static_cast<uint8_t>(k);
    codecs_.push_back(c);
  }
  entries_.resize(keys_.size());
  for (size_t k = 0; k < keys_.size(); ++k) walk(k, keys_[k].root, -1, 0, nullptr, nullptr);
  // Free nodes.
  for (uint32_t at = hdr_.free_nodes; at != 0;) {
    // Catches a list that runs into a tree as well as one that loops, since nodes visited here are
    // claimed too.
    if (node_use_.count(at)) {
      index_problem(at, "free node list entry is in use (" + node_use_[at] + ")");
      break;
    }
    if (!read_node(at, &img)) break;
    if (img[ns - 4] != kFreeNodeMark || (img[ns - 3] & 0x7F) != kFreeNodeLevel) {
      index_problem(at, "free node list entry is not marked free");
      break;
    }
    node_use_[at] = "free";
    counts_.free_nodes++;
    at = load_be32(img.data() + 2);
  }
  for (uint32_t at = ns; at < hdr_.index_end; at += ns)
    if (!node_use_.count(at)) index_problem(at, "node neither in a tree nor on the free node list");
  counts_.levels = levels_;
  check_data();
  if (counts) *counts = counts_;
  return problems_;
}

}  // namespace

std::vector<Problem> verify_indexed_file(const std::string& data_name,
                                         const std::string& index_name, VerifyCounts* counts) {
  Verifier v(data_name, index_name);
  return v.run(counts);
}

// Gives one line per problem, such as "index 1024: empty node below the root", and an empty string
// when there are none.
std::string describe(const std::vector<Problem>& problems) {
  std::string s;
  for (const Problem& p : problems)
    s += std::string(p.in_index ? "index " : "data ") + std::to_string(p.position) + ": " + p.text +
         "\n";
  return s;
}

}  // namespace qx::fh::indexed
