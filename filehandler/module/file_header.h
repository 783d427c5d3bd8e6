// The 128-byte file header of variable-format record-sequential, relative
// and indexed data files, and the record headers of their slots.
#pragma once

#include <cstdint>

#include "filehandler/module/status.h"

namespace qx::fh::module {

constexpr uint32_t kFileHeaderSize = 128;

struct FileHeader {
  uint8_t organisation = 1;  // 1 record sequential, 2 indexed, 3 relative
  uint8_t compression = 0;
  uint8_t format = 0;
  bool multiple_unit = false;
  uint16_t nls_id = 0;
  uint8_t recording_mode = 1;
  uint32_t max_length = 0;
  uint32_t min_length = 0;
  uint8_t update_mode = 0;
  uint8_t user_area[16] = {};
  uint8_t fcd_copy[14] = {};  // offsets 22-35 of the creating FCD
};

// Record types (the top nibble of a record header).
enum RecordType : uint8_t {
  kRecordOccurrence = 1,
  kRecordDeleted = 2,
  kRecordSystem = 3,
  kRecordData = 4,
  kRecordShort = 5,
  kRecordForward = 6,
  kRecordForwardedData = 7,
  kRecordForwardedShort = 8,
};

// The record-header size for a file's maximum record length: 2 below 4096,
// else 4.
inline uint32_t record_header_size(uint32_t max_length) { return max_length < 4096 ? 2 : 4; }
// The largest length a record header of that size holds.
inline uint32_t record_header_limit(uint32_t header_size) {
  return header_size == 2 ? 0x0FFFu : 0x0FFFFFFFu;
}
// The slot of a record: header plus data padded to a multiple of 4, at
// least 8 bytes.
inline uint32_t slot_size(uint32_t header_size, uint32_t length) {
  uint32_t n = (header_size + length + 3) & ~3u;
  return n < 8 ? 8 : n;
}

// Writes the header bytes (the creation stamp taken now).
void build_file_header(const FileHeader& h, uint8_t* out);
// Whether 128 bytes are a valid file header (the record header of a
// system record, 0x003E at 36, organisation 1-3 at 39), and its fields.
bool parse_file_header(const uint8_t* bytes, uint32_t size, FileHeader* out);

struct RecordHeader {
  uint8_t type = 0;
  uint32_t length = 0;
};
void store_record_header(uint8_t* out, uint32_t header_size, uint8_t type, uint32_t length);
RecordHeader load_record_header(const uint8_t* bytes, uint32_t header_size);

}  // namespace qx::fh::module
