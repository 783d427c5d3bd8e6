// Index nodes in their decoded form: every entry's full key value,
// occurrence number and pointer in flat arrays, so that a search inside a
// node is a binary search and an insert or removal is one move of memory.
// The encoded size is kept up to date as entries change, so that overflow
// is known without encoding.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace qx::fh::indexed {

// How the entries of one key are encoded.
struct NodeCodec {
  uint32_t node_size = 512;
  uint32_t key_length = 0;
  uint32_t occurrence_width = 0;  // 0 when the key has no duplicates
  bool leading = false;           // compression flag 0x02
  bool trailing = false;          // 0x04
  bool identical = false;         // 0x01
  uint8_t key_number = 0;

  uint32_t limit() const { return node_size - 4; }  // largest used length
  uint32_t fixed_size() const { return key_length + occurrence_width + 4; }
  // The encoded size of an entry with key `k` after an entry with key
  // `prev` (null for the first entry of a node).
  uint32_t entry_size(const uint8_t* k, const uint8_t* prev) const;
  uint32_t max_entry_size() const { return fixed_size() + 2; }
};

class Node {
 public:
  Node(const NodeCodec* codec, uint32_t position, uint8_t level)
      : codec_(codec), position_(position), level_(level) {}

  // Decodes a node image; false (9/041 for the caller) when the used
  // length, trailer, counts or flags are not sound or the key number and
  // level differ from `expect_level` (-1: any level).
  bool decode(const uint8_t* image, int expect_level);
  // Encodes into `image` (node_size bytes) with the write flag `flag`.
  void encode(uint8_t* image, bool flag) const;

  uint32_t position() const { return position_; }
  void set_position(uint32_t p) { position_ = p; }
  uint8_t level() const { return level_; }
  void set_level(uint8_t l) { level_ = l; }
  bool leaf() const { return level_ == 0; }
  uint32_t count() const { return static_cast<uint32_t>(pointers_.size()); }
  bool empty() const { return pointers_.empty(); }
  const uint8_t* key(uint32_t i) const { return keys_.data() + i * codec_->key_length; }
  uint32_t occurrence(uint32_t i) const { return occurrences_[i]; }
  uint32_t pointer(uint32_t i) const { return pointers_[i]; }
  void set_pointer(uint32_t i, uint32_t p) { pointers_[i] = p; }
  uint32_t used() const { return used_; }
  bool overflows() const { return used_ > codec_->limit(); }
  const NodeCodec& codec() const { return *codec_; }

  void insert(uint32_t i, const uint8_t* key, uint32_t occurrence, uint32_t pointer);
  void erase(uint32_t i);
  // Replaces entry i's key and occurrence (a separator raised).
  void set_key(uint32_t i, const uint8_t* key, uint32_t occurrence);
  // Moves entries [0, n) into `lower` (which must be empty); the rest stay.
  void split_lower_into(uint32_t n, Node* lower);
  // Moves every entry into `to` (which must be empty).
  void move_all_into(Node* to);

  // The write-flag state of the node's last write (or as read), and
  // whether it was ever written.
  bool flag = false;
  bool written = false;

 private:
  uint32_t size_at(uint32_t i) const {
    return codec_->entry_size(key(i), i == 0 ? nullptr : key(i - 1));
  }
  void recompute();

  const NodeCodec* codec_;
  uint32_t position_;
  uint8_t level_;
  uint32_t used_ = 2;
  std::vector<uint8_t> keys_;
  std::vector<uint32_t> occurrences_;
  std::vector<uint32_t> pointers_;
};

// Where to split an overflowing node of `n` entries: the number of entries
// the lower part keeps, chosen from the byte offset `target` in the node
// (the first entry boundary at or after it) and then moved until both
// parts fit, each with at least one entry. 0 when no split fits.
uint32_t choose_split(const Node& node, uint32_t target);

}  // namespace qx::fh::indexed
