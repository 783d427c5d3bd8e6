// The FCD: the 100-byte request record of every file operation.
//
// Owned by the calling program; handlers copy what they need. Numbers are
// unsigned big-endian (load/store them with runtime/big_endian.h);
// addresses are native 4-byte pointers. Reserved bytes must be preserved.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx::fh {

struct Fcd {
  uint8_t status[2];            // 0: key 1 and key 2; key 2 binary when key 1 is '9'
  uint8_t reserved_2[3];        // 2
  uint8_t organisation;         // 5: see Organisation
  uint8_t access_mode;          // 6: 0 sequential, 4 random, 8 dynamic; 0x80 status item declared
  uint8_t open_mode;            // 7: see OpenMode
  uint8_t reserved_8[3];        // 8
  uint8_t name_length[2];       // 11: length of the file-name area (at most 255 counts)
  uint8_t reserved_13[8];       // 13
  uint8_t special_lock;         // 21: default lock for 0x01 requests
  uint8_t text_options;         // 22: see the kText... bits
  uint8_t no_semaphore;         // 23
  uint8_t lock_mode;            // 24: see the kLock... bits
  uint8_t file_options;         // 25: see the kFile... bits
  uint8_t reserved_26[2];       // 26
  uint8_t handle_check[2];      // 28
  uint8_t handle_slot[2];       // 30: 0 when closed
  uint8_t reserved_32;          // 32
  uint8_t status_type;          // 33: 0x80 ANSI'85 statuses; 0x02 null insertion; 0x04 tab compression
  uint8_t file_format;          // 34: see FileFormat
  uint8_t reserved_35[3];       // 35
  uint8_t max_record_length[2]; // 38: below 63489
  uint8_t reserved_40[3];       // 40
  uint8_t relative_key[4];      // 43: relative record number
  uint8_t recording_mode;       // 47: 0 fixed, 1 variable
  uint8_t record_length[2];     // 48: current record length
  uint8_t min_record_length[2]; // 50
  uint8_t key_or_lines[2];      // 52: key of reference, or lines to advance
  uint8_t key_length[2];        // 54: leading key bytes START compares; 0 = whole key
  uint8_t* record_area;         // 56
  char* file_name;              // 60: the file-name area (length at 11)
  void* key_definition;         // 64: key definition block of an indexed file
  const uint8_t* collating;     // 68: 256-byte collating table, or null
  uint8_t record_address[4];    // 72: byte position of the current record
  uint8_t nls_id[2];            // 76
  uint8_t compression;          // 78: compression routine number, 0 none
  uint8_t lock_owner[4];        // 79
  uint8_t reserved_83[2];       // 83
  uint8_t largest_relative[4];  // 85: 0 = no limit
  uint8_t options[9];           // 89-97: option bytes 89 to 97
  uint8_t reserved_98[2];       // 98
};

static_assert(sizeof(void*) == 4, "the FCD holds 4-byte addresses");
static_assert(sizeof(Fcd) == 100, "the FCD is 100 bytes");
static_assert(offsetof(Fcd, organisation) == 5 && offsetof(Fcd, open_mode) == 7, "FCD layout");
static_assert(offsetof(Fcd, name_length) == 11 && offsetof(Fcd, special_lock) == 21, "FCD layout");
static_assert(offsetof(Fcd, lock_mode) == 24 && offsetof(Fcd, handle_check) == 28, "FCD layout");
static_assert(offsetof(Fcd, status_type) == 33 && offsetof(Fcd, file_format) == 34, "FCD layout");
static_assert(offsetof(Fcd, max_record_length) == 38 && offsetof(Fcd, relative_key) == 43,
              "FCD layout");
static_assert(offsetof(Fcd, recording_mode) == 47 && offsetof(Fcd, record_length) == 48,
              "FCD layout");
static_assert(offsetof(Fcd, key_or_lines) == 52 && offsetof(Fcd, record_area) == 56, "FCD layout");
static_assert(offsetof(Fcd, file_name) == 60 && offsetof(Fcd, key_definition) == 64, "FCD layout");
static_assert(offsetof(Fcd, collating) == 68 && offsetof(Fcd, record_address) == 72, "FCD layout");
static_assert(offsetof(Fcd, nls_id) == 76 && offsetof(Fcd, compression) == 78, "FCD layout");
static_assert(offsetof(Fcd, lock_owner) == 79 && offsetof(Fcd, largest_relative) == 85,
              "FCD layout");
static_assert(offsetof(Fcd, options) == 89 && offsetof(Fcd, reserved_98) == 98, "FCD layout");

// Option byte n (89-97) of an FCD.
inline uint8_t& option_byte(Fcd& fcd, int n) { return fcd.options[n - 89]; }
inline uint8_t option_byte(const Fcd& fcd, int n) { return fcd.options[n - 89]; }

enum Organisation : uint8_t {
  kLineSequential = 0,
  kRecordSequential = 1,
  kIndexed = 2,
  kRelative = 3,
  kOrganisationFromFile = 255,
};

enum OpenMode : uint8_t {
  kOpenInput = 0,
  kOpenOutput = 1,
  kOpenIo = 2,
  kOpenExtend = 3,
  kClosed = 128,
};

