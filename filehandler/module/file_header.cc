/*
 * Converts between the FileHeader fields and the 128 header bytes at the start of a data file, and
 * packs and unpacks the type and length in front of each slot. Numbers are stored big-endian at
 * fixed offsets, so build_file_header and parse_file_header must agree on every offset they share.
 */
#include "filehandler/module/file_header.h"

#include <cstring>

#include "library/date_time_text.h"
#include "runtime/big_endian.h"

namespace qx::fh::module {

void build_file_header(const FileHeader& h, uint8_t* out) {
  std::memset(out, 0, kFileHeaderSize);
  // The file header is itself a system record whose length excludes its own header: 0x307E is type
  // 3 with length 126 after 2 bytes, 0x3000007C is type 3 with length 124 after 4 bytes, and both
  // add up to 128.
  if (h.max_length < 4096) {
    out[0] = 0x30;
    out[1] = 0x7E;
  } else {
    out[0] = 0x30;
    out[3] = 0x7C;
  }
  std::memcpy(out + 8, h.fcd_copy, sizeof h.fcd_copy);
  lib::accept_date_time(lib::kDate, out + 22, 6);
  lib::accept_date_time(lib::kTime, out + 28, 8);
  store_be16(out + 36, 0x003E);
  out[39] = h.organisation;
  out[41] = h.compression;
  out[43] = h.format;
  out[45] = h.multiple_unit ? 1 : 0;
  store_be16(out + 46, h.nls_id);
  out[48] = h.recording_mode;
  store_be16(out + 56, static_cast<uint16_t>(h.max_length));
  store_be16(out + 60, static_cast<uint16_t>(h.min_length));
  out[76] = h.update_mode;
  std::memcpy(out + 82, h.user_area, sizeof h.user_area);
  out[108] = 0x43;
  store_be16(out + 110, 8183);
}

bool parse_file_header(const uint8_t* b, uint32_t size, FileHeader* out) {
  if (size < kFileHeaderSize) return false;
  // The type is the top nibble of the first byte in both header widths, so this test needs no
  // knowledge of the maximum length.
  if ((b[0] >> 4) != 3) return false;
  if (load_be16(b + 36) != 0x003E) return false;
  if (b[39] < 1 || b[39] > 3) return false;
  FileHeader h;
  h.organisation = b[39];
  h.compression = b[41];
  h.format = b[43];
  h.multiple_unit = b[45] != 0;
  h.nls_id = load_be16(b + 46);
  h.recording_mode = b[48];
  h.max_length = load_be16(b + 56);
  h.min_length = load_be16(b + 60);
  h.update_mode = b[76];
  std::memcpy(h.user_area, b + 82, sizeof h.user_area);
  std::memcpy(h.fcd_copy, b + 8, sizeof h.fcd_copy);
  *out = h;
  return true;
}

// In the 2-byte form type 4 with length 80 becomes 0x4050. A length above record_header_limit
// loses its upper bits, so callers must keep below it.
void store_record_header(uint8_t* out, uint32_t header_size, uint8_t type, uint32_t length) {
  if (header_size == 2)
    store_be16(out, static_cast<uint16_t>(type << 12 | (length & 0x0FFF)));
  else
    store_be32(out, static_cast<uint32_t>(type) << 28 | (length & 0x0FFFFFFF));
}

RecordHeader load_record_header(const uint8_t* b, uint32_t header_size) {
  RecordHeader r;
  if (header_size == 2) {
    uint16_t v = load_be16(b);
    r.type = static_cast<uint8_t>(v >> 12);
    r.length = v & 0x0FFF;
  } else {
    uint32_t v = load_be32(b);
    r.type = static_cast<uint8_t>(v >> 28);
    r.length = v & 0x0FFFFFFF;
  }
  return r;
}

}  // namespace qx::fh::module
