/*
 * Keeps an index node as parallel arrays of full keys, occurrences and pointers, and converts it
 * to and from the compressed image on disk. decode expands an image into the arrays, the editing
 * methods change them, and encode packs them again. Throughout, used_ tracks how many bytes the
 * packed entries would need, so that fullness is known without encoding. This works only while
 * NodeCodec::entry_size and encode follow the same compression rules. choose_split uses the same
 * sizes to find where an overfull node can be divided before split_lower_into moves the entries.
 */
#include "filehandler/module/indexed/node.h"

#include "runtime/big_endian.h"

namespace qx::fh::indexed {

namespace {

uint32_t common_prefix(const uint8_t* a, const uint8_t* b, uint32_t n) {
  uint32_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

uint32_t trailing_spaces(const uint8_t* k, uint32_t n) {
  uint32_t i = 0;
  while (i < n && k[n - 1 - i] == ' ') ++i;
  return i;
}

}  // namespace

// Size of `k` when stored after `prev`, or first in a node when `prev` is null. With both
// compressions, length 10 and 2-byte occurrences, "SMITH" after "SMART", both space-padded, shares
// 2 bytes and drops 5 spaces: 2 + 10 - 2 - 5 + 6 = 11.
uint32_t NodeCodec::entry_size(const uint8_t* k, const uint8_t* prev) const {
  uint32_t tail = occurrence_width + 4;
  if (!leading && !trailing) {
    if (identical && prev && std::memcmp(k, prev, key_length) == 0) return tail;
    return key_length + tail;
  }
  if (identical && prev && std::memcmp(k, prev, key_length) == 0) return tail;
  uint32_t lead = 0, trail = 0;
  if (leading && prev) {
    lead = common_prefix(k, prev, key_length);
    if (lead > 255) lead = 255;
  }
  if (trailing) {
    trail = trailing_spaces(k, key_length);
    if (trail > 255) trail = 255;
    // In a mostly blank key the shared prefix can run into the trailing spaces; the prefix keeps
    // those bytes so none is counted twice.
    if (lead + trail > key_length) trail = key_length - lead;
  }
  return (leading ? 1 : 0) + (trailing ? 1 : 0) + key_length - lead - trail + tail;
}

void Node::recompute() {
  // The two bytes are the used-length field at the start of the image.
  uint32_t u = 2;
  for (uint32_t i = 0; i < count(); ++i) u += size_at(i);
  used_ = u;
}

void Node::insert(uint32_t i, const uint8_t* k, uint32_t occ, uint32_t ptr) {
  uint32_t klen = codec_->key_length;
  uint32_t n = count();
  const uint8_t* prev = i == 0 ? nullptr : key(i - 1);
  // Taken before the arrays change, because the entry now at `i` will get a new predecessor and
  // perhaps a new size.
  uint32_t before = i < n ? size_at(i) : 0;
  keys_.insert(keys_.begin() + i * klen, k, k + klen);
  occurrences_.insert(occurrences_.begin() + i, occ);
  pointers_.insert(pointers_.begin() + i, ptr);
  prev = i == 0 ? nullptr : key(i - 1);
  used_ += codec_->entry_size(key(i), prev);
  // With leading compression, 4-byte keys and no occurrences, putting "ABCA" between "ABAA" and
  // "ABCD" adds 7 bytes but shrinks "ABCD" from 7 to 6, so used_ grows by 6.
  if (i < n) used_ = used_ - before + size_at(i + 1);
}

void Node::erase(uint32_t i) {
  uint32_t klen = codec_->key_length;
  uint32_t n = count();
  used_ -= size_at(i);
  if (i + 1 < n) used_ -= size_at(i + 1);
  keys_.erase(keys_.begin() + i * klen, keys_.begin() + (i + 1) * klen);
  occurrences_.erase(occurrences_.begin() + i);
  pointers_.erase(pointers_.begin() + i);
  // The follower has moved down to `i` and is measured against its new predecessor.
  if (i < n - 1) used_ += size_at(i);
}

// Replaces key and occurrence but keeps the pointer. The next entry is measured again too, since
// its compression depends on this key.
void Node::set_key(uint32_t i, const uint8_t* k, uint32_t occ) {
  uint32_t n = count();
  used_ -= size_at(i);
  if (i + 1 < n) used_ -= size_at(i + 1);
  std::memcpy(keys_.data() + i * codec_->key_length, k, codec_->key_length);
  occurrences_[i] = occ;
  used_ += size_at(i);
  if (i + 1 < n) used_ += size_at(i + 1);
}

// Moves the first `n` entries, replacing whatever `lower` held; its level and flags are left to
// the caller. Both sizes are recomputed because the first entry remaining here has lost its
// predecessor and must be stored in full.
void Node::split_lower_into(uint32_t n, Node* lower) {
  uint32_t klen = codec_->key_length;
  lower->keys_.assign(keys_.begin(), keys_.begin() + n * klen);
  lower->occurrences_.assign(occurrences_.begin(), occurrences_.begin() + n);
  lower->pointers_.assign(pointers_.begin(), pointers_.begin() + n);
  keys_.erase(keys_.begin(), keys_.begin() + n * klen);
  occurrences_.erase(occurrences_.begin(), occurrences_.begin() + n);
  pointers_.erase(pointers_.begin(), pointers_.begin() + n);
  lower->recompute();
  recompute();
}

// The target's former entries are discarded, not merged, and its level is not changed.
void Node::move_all_into(Node* to) {
  to->keys_.swap(keys_);
  to->occurrences_.swap(occurrences_);
  to->pointers_.swap(pointers_);
  keys_.clear();
  occurrences_.clear();
  pointers_.clear();
  to->recompute();
  used_ = 2;
}

// Returns how many entries go to the lower node, or 0 when no division lets both halves fit. With
// four uncompressed entries of 10 bytes the prefixes are 2, 12, 22, 32 and 42, so target 22 gives
// 2 and both halves take 22 bytes.
uint32_t choose_split(const Node& node, uint32_t target) {
  const NodeCodec& c = node.codec();
  uint32_t n = node.count();
  if (n < 2) return 0;
  // prefix[i]: bytes of entries [0, i) encoded in one node.
  std::vector<uint32_t> prefix(n + 1, 2);
  for (uint32_t i = 0; i < n; ++i)
    prefix[i + 1] = prefix[i] + c.entry_size(node.key(i), i == 0 ? nullptr : node.key(i - 1));
  auto upper = [&](uint32_t s) {
    // entries [s, n) with entry s written in full
    return 2 + c.entry_size(node.key(s), nullptr) + (prefix[n] - prefix[s + 1]);
  };
  auto fits = [&](uint32_t s) {
    return s >= 1 && s < n && prefix[s] <= c.limit() && upper(s) <= c.limit();
  };
  uint32_t s = 1;
  while (s < n - 1 && prefix[s] < target) ++s;
  if (fits(s)) return s;
  // Searches outward from the wanted point, trying the lower side first, so the result is the
  // nearest division that fits.
  for (uint32_t d = 1; d < n; ++d) {
    if (s >= d && fits(s - d)) return s - d;
    if (s + d < n && fits(s + d)) return s + d;
  }
  return 0;
}

bool Node::decode(const uint8_t* img, int expect_level) {
  const NodeCodec& c = *codec_;
  uint32_t ns = c.node_size;
  uint32_t used = load_be16(img) & 0x7FFF;
  uint8_t level = img[ns - 3] & 0x7F;
  bool f = (img[0] & 0x80) != 0;
  // The flag is kept at both ends of the image, and an image whose ends disagree is refused.
  if (f != ((img[ns - 3] & 0x80) != 0)) return false;
  if (used < 2 || used > ns - 4) return false;
  if (img[ns - 4] != c.key_number) return false;
  if (level >= 12 || (expect_level >= 0 && level != expect_level)) return false;
  // The checks above leave the node untouched; after this point a false return leaves it partly
  // filled and not to be used.
  level_ = level;
  flag = f;
  written = true;
  keys_.clear();
  occurrences_.clear();
  pointers_.clear();
  uint32_t klen = c.key_length;
  uint32_t at = 2;
  bool same_as_prev = false;
  uint32_t tail = c.occurrence_width + 4;
  while (at < used) {
    uint32_t i = count();
    if (same_as_prev) {
      if (used - at < tail) return false;
      keys_.insert(keys_.end(), keys_.end() - klen, keys_.end());
    } else {
      uint32_t lead = 0, trail = 0;
      if (c.leading) {
        if (at >= used) return false;
        lead = img[at++];
      }
      if (c.trailing) {
        if (at >= used) return false;
        trail = img[at++];
      }
      // The first entry has no predecessor to share bytes with, and the sum test keeps the
      // subtraction below from wrapping.
      if ((i == 0 && lead != 0) || lead + trail > klen) return false;
      uint32_t stored = klen - lead - trail;
      if (used - at < stored + tail) return false;
      size_t base = keys_.size();
      keys_.resize(base + klen);
      uint8_t* k = keys_.data() + base;
      // For length 8, lead 2, trail 3 and stored "ITH" after a key starting "SM", the three copies
      // rebuild "SMITH" and three spaces.
      if (lead) std::memcpy(k, k - klen, lead);
      std::memcpy(k + lead, img + at, stored);
      std::memset(k + lead + stored, ' ', trail);
      at += stored;
    }
    uint32_t occ = 0;
    if (c.occurrence_width == 2) occ = load_be16(img + at);
    if (c.occurrence_width == 4) occ = load_be32(img + at);
    at += c.occurrence_width;
    uint32_t p = load_be32(img + at);
    at += 4;
    occurrences_.push_back(occ);
    pointers_.push_back(p & ~0x80000000u);
    // The top bit of a pointer says that the next entry repeats this key and stores only its
    // occurrence and pointer.
    same_as_prev = c.identical && (p & 0x80000000u) != 0;
  }
  if (same_as_prev) return false;  // the flag promises an entry that is not there
  // Computed from the decoded entries rather than taken from the image, so it is the size that
  // encode would produce.
  recompute();
  return true;
}

// The entries must already fit the node, as nothing here checks the limit. Pointers must stay
// below 0x80000000, because the top bit is used as the repeat mark.
void Node::encode(uint8_t* img, bool f) const {
  const NodeCodec& c = *codec_;
  uint32_t ns = c.node_size;
  std::memset(img, 0, ns);
  uint32_t klen = c.key_length;
  uint32_t at = 2;
  uint32_t n = count();
  uint8_t* last_pointer = nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* k = key(i);
    const uint8_t* prev = i == 0 ? nullptr : key(i - 1);
    bool same = c.identical && prev && std::memcmp(k, prev, klen) == 0;
    if (same) {
      // The mark goes into the pointer already written for the previous entry, which exists
      // because `prev` is not null.
      last_pointer[0] |= 0x80;
    } else {
      uint32_t lead = 0, trail = 0;
      if (c.leading && prev) {
        lead = common_prefix(k, prev, klen);
        if (lead > 255) lead = 255;
      }
      if (c.trailing) {
        trail = trailing_spaces(k, klen);
        if (trail > 255) trail = 255;
        if (lead + trail > klen) trail = klen - lead;
      }
      if (c.leading) img[at++] = static_cast<uint8_t>(lead);
      if (c.trailing) img[at++] = static_cast<uint8_t>(trail);
      uint32_t stored = klen - lead - trail;
      std::memcpy(img + at, k + lead, stored);
      at += stored;
    }
    if (c.occurrence_width == 2) store_be16(img + at, static_cast<uint16_t>(occurrences_[i]));
    if (c.occurrence_width == 4) store_be32(img + at, occurrences_[i]);
    at += c.occurrence_width;
    store_be32(img + at, pointers_[i]);
    last_pointer = img + at;
    at += 4;
  }
  store_be16(img, static_cast<uint16_t>(at));
  img[ns - 4] = c.key_number;
  img[ns - 3] = level_;
  // Set last, since storing the used length and the level would overwrite both bits.
  if (f) {
    img[0] |= 0x80;
    img[ns - 3] |= 0x80;
  }
}

}  // namespace qx::fh::indexed