enum FileFormat : uint8_t {
  kFormatDefault = 0,
  kFormatBtrieveA = 5,  // delegated formats 5 and 6
  kFormatBtrieveB = 6,
  kFormatRlio = 7,
  kFormatCustom = 10,
  kFormatPrinter = 11,
  kFormatNoIndex = 13,
  kFormatTemporary = 14,
};

// Text options (byte 22).
constexpr uint8_t kTextLineFeedOnly = 0x08;
constexpr uint8_t kTextNullInsertion = 0x10;
constexpr uint8_t kTextTabCompression = 0x20;
constexpr uint8_t kTextInputLockKind2 = 0x40;

// Lock mode (byte 24).
constexpr uint8_t kLockExclusive = 0x01;
constexpr uint8_t kLockAutomatic = 0x02;
constexpr uint8_t kLockManual = 0x04;
constexpr uint8_t kLockRetry = 0x08;
constexpr uint8_t kLockSkipLocked = 0x10;
constexpr uint8_t kLockRetryOpen = 0x20;
constexpr uint8_t kLockWritten = 0x40;
constexpr uint8_t kLockMultiple = 0x80;

// File options (byte 25).
constexpr uint8_t kFileTextLines = 0x01;
constexpr uint8_t kFileMultipleUnit = 0x02;
constexpr uint8_t kFileFromExisting = 0x08;
constexpr uint8_t kFileMapFlag128 = 0x10;
constexpr uint8_t kFileOptional = 0x80;

// Status type (byte 33).
constexpr uint8_t kStatusAnsi85 = 0x80;
constexpr uint8_t kStatusNullInsertion = 0x02;
constexpr uint8_t kStatusTabCompression = 0x04;
constexpr uint8_t kStatusLineFeedOnly = 0x08;

// Operation codes: two bytes, first byte first (FA01 is 0xFA 0x01).
constexpr uint16_t op(uint8_t first, uint8_t second) {
  return static_cast<uint16_t>(first << 8 | second);
}
constexpr uint16_t kOpOpenInput = 0xFA00;
constexpr uint16_t kOpOpenOutput = 0xFA01;
constexpr uint16_t kOpOpenIo = 0xFA02;
constexpr uint16_t kOpOpenExtend = 0xFA03;
constexpr uint16_t kOpOpenInputNoRewind = 0xFA04;
constexpr uint16_t kOpOpenOutputNoRewind = 0xFA05;
constexpr uint16_t kOpOpenInputReversed = 0xFA08;
constexpr uint16_t kOpReset = 0xFA10;
constexpr uint16_t kOpUnlock = 0xFA0E;
constexpr uint16_t kOpReleaseRecord = 0xFA0F;
constexpr uint16_t kOpClose = 0xFA80;
constexpr uint16_t kOpCloseWithLock = 0xFA81;
constexpr uint16_t kOpCloseNoRewind = 0xFA82;
constexpr uint16_t kOpCloseAndDelete = 0xFA88;
constexpr uint16_t kOpCommit = 0xFADC;
constexpr uint16_t kOpRollback = 0xFADD;
constexpr uint16_t kOpGetPosition = 0xFAF1;
constexpr uint16_t kOpWrite = 0xFAF3;
constexpr uint16_t kOpRewrite = 0xFAF4;
constexpr uint16_t kOpReadNext = 0xFAF5;
constexpr uint16_t kOpReadRandom = 0xFAF6;
constexpr uint16_t kOpDelete = 0xFAF7;
constexpr uint16_t kOpDeleteFile = 0xFAF8;
constexpr uint16_t kOpReadPrevious = 0xFAF9;
// Writes with positioning: "before" puts the line first, "after" the
// positioning first.
constexpr uint16_t kOpWriteBeforeLines = 0xFAE1;
constexpr uint16_t kOpWriteAfterLines = 0xFAE2;
constexpr uint16_t kOpWriteBeforeTab = 0xFAE3;
constexpr uint16_t kOpWriteAfterTab = 0xFAE4;
constexpr uint16_t kOpWriteBeforePage = 0xFAE5;
constexpr uint16_t kOpWriteAfterPage = 0xFAE6;
constexpr uint16_t kOpWriteBeforeChannel = 0xFAEC;
constexpr uint16_t kOpWriteAfterChannel = 0xFAED;
constexpr uint16_t kOpWriteCarriageControl = 0xFAF2;
constexpr uint16_t kOpCloseAll = 0x0201;
constexpr uint16_t kOpQuery = 0x0006;

// The two bytes of an FCD status.
struct FileStatus {
  uint8_t key1;
  uint8_t key2;
  bool operator==(const FileStatus& o) const { return key1 == o.key1 && key2 == o.key2; }
  bool operator!=(const FileStatus& o) const { return !(*this == o); }
};

constexpr FileStatus status(char key1, char key2) {
  return {static_cast<uint8_t>(key1), static_cast<uint8_t>(key2)};
}
// 9/nnn: key 1 '9' and a binary key 2.
constexpr FileStatus status9(uint8_t number) { return {'9', number}; }

constexpr FileStatus kStatusOk = status('0', '0');

inline FileStatus get_status(const Fcd& f) { return {f.status[0], f.status[1]}; }
inline void set_status(Fcd& f, FileStatus s) {
  f.status[0] = s.key1;
  f.status[1] = s.key2;
}

// The ANSI'74 form of a status, for files opened without status-type bit 7.
// Statuses that have no other form are returned unchanged.
FileStatus ansi74_status(FileStatus s);

}  // namespace qx::fh
