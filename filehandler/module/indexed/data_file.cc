/*
 * Reads, places, rewrites and frees the record slots of an indexed data file, with an optional
 * read buffer in front of the ByteFile. A caller first makes a plan, which only looks, then passes
 * it to write_new or rewrite, which take the space; the free list and the end of data must not
 * change in between. Both are kept in the IndexHeader shared with the caller and change here in
 * memory only. read fills the SlotInfo that rewrite, free and the occurrence methods work from,
 * while buf_ is scratch space that read_slot and write_record_slot overwrite.
 */
#include "filehandler/module/indexed/data_file.h"

#include <algorithm>
#include <cstring>

#include "runtime/big_endian.h"

namespace qx::fh::indexed {

namespace {
constexpr uint32_t kFreeScan = 8;  // free slots looked at for room
}

DataFile::DataFile(ByteFile* file, IndexHeader* header, uint32_t occ_length, uint32_t cache_bytes)
    : file_(file), header_(header), width_(indexed::header_width(header->max_length)),
      occ_length_(occ_length) {
  uint32_t occ_slot = occ_length ? slot_size(width_, occ_length) : 0;
  // A record's slot can be longer than its own size by a remainder too
  // small to stand as a free slot (below min_useful).
  max_slot_ = slot_size(width_, header->max_length) + slot_size(width_, header->min_length) + occ_slot;
  // Must hold the largest slot read_slot accepts. With 2-byte headers, lengths 50 to 100 and no
  // occurrences, max_slot_ is 104 + 52 = 156.
  buf_.resize((max_slot_ > occ_slot ? max_slot_ : occ_slot) + 8);
  if (cache_bytes > buf_.size()) block_.resize(cache_bytes);
}

uint16_t DataFile::get(uint64_t at, void* out, uint32_t n) {
  if (block_.empty() || n > block_.size()) return file_->read(at, out, n);
  if (at < block_start_ || at + n > block_start_ + block_length_) {
    // Reads ahead to fill the buffer but not past the end of data, unless the request itself
    // reaches further.
    uint64_t end = header_->data_end > at ? header_->data_end : at + n;
    uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(block_.size(), end - at));
    if (want < n) want = n;
    // The read overwrites the buffer even if it fails, so its old contents are given up first.
    // After a failure the exact n bytes are tried alone.
    block_length_ = 0;
    if (file_->read(at, block_.data(), want) != 0) return file_->read(at, out, n);
    block_start_ = at;
    block_length_ = want;
  }
  std::memcpy(out, block_.data() + (at - block_start_), n);
  return 0;
}

// The file is written first and the buffer then patched where the two overlap: with 1000 to 1499
// buffered, 20 bytes written at 1490 update the last 10. After a failed write the file's contents
// are uncertain, so the buffer is dropped.
uint16_t DataFile::put(uint64_t at, const void* data, uint32_t n) {
  uint16_t rc = file_->write(at, data, n);
  if (block_length_ == 0) return rc;
  if (rc != 0) {
    block_length_ = 0;
    return rc;
  }
  uint64_t lo = std::max<uint64_t>(at, block_start_);
  uint64_t hi = std::min<uint64_t>(at + n, block_start_ + block_length_);
  if (lo < hi)
    std::memcpy(block_.data() + (lo - block_start_), static_cast<const uint8_t*>(data) + (lo - at),
                hi - lo);
  return 0;
}

