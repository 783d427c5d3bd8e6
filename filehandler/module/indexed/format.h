// The on-disk layout of indexed files in the handler's own formats (3 and
// 4): the data file's header and slots, node 0 of the index file (the index
// header), and the limits. Every number is big-endian.
#pragma once

#include <cstdint>

namespace qx::fh::indexed {

// Statuses, as the two status bytes in one big-endian value.
constexpr uint16_t st(char k1, char k2) { return static_cast<uint16_t>(k1 << 8 | k2); }
constexpr uint16_t st9(uint8_t n) { return static_cast<uint16_t>(0x3900 | n); }
constexpr uint16_t kOk = st('0', '0');
constexpr uint16_t kDuplicateOk = st('0', '2');
constexpr uint16_t kOptionalMissing = st('0', '5');
constexpr uint16_t kAtEnd = st('1', '0');
constexpr uint16_t kSequenceError = st('2', '1');
constexpr uint16_t kDuplicateKey = st('2', '2');
constexpr uint16_t kNotFound = st('2', '3');
constexpr uint16_t kBeyondLimit = st('2', '4');
constexpr uint16_t kFileMissing = st('3', '5');
constexpr uint16_t kConflict = st('3', '9');
constexpr uint16_t kNoCurrent = st('4', '3');
constexpr uint16_t kBadLength = st('4', '4');
constexpr uint16_t kNoValidNext = st('4', '6');
constexpr uint16_t kNotOpenInput = st('4', '7');
constexpr uint16_t kNotOpenOutput = st('4', '8');
constexpr uint16_t kNotOpenIo = st('4', '9');
constexpr uint16_t kCutShort = st9(18);
constexpr uint16_t kCorrupt = st9(41);
constexpr uint16_t kNoIndex = st9(43);
constexpr uint16_t kNlsDiffers = st9(45);
constexpr uint16_t kTooDeep = st9(47);
constexpr uint16_t kForwardChain = st9(77);
constexpr uint16_t kNoMemory = st9(105);
constexpr uint16_t kTooLong = st9(126);
constexpr uint16_t kNotAvailable = st9(161);

constexpr uint32_t kMaxKeyLength = 1016;
constexpr int kMaxLevels = 12;
constexpr uint32_t kAddressLimit = 0x80000000u;  // bit 31 of a pointer is a flag
constexpr uint32_t kPointerFlag = 0x80000000u;
constexpr uint32_t kDataStart = 128;

// Record types (top nibble of a record header).
enum SlotType : uint8_t {
  kSlotOccurrences = 1,
  kSlotFree = 2,
  kSlotSystem = 3,
  kSlotNormal = 4,
  kSlotShorter = 5,
  kSlotForward = 6,
  kSlotMovedNormal = 7,
  kSlotMovedShorter = 8,
};

// Record-header width for a file's maximum record length.
inline uint32_t header_width(uint32_t max_record_length) {
  return max_record_length < 4096 ? 2 : 4;
}

// The slot a record header with `length` describes: header plus data,
// padded to a multiple of 4, at least 8 bytes.
inline uint32_t slot_size(uint32_t header, uint32_t length) {
  uint32_t s = header + length;
  if (s < 8) s = 8;
  return (s + 3) & ~3u;
}

// The largest length whose slot is `size` bytes.
inline uint32_t length_for_slot(uint32_t header, uint32_t size) { return size - header; }

struct SlotHeader {
  uint8_t type;
  uint32_t length;
};
SlotHeader load_slot_header(const uint8_t* p, uint32_t width);
void store_slot_header(uint8_t* p, uint32_t width, uint8_t type, uint32_t length);

// Node-0 offsets.
namespace node0 {
constexpr uint32_t kOpenFlag = 6;
constexpr uint32_t kStamp = 8;
constexpr uint32_t kMagic3E = 36;
constexpr uint32_t kOrganisation = 39;
constexpr uint32_t kCompression = 41;
constexpr uint32_t kFormat = 43;
constexpr uint32_t kNls = 46;
constexpr uint32_t kRecordingMode = 48;
constexpr uint32_t kMaxLength = 56;
constexpr uint32_t kMinLength = 60;
constexpr uint32_t kUpdateMode = 76;
constexpr uint32_t kFileCounter = 100;
constexpr uint32_t kChangeCounter = 104;
constexpr uint32_t kIdentification = 108;
constexpr uint32_t kIndexEnd = 124;
constexpr uint32_t kDataEnd = 132;
constexpr uint32_t kPointerSizes = 136;
constexpr uint32_t kKeyCount = 140;
constexpr uint32_t kHasOccurrenceSlot = 142;
constexpr uint32_t kOccurrenceWidth = 143;
constexpr uint32_t kFirstKeyNode = 148;
constexpr uint32_t kFreeData = 156;
constexpr uint32_t kFreeNodes = 164;
constexpr uint32_t kNodeSizeField = 174;
}  // namespace node0

// The fields of node 0 that the handler keeps while the file is open.
struct IndexHeader {
  uint32_t node_size = 512;
  uint8_t format = 3;
  uint8_t compression = 0;
  uint16_t nls = 0;
  uint8_t recording_mode = 0;
  uint16_t max_length = 0;
  uint16_t min_length = 0;
  uint8_t update_mode = 0;
  uint32_t file_counter = 0;
  uint32_t change_counter = 0;
  uint32_t index_end = 0;
  uint32_t data_end = kDataStart;
  uint16_t key_count = 0;
  uint8_t has_occurrence_slot = 0;
  uint8_t occurrence_width = 2;
  uint32_t first_key_node = 0;
  uint32_t free_data = 0;
  uint32_t free_nodes = 0;
  bool open_for_update = false;
  bool identified = false;     // handler identification written
  uint8_t stamp[28] = {};
};

// Writes node 0 (node_size bytes) from `h`.
void store_index_header(uint8_t* node, const IndexHeader& h);
// Reads node 0; false when it is not an index header of formats 3/4 (the
// open gives "39").
bool load_index_header(const uint8_t* node, uint32_t available, IndexHeader* h);

// The 128-byte data-file header.
void store_data_header(uint8_t* out, const IndexHeader& h);

// The creation stamp: 6-byte date and 8-byte time, twice.
void make_stamp(uint8_t* stamp28);

}  // namespace qx::fh::indexed
