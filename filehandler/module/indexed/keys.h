// The keys of an indexed file: the key definition block a program passes
// (in and out), the key descriptions of the index file, taking a key from
// a record, and comparing key values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::fh::indexed {

struct KeyPart {
  uint32_t offset = 0;  // in the record
  uint32_t length = 0;
  uint8_t type = 0;     // bit 7: descending
  uint8_t flags = 0;
};

// Compression flags of a key.
constexpr uint8_t kCompressTrailing = 0x04;
constexpr uint8_t kCompressLeading = 0x02;
constexpr uint8_t kCompressIdentical = 0x01;

struct Key {
  std::vector<KeyPart> parts;
  uint32_t length = 0;          // sum of the part lengths
  bool duplicates = false;
  uint8_t compression = 0;
  bool sparse = false;
  uint8_t sparse_char = ' ';
  uint32_t root = 0;            // position of the root node
  bool plain = true;            // compares as unsigned bytes
  uint16_t nls = 0;

  // Copies the key value out of `record` into `out` (length bytes).
  void extract(const uint8_t* record, uint8_t* out) const;
  // <0, 0, >0 for the first `n` bytes of two values.
  int compare(const uint8_t* a, const uint8_t* b, uint32_t n) const;
  int compare(const uint8_t* a, const uint8_t* b) const { return compare(a, b, length); }
  // True when the value consists only of the sparse character.
  bool all_sparse(const uint8_t* value) const;
};

// Reads the program's key definition block. `max_record` bounds the parts.
// Returns 0 or "39" (a malformed block: counts, offsets or lengths that do
// not fit the block or the record, a part of length 0, a key longer than
// 1016 bytes).
uint16_t parse_key_block(const void* block, uint32_t max_record, std::vector<Key>* keys);

// The key definition block for `keys` (query request); its size is the
// block's total-length field.
std::vector<uint8_t> build_key_block(const std::vector<Key>& keys);

// Whether the program's key `k` has the components of file key `f`
// (offsets, lengths) and the same duplicates flag.
bool same_key(const Key& k, const Key& f);

// Node size for a new file from the largest key length and the setting.
uint32_t choose_node_size(uint32_t largest_key, uint32_t setting);

// Key descriptions in key-description nodes. `store_key_nodes` lays them
// out starting at node `first` and fills `nodes` (node images, node_size
// each) and their positions; false when a description cannot fit a node.
bool layout_key_nodes(const std::vector<Key>& keys, uint32_t node_size, uint32_t first,
                      std::vector<std::vector<uint8_t>>* nodes);
// Decodes one key-description node into `keys`; returns the next node's
// position (0 at the end) in `next`. False when the node is malformed.
bool read_key_node(const uint8_t* node, uint32_t node_size, std::vector<Key>* keys,
                   uint32_t* next);
uint32_t key_description_length(const Key& k);

}  // namespace qx::fh::indexed