// Loads a slot into buf_, reading up to want bytes at first. On success a record or forwarding
// slot is there in full, but for other types only those first bytes are certain to be.
uint16_t DataFile::read_slot(uint32_t address, uint32_t want, uint8_t* type, uint32_t* size) {
  // Slot sizes are multiples of 4, so an address that is not cannot be the start of a slot.
  if (address < kDataStart || address >= header_->data_end || (address & 3) != 0)
    return kNotFound;
  uint32_t room = header_->data_end - address;
  uint32_t n = want < room ? want : room;
  if (n < width_) return kCutShort;
  uint16_t rc = get(address, buf_.data(), n);
  if (rc != 0) return kCutShort;
  SlotHeader h = load_slot_header(buf_.data(), width_);
  uint32_t s = slot_size(width_, h.length);
  *type = h.type;
  *size = s;
  if (s > room) return kCutShort;
  bool record = h.type == kSlotNormal || h.type == kSlotShorter || h.type == kSlotMovedNormal ||
                h.type == kSlotMovedShorter || h.type == kSlotForward;
  // This limit keeps the second read below within buf_, whatever length a damaged header claims.
  if (record && s > max_slot_) return kCutShort;
  if (record && s > n) {
    if (get(address + n, buf_.data() + n, s - n) != 0) return kCutShort;
  }
  return 0;
}

// Reads just the header into a local buffer, so buf_ is left alone. Adding the returned size to
// the address gives the next slot in file order.
uint16_t DataFile::slot_at(uint32_t address, uint8_t* type, uint32_t* size) {
  if (address < kDataStart || address >= header_->data_end) return kCutShort;
  uint8_t h[4];
  uint32_t room = header_->data_end - address;
  if (room < width_ || get(address, h, width_) != 0) return kCutShort;
  SlotHeader sh = load_slot_header(h, width_);
  *type = sh.type;
  *size = slot_size(width_, sh.length);
  if (*size > room) return kCutShort;
  return 0;
}

uint16_t DataFile::read(uint32_t address, uint8_t* out, uint32_t* length, SlotInfo* info) {
  uint8_t type;
  uint32_t size;
  if (uint16_t rc = read_slot(address, max_slot_, &type, &size)) return rc;
  info->address = address;
  info->type = type;
  info->size = size;
  info->target = address;
  info->target_size = size;
  info->target_type = type;
  if (type == kSlotForward) {
    if (size < width_ + 4) return kCutShort;
    uint32_t to = load_be32(buf_.data() + width_);
    // From here type, size and buf_ describe the target slot. A target that is no valid address
    // means a damaged file, not a missing record, so the status is changed.
    if (uint16_t rc = read_slot(to, max_slot_, &type, &size)) return rc == kNotFound ? kCorrupt : rc;
    if (type == kSlotForward) return kForwardChain;
    if (type != kSlotMovedNormal && type != kSlotMovedShorter) return kCorrupt;
    info->target = to;
    info->target_size = size;
    info->target_type = type;
  } else if (type != kSlotNormal && type != kSlotShorter) {
    // A moved slot is reached only through its forwarder; accepting it here would let one record
    // answer to two addresses.
    return kNotFound;
  }
  SlotHeader h = load_slot_header(buf_.data(), width_);
  uint32_t len = h.length;
  if (type == kSlotShorter || type == kSlotMovedShorter) {
    // The header gives the slot's capacity and the last two bytes the unused part: a length of 14
    // with 9 unused is a record of 5 bytes. The check makes sure that data and count do not
    // overlap.
    uint32_t unused = load_be16(buf_.data() + size - 2);
    if (unused > len || len - unused + 2 > size - width_) return kCutShort;
    len -= unused;
  }
  // Protects out, which has room for max_length bytes.
  if (len > header_->max_length) return kCutShort;
  std::memcpy(out, buf_.data() + width_, len);
  *length = len;
  return 0;
}

uint16_t DataFile::read_occurrences(const SlotInfo& info, uint32_t* occ) {
  // The occurrence slot follows the home slot even when the record has moved, so the address comes
  // from info.address and not info.target.
  uint32_t at = info.address + info.size;
  uint8_t type;
  uint32_t size;
  if (uint16_t rc = read_slot(at, occurrence_slot_size(), &type, &size)) return rc == kCutShort ? kCutShort : kCorrupt;
  if (type != kSlotOccurrences || load_slot_header(buf_.data(), width_).length != occ_length_)
    return kCorrupt;
  for (uint32_t i = 0; i < occ_length_ / 4; ++i) occ[i] = load_be32(buf_.data() + width_ + 4 * i);
  return 0;
}

