/*
 * Packs and unpacks the fixed structures of an indexed file: slot headers, the index file's header
 * node and the data file's header. store_index_header and load_index_header mirror each other and
 * must change together. The data header repeats fields of the same IndexHeader, including half of
 * the stamp that make_stamp produces, so both files carry matching values.
 */
#include "filehandler/module/indexed/format.h"

#include <cstring>

#include "library/date_time_text.h"
#include "runtime/big_endian.h"

namespace qx::fh::indexed {

SlotHeader load_slot_header(const uint8_t* p, uint32_t width) {
  if (width == 2) {
    uint16_t v = load_be16(p);
    return {static_cast<uint8_t>(v >> 12), static_cast<uint32_t>(v & 0x0FFF)};
  }
  uint32_t v = load_be32(p);
  return {static_cast<uint8_t>(v >> 28), v & 0x0FFFFFFF};
}

// In the 4-byte form type 2 with length 100 becomes 0x20000064. Bits of the length that do not fit
// are dropped.
void store_slot_header(uint8_t* p, uint32_t width, uint8_t type, uint32_t length) {
  if (width == 2)
    store_be16(p, static_cast<uint16_t>(type << 12 | (length & 0x0FFF)));
  else
    store_be32(p, static_cast<uint32_t>(type) << 28 | (length & 0x0FFFFFFF));
}

// Fills 28 bytes: a 6-byte date and an 8-byte time, then the same 14 bytes again.
void make_stamp(uint8_t* stamp) {
  qx::lib::accept_date_time(qx::lib::kDate, stamp, 6);
  qx::lib::accept_date_time(qx::lib::kTime, stamp + 6, 8);
  std::memcpy(stamp + 14, stamp, 14);
}

void store_index_header(uint8_t* n, const IndexHeader& h) {
  using namespace node0;
  std::memset(n, 0, h.node_size);
  // The node starts with a 2-byte system record header whose length leaves out those 2 bytes: a
  // node of 1024 gives 0x33FE. At the largest size, 4096, the length is 0xFFE and still fits below
  // the type nibble.
  store_be16(n, static_cast<uint16_t>(0x3000 + (h.node_size - 2)));
  store_be16(n + kOpenFlag, h.open_for_update ? 1 : 0);
  std::memcpy(n + kStamp, h.stamp, 28);
  store_be16(n + kMagic3E, 0x003E);
  n[kOrganisation] = 2;
  n[kCompression] = h.compression;
  n[kFormat] = h.format;
  store_be16(n + kNls, h.nls);
  n[kRecordingMode] = h.recording_mode;
  store_be16(n + kMaxLength, h.max_length);
  store_be16(n + kMinLength, h.min_length);
  n[kUpdateMode] = h.update_mode;
  store_be32(n + kFileCounter, h.file_counter);
  store_be32(n + kChangeCounter, h.change_counter);
  if (h.identified) {
    static const uint8_t ident[4] = {0x43, 0x00, 0x1F, 0xF7};
    std::memcpy(n + kIdentification, ident, 4);
  }
  store_be32(n + kIndexEnd, h.index_end);
  store_be32(n + kDataEnd, h.data_end);
  // load_index_header refuses a file whose four bytes here differ, so both tables must stay equal.
  static const uint8_t sizes[4] = {2, 2, 4, 4};
  std::memcpy(n + kPointerSizes, sizes, 4);
  store_be16(n + kKeyCount, h.key_count);
  n[kHasOccurrenceSlot] = h.has_occurrence_slot;
  n[kOccurrenceWidth] = h.occurrence_width;
  store_be32(n + kFirstKeyNode, h.first_key_node);
  store_be32(n + kFreeData, h.free_data);
  store_be32(n + kFreeNodes, h.free_nodes);
  store_be16(n + kNodeSizeField, static_cast<uint16_t>(h.node_size - 2));
}

// Checks the fixed marks before filling h. The caller must pass at least 256 bytes and use h only
// when the result is true, since a bad format is found after node_size and format are already set.
bool load_index_header(const uint8_t* n, uint32_t available, IndexHeader* h) {
  using namespace node0;
  if (available < 256) return false;
  static const uint8_t sizes[4] = {2, 2, 4, 4};
  if (std::memcmp(n + kPointerSizes, sizes, 4) != 0) return false;
  if (n[kOccurrenceWidth] != 2 && n[kOccurrenceWidth] != 4) return false;
  // The stored value leaves out the node's first 2 bytes, so 1022 means a node of 1024.
  uint32_t node_size = load_be16(n + kNodeSizeField) + 2u;
  if (node_size < 254 || node_size > 4096) return false;
  if ((n[0] >> 4) != 3) return false;
  h->node_size = node_size;
  // A stored format of 0 is taken as 3, so storing the loaded header again writes 3.
  h->format = n[kFormat] == 0 ? 3 : n[kFormat];
  if (h->format != 3 && h->format != 4) return false;
  h->open_for_update = load_be16(n + kOpenFlag) != 0;
  std::memcpy(h->stamp, n + kStamp, 28);
  h->compression = n[kCompression];
  h->nls = load_be16(n + kNls);
  h->recording_mode = n[kRecordingMode];
  h->max_length = load_be16(n + kMaxLength);
  h->min_length = load_be16(n + kMinLength);
  h->update_mode = n[kUpdateMode];
  h->file_counter = load_be32(n + kFileCounter);
  h->change_counter = load_be32(n + kChangeCounter);
  // Only the first of the four identification bytes decides.
  h->identified = n[kIdentification] == 0x43;
  h->index_end = load_be32(n + kIndexEnd);
  h->data_end = load_be32(n + kDataEnd);
  h->key_count = load_be16(n + kKeyCount);
  h->has_occurrence_slot = n[kHasOccurrenceSlot];
  h->occurrence_width = n[kOccurrenceWidth];
  h->first_key_node = load_be32(n + kFirstKeyNode);
  h->free_data = load_be32(n + kFreeData);
  h->free_nodes = load_be32(n + kFreeNodes);
  return true;
}

void store_data_header(uint8_t* d, const IndexHeader& h) {
  std::memset(d, 0, kDataStart);
  static const uint8_t small[4] = {0x30, 0x7E, 0x00, 0x00};
  static const uint8_t large[4] = {0x30, 0x00, 0x00, 0x7C};
  // Both forms are a system record of 128 bytes in all, 2 + 126 or 4 + 124, with the header width
  // that the maximum record length calls for.
  std::memcpy(d, h.max_length < 4096 ? small : large, 4);
  // Takes the first 14 bytes of the stamp; the next line repeats them at offset 8.
  std::memcpy(d + 22, h.stamp, 14);
  std::memcpy(d + 8, d + 22, 14);
  store_be16(d + 36, 0x003E);
  d[39] = 2;
  d[41] = h.compression;
  d[43] = h.format;
  store_be16(d + 46, h.nls);
  d[48] = 1;  // the data file always has variable slots
  store_be16(d + 56, h.max_length);
  store_be16(d + 60, h.min_length);
  d[76] = h.update_mode;
  static const uint8_t ident[4] = {0x43, 0x00, 0x1F, 0xF7};
  // Written whatever h.identified says, unlike in the index header.
  std::memcpy(d + 108, ident, 4);
}

}  // namespace qx::fh::indexed
