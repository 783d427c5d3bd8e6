/*
 * Converts key definitions between the program's big-endian block, Key objects in memory and the
 * key-description nodes of the index, and takes and compares key values. parse_key_block and
 * build_key_block are mirror images, as are layout_key_nodes and read_key_node, so a layout change
 * in one needs the same change in its partner. A key value is its parts laid end to end in part
 * order: Key::extract builds that layout and Key::compare walks it. Root positions must be set in
 * the keys before layout_key_nodes runs, because it stores them.
 */
#include "filehandler/module/indexed/keys.h"

#include <cstring>

#include "filehandler/module/indexed/format.h"
#include "library/case_conversion.h"
#include "runtime/big_endian.h"

namespace qx::fh::indexed {

namespace {

constexpr uint32_t kBlockHead = 14;
constexpr uint32_t kKeyDefSize = 16;
constexpr uint32_t kPartDefSize = 10;
constexpr uint8_t kKeyDuplicates = 0x40;
constexpr uint8_t kKeySparse = 0x02;
constexpr uint8_t kKeyNodeNumber = 0xFF;
constexpr uint8_t kKeyNodeLevel = 0x7E;

// The national and typed comparisons answer 0 (equal), 1 (searched key
// lower) or 2 (higher); anything else counts as equal.
int external_compare(bool typed, uint16_t selector, uint32_t length, uint32_t offset,
                     const uint8_t* a, const uint8_t* b) {
  uint8_t sel[2], len[4], off[4];
  store_be16(sel, selector);
  store_be32(len, length);
  store_be32(off, offset);
  int32_t r = typed ? CBL_CMPTYP(sel, len, off, const_cast<uint8_t*>(a), const_cast<uint8_t*>(b))
                    : CBL_CMPNLS(sel, len, off, const_cast<uint8_t*>(a), const_cast<uint8_t*>(b));
  return r == 1 ? -1 : r == 2 ? 1 : 0;
}

// Orders `n` bytes of one part; `at` is the part's position inside the key value, not in the
// record. Types 0, 1 and 2 are decided here, except type 0 with a national selector, which goes to
// the external routines.
int compare_part(const KeyPart& p, uint16_t nls, uint32_t at, const uint8_t* a,
                 const uint8_t* b, uint32_t n) {
  uint8_t type = p.type & 0x7F;
  int r;
  if (type == 0 && nls == 0) {
    r = std::memcmp(a, b, n);
  } else if (type == 1 || type == 2) {
    bool na = (a[0] & 0x80) != 0, nb = (b[0] & 0x80) != 0;
    // A set top bit means negative, so it sorts lower: 0xFF against 0x01 gives -1. With equal
    // signs, byte order is already right, as 0xFFFE (-2) is below 0xFFFF (-1).
    r = na != nb ? (na ? -1 : 1) : std::memcmp(a, b, n);
  } else {
    r = external_compare(type != 0, type != 0 ? type : nls, n, at, a, b);
    // A routine that finds no order keeps the byte order, so that distinct
    // values never collide as one key.
    if (r == 0) r = std::memcmp(a, b, n);
  }
  // Descending is applied last, so it also reverses the byte-order fallback.
  return (p.type & 0x80) ? -r : r;
}

}  // namespace

// `record` must reach to the end of the furthest part; parse_key_block checks this against the
// maximum record length, not against the actual record.
void Key::extract(const uint8_t* record, uint8_t* out) const {
  for (const KeyPart& p : parts) {
    std::memcpy(out, record + p.offset, p.length);
    out += p.length;
  }
}

int Key::compare(const uint8_t* a, const uint8_t* b, uint32_t n) const {
  // A plain key needs no part boundaries. This test comes before any use of `nls`, so a national
  // selector has an effect only when `plain` is false.
  if (plain) return std::memcmp(a, b, n);
  uint32_t at = 0;
  for (const KeyPart& p : parts) {
    if (at >= n) break;
    // `n` may end inside a part, which is then compared on its leading bytes only: with parts of 4
    // and 6 bytes and n = 7, the second part is compared for 3 bytes.
    uint32_t len = p.length < n - at ? p.length : n - at;
    int r = compare_part(p, nls, at, a + at, b + at, len);
    if (r != 0) return r;
    at += p.length;
  }
  return 0;
}

bool Key::all_sparse(const uint8_t* v) const {
  for (uint32_t i = 0; i < length; ++i)
    if (v[i] != sparse_char) return false;
  return true;
}

// Each failure returns kConflict, possibly with the keys decoded so far still in `keys`, so
// callers must go by the status. Key roots stay 0, since the block carries none.
uint16_t parse_key_block(const void* block_ptr, uint32_t max_record, std::vector<Key>* keys) {
  keys->clear();
  if (!block_ptr) return kConflict;
  const uint8_t* b = static_cast<const uint8_t*>(block_ptr);
  uint32_t total = load_be16(b);
  uint32_t count = load_be16(b + 6);
  if (total < kBlockHead || count == 0 || kBlockHead + count * kKeyDefSize > total)
    return kConflict;
  for (uint32_t k = 0; k < count; ++k) {
    const uint8_t* d = b + kBlockHead + k * kKeyDefSize;
    Key key;
    uint32_t parts = load_be16(d);
    uint32_t first = load_be16(d + 2);
    if (parts == 0 || first < kBlockHead || first + parts * kPartDefSize > total)
      return kConflict;
    // The first key is the primary key and must be unique and present in each record, so its
    // duplicates and sparse bits are ignored.
    key.duplicates = (d[4] & kKeyDuplicates) != 0 && k != 0;
    key.sparse = (d[4] & kKeySparse) != 0 && k != 0;
    key.sparse_char = d[6];
    key.compression = d[5] & 0x07;
    // Without duplicates no two neighbouring entries share a value, so this compression could not
    // apply.
    if (!key.duplicates) key.compression &= ~kCompressIdentical;
    for (uint32_t i = 0; i < parts; ++i) {
      const uint8_t* c = b + first + i * kPartDefSize;
      KeyPart p;
      p.flags = c[0];
      p.type = c[1];
      p.offset = load_be32(c + 2);
      p.length = load_be32(c + 6);
      // Subtracting after the offset test avoids wraparound in offset + length. With max_record
      // 100 and offset 90, length 10 passes and 11 is refused.
      if (p.length == 0 || p.length > kMaxKeyLength || p.offset > max_record ||
          p.length > max_record - p.offset)
        return kConflict;
      if (p.flags != 0 || p.type != 0) key.plain = false;
      key.length += p.length;
      // Checked after each part, so the sum stays small and cannot overflow.
      if (key.length > kMaxKeyLength) return kConflict;
      key.parts.push_back(p);
    }
    keys->push_back(key);
  }
  return kOk;
}

// Key definitions come first, then the parts of all keys in key order. Two keys with one and two
// parts take 14 + 32 + 30 = 76 bytes, and their parts start at 46 and 56.
std::vector<uint8_t> build_key_block(const std::vector<Key>& keys) {
  uint32_t parts = 0;
  for (const Key& k : keys) parts += static_cast<uint32_t>(k.parts.size());
  uint32_t total = kBlockHead + static_cast<uint32_t>(keys.size()) * kKeyDefSize +
                   parts * kPartDefSize;
  std::vector<uint8_t> b(total, 0);
  store_be16(b.data(), static_cast<uint16_t>(total));
  store_be16(b.data() + 6, static_cast<uint16_t>(keys.size()));
  uint32_t at = kBlockHead + static_cast<uint32_t>(keys.size()) * kKeyDefSize;
  for (size_t k = 0; k < keys.size(); ++k) {
    uint8_t* d = b.data() + kBlockHead + k * kKeyDefSize;
    const Key& key = keys[k];
    store_be16(d, static_cast<uint16_t>(key.parts.size()));
    store_be16(d + 2, static_cast<uint16_t>(at));
    d[4] = static_cast<uint8_t>((key.duplicates ? kKeyDuplicates : 0) |
                                (key.sparse ? kKeySparse : 0));
    d[5] = key.compression;
    d[6] = key.sparse ? key.sparse_char : 0;
    for (const KeyPart& p : key.parts) {
      uint8_t* c = b.data() + at;
      c[0] = p.flags;
      c[1] = p.type;
      store_be32(c + 2, p.offset);
      store_be32(c + 6, p.length);
      at += kPartDefSize;
    }
  }
  return b;
}

// Parts must match in the same order. Types, flags, sparse settings and compression are not
// compared.
bool same_key(const Key& k, const Key& f) {
  if (k.parts.size() != f.parts.size() || k.duplicates != f.duplicates) return false;
  for (size_t i = 0; i < k.parts.size(); ++i)
    if (k.parts[i].offset != f.parts[i].offset || k.parts[i].length != f.parts[i].length)
      return false;
  return true;
}

// Key length can override a smaller setting: 249 bytes or more gives 4096 even when 1024 is asked
// for. With setting 0, lengths 120, 121 and 249 give 512, 1024 and 4096.
uint32_t choose_node_size(uint32_t largest, uint32_t setting) {
  if (setting == 4 || setting == 4096 || largest >= 249) return 4096;
  if (setting == 2 || setting == 1024) return 1024;
  return largest >= 121 ? 1024 : 512;
}

uint32_t key_description_length(const Key& k) {
  // Seven bytes hold the length (2), root (4) and compression (1); each part adds length (2),
  // offset (2) and type (1). Two parts make 17.
  return 7 + 5 * static_cast<uint32_t>(k.parts.size());
}

// A key-description node: used length, next position, descriptions from
// offset 6, trailer 0xFF 0x7E at node size - 4. A sparse key has bit 0x08
// in its compression byte; its sparse character is kept in node 0 (see
// indexed_file.cc).
bool layout_key_nodes(const std::vector<Key>& keys, uint32_t node_size, uint32_t first,
                      std::vector<std::vector<uint8_t>>* nodes) {
  nodes->clear();
  uint32_t limit = node_size - 4;
  std::vector<uint8_t> node(node_size, 0);
  uint32_t used = 6;
  auto finish = [&](uint32_t next) {
    store_be16(node.data(), static_cast<uint16_t>(used));
    store_be32(node.data() + 2, next);
    node[node_size - 4] = kKeyNodeNumber;
    node[node_size - 3] = kKeyNodeLevel;
    nodes->push_back(node);
    std::fill(node.begin(), node.end(), 0);
    used = 6;
  };
  for (const Key& k : keys) {
    uint32_t len = key_description_length(k);
    // A description is never divided between nodes, so one that overflows an empty node cannot be
    // stored at all.
    if (6 + len > limit) return false;
    // The nodes lie back to back, so the link is the position right after the current node. With
    // first = 1024 and 512-byte nodes, the first link is 1536.
    if (used + len > limit)
      finish(first + static_cast<uint32_t>(nodes->size() + 1) * node_size);
    uint8_t* d = node.data() + used;
    store_be16(d, static_cast<uint16_t>(len));
    store_be32(d + 2, k.root);
    d[6] = static_cast<uint8_t>(k.compression | (k.sparse ? 0x08 : 0));
    for (size_t i = 0; i < k.parts.size(); ++i) {
      uint8_t* c = d + 7 + 5 * i;
      uint16_t l = static_cast<uint16_t>(k.parts[i].length);
      if (i == 0 && k.duplicates) l |= 0x8000;
      store_be16(c, l);
      store_be16(c + 2, static_cast<uint16_t>(k.parts[i].offset));
      c[4] = k.parts[i].type;
    }
    used += len;
  }
  // The last node links to 0, which ends the chain; an empty key list still yields one node.
  finish(0);
  return true;
}

bool read_key_node(const uint8_t* node, uint32_t node_size, std::vector<Key>* keys,
                   uint32_t* next) {
  // Keys are appended, not replaced, so a caller can follow the chain with one vector.
  if (node[node_size - 4] != kKeyNodeNumber || (node[node_size - 3] & 0x7F) != kKeyNodeLevel)
    return false;
  uint32_t used = load_be16(node);
  if (used < 6 || used > node_size - 4) return false;
  *next = load_be32(node + 2);
  uint32_t at = 6;
  while (at < used) {
    // 12 is the shortest description, 7 bytes plus one part; testing it first keeps the length
    // field and fixed fields within the used area.
    if (used - at < 12) return false;
    uint32_t len = load_be16(node + at);
    if (len < 12 || (len - 7) % 5 != 0 || len > used - at) return false;
    const uint8_t* d = node + at;
    Key k;
    k.root = load_be32(d + 2);
    k.compression = d[6] & 0x07;
    k.sparse = (d[6] & 0x08) != 0;
    uint32_t parts = (len - 7) / 5;
    for (uint32_t i = 0; i < parts; ++i) {
      const uint8_t* c = d + 7 + 5 * i;
      KeyPart p;
      uint16_t l = load_be16(c);
      // The top bit of the first part's length is the duplicates flag: 0x800A means duplicates and
      // a length of 10.
      if (i == 0) k.duplicates = (l & 0x8000) != 0;
      p.length = l & 0x7FFF;
      p.offset = load_be16(c + 2);
      p.type = c[4];
      if (p.length == 0) return false;
      if (p.type != 0) k.plain = false;
      k.length += p.length;
      k.parts.push_back(p);
    }
    if (k.length > kMaxKeyLength) return false;
    keys->push_back(k);
    at += len;
  }
  return true;
}

}  // namespace qx::fh::indexed