uint16_t DataFile::write_occurrences(const SlotInfo& info, const uint32_t* occ) {
  // Skips the slot header, which stays as write_new stored it.
  uint32_t at = info.address + info.size + width_;
  std::vector<uint8_t> b(occ_length_);
  for (uint32_t i = 0; i < occ_length_ / 4; ++i) store_be32(b.data() + 4 * i, occ[i]);
  return put(at, b.data(), occ_length_);
}

// Takes the first free slot that is large enough among the first kFreeScan, else the end of data.
// For a new record, bytes must include the occurrence slot.
uint16_t DataFile::plan(uint32_t bytes, SlotPlan* p) {
  *p = SlotPlan();
  p->size = bytes;
  uint32_t pred = 0, at = header_->free_data;
  for (uint32_t n = 0; at != 0 && n < kFreeScan; ++n) {
    uint8_t type;
    uint32_t size;
    // The header and the link to the next free slot are all that is needed from each slot.
    if (read_slot(at, width_ + 4, &type, &size) != 0 || type != kSlotFree || size < width_ + 4)
      return kCorrupt;
    uint32_t next = load_be32(buf_.data() + width_);
    if (size >= bytes) {
      p->address = at;
      p->free_size = size;
      p->free_next = next;
      p->predecessor = pred;
      return 0;
    }
    pred = at;
    at = next;
  }
  if (header_->data_end >= kAddressLimit) return kBeyondLimit;
  p->address = header_->data_end;
  return 0;
}

uint16_t DataFile::write_record_slot(uint32_t address, uint32_t size, uint8_t base,
                                     const uint8_t* record, uint32_t length) {
  std::memset(buf_.data(), ' ', size);
  if (slot_size(width_, length) == size) {
    store_slot_header(buf_.data(), width_, base, length);
  } else {
    // The slot is larger than the record needs, so the header holds its capacity and base + 1, the
    // shorter variant of the type. The unused count takes the last two bytes, so length + 2 must
    // fit the capacity.
    uint32_t cap = length_for_slot(width_, size);
    store_slot_header(buf_.data(), width_, base + 1, cap);
    store_be16(buf_.data() + size - 2, static_cast<uint16_t>(cap - length));
  }
  std::memcpy(buf_.data() + width_, record, length);
  return put(address, buf_.data(), size);
}

// The link is in the predecessor's first 4 data bytes, or in the index header when the slot was
// the head.
uint16_t DataFile::set_free_next(uint32_t pred, uint32_t next) {
  if (pred == 0) {
    header_->free_data = next;
    return 0;
  }
  uint8_t b[4];
  store_be32(b, next);
  return put(pred + width_, b, 4);
}

uint16_t DataFile::put_free(uint32_t address, uint32_t size) {
  uint8_t b[8];
  store_slot_header(b, width_, kSlotFree, length_for_slot(width_, size));
  store_be32(b + width_, header_->free_data);
  if (uint16_t rc = put(address, b, width_ + 4)) return rc;
  // The head moves only after the slot is written, so a failed write leaves the list as it was.
  header_->free_data = address;
  return 0;
}

// The remainder is written before the list points to it, and the reused slot leaves the list
// before the record goes in, so the list does not lead to a live record.
uint16_t DataFile::write_new(const SlotPlan& p, const uint8_t* record, uint32_t length,
                             const uint32_t* occ) {
  uint32_t occ_size = occurrence_slot_size();
  uint32_t data_size = p.size - occ_size;
  uint32_t next_free = p.free_next;
  if (p.free_size != 0) {
    // With min_useful 52 and 104 bytes needed, a free slot of 200 leaves a new free slot of 96,
    // while one of 120 leaves 16, which the record's slot absorbs.
    uint32_t rest = p.free_size - p.size;
    if (rest >= min_useful()) {
      // The remainder stays free, in the reused slot's place in the list.
      uint8_t b[8];
      store_slot_header(b, width_, kSlotFree, length_for_slot(width_, rest));
      store_be32(b + width_, p.free_next);
      if (uint16_t rc = put(p.address + p.size, b, width_ + 4)) return rc;
      next_free = p.address + p.size;
    } else {
      data_size += rest;  // a few bytes more: the record is marked shorter
    }
    if (uint16_t rc = set_free_next(p.predecessor, next_free)) return rc;
  } else {
    header_->data_end = p.address + p.size;
  }
  if (uint16_t rc = write_record_slot(p.address, data_size, kSlotNormal, record, length))
    return rc;
  if (occ_size) {
    std::vector<uint8_t> b(occ_size, ' ');
    store_slot_header(b.data(), width_, kSlotOccurrences, occ_length_);
    for (uint32_t i = 0; i < occ_length_ / 4; ++i) store_be32(b.data() + width_ + 4 * i, occ[i]);
    if (uint16_t rc = put(p.address + data_size, b.data(), occ_size)) return rc;
  }
  return 0;
}

// Either the record pads to exactly this slot size or it leaves two bytes for the unused count. In
// a 16-byte slot with a 2-byte header, 13 and 14 pass by the first test alone, and 15 fails both.
bool DataFile::fits(const SlotInfo& info, uint32_t length) const {
  uint32_t size = info.target_size;
  return slot_size(width_, length) == size || length + 2 <= size - width_;
}

uint16_t DataFile::rewrite(const SlotInfo& info, const uint8_t* record, uint32_t length,
                           const SlotPlan* p) {
  bool moved = info.type == kSlotForward;
  // Without a plan the caller must have checked fits. The record stays where its data lives now
  // and keeps its moved or normal type.
  if (!p) {
    uint8_t base = moved ? kSlotMovedNormal : kSlotNormal;
    return write_record_slot(info.target, info.target_size, base, record, length);
  }
  // Moved: the new slot takes the record; the home slot forwards to it (a
  // record moved before has its forwarder re-pointed and the old target
  // freed, so that no chain of forwarders forms).
  SlotPlan q = *p;
  uint32_t next_free = q.free_next;
  uint32_t size = q.size;
  if (q.free_size != 0) {
    uint32_t rest = q.free_size - q.size;
    if (rest >= min_useful()) {
      uint8_t b[8];
      store_slot_header(b, width_, kSlotFree, length_for_slot(width_, rest));
      store_be32(b + width_, q.free_next);
      if (uint16_t rc = put(q.address + q.size, b, width_ + 4)) return rc;
      next_free = q.address + q.size;
    } else {
      size += rest;
    }
    if (uint16_t rc = set_free_next(q.predecessor, next_free)) return rc;
  } else {
    header_->data_end = q.address + q.size;
  }
  if (uint16_t rc = write_record_slot(q.address, size, kSlotMovedNormal, record, length))
    return rc;
  uint8_t b[8];
  // The forwarder keeps the home slot's full size, so walking the file and finding the occurrence
  // slot behind it still work. It is written after the new copy and before the old target is
  // freed, so it does not point to a slot not yet written.
  store_slot_header(b, width_, kSlotForward, length_for_slot(width_, info.size));
  store_be32(b + width_, q.address);
  if (uint16_t rc = put(info.address, b, width_ + 4)) return rc;
  if (moved) return put_free(info.target, info.target_size);
  return 0;
}

// A moved record gives back two separate slots. The home slot and its occurrence slot lie side by
// side and become one free slot.
uint16_t DataFile::free(const SlotInfo& info) {
  if (info.type == kSlotForward)
    if (uint16_t rc = put_free(info.target, info.target_size)) return rc;
  return put_free(info.address, info.size + occurrence_slot_size());
}

}  // namespace qx::fh::indexed
