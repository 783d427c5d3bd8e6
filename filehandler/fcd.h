// The FCD: the 100-byte request record of every file operation.
//
// Owned by the calling program; handlers copy what they need. Numbers are
// unsigned big-endian (load/store them with runtime/big_endian.h);
// addresses are native 4-byte pointers. Reserved bytes must be preserved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qx::fh {

// Bytes marked "built-in" belong to the run-time's own line-sequential
// handler, which keeps per-file values there; the module never reads them.
struct Fcd {
  uint8_t status[2];            // 0: key 1 and key 2; key 2 binary when key 1 is '9'
  uint8_t reserved_2[3];        // 2
  uint8_t organisation;         // 5: see Organisation
  uint8_t access_mode;          // 6: 0 sequential, 4 random, 8 dynamic; 0x80 status item declared
  uint8_t open_mode;            // 7: see OpenMode
  uint8_t reserved_8[3];        // 8
  uint8_t name_length[2];       // 11: length of the file-name area (at most 255 counts);
                                //     after an indexed OPEN, the position estimate
  uint8_t ls_read_position[4];  // 13: built-in: offset of the next sequential read; for a
                                //     pipe to or from a command, byte 16 is the OS slot
                                //     of the pipe end read instead
  uint8_t ls_pipe_write_slot;   // 17: built-in: the OS slot of the pipe end written
  uint8_t ls_process_id[2];     // 18: built-in: low 16 bits of a piped command's process
  uint8_t reserved_20;          // 20
  uint8_t special_lock;         // 21: default lock for 0x01 requests
  uint8_t text_options;         // 22: see the kText... bits
  uint8_t no_semaphore;         // 23
  uint8_t lock_mode;            // 24: see the kLock... bits
  uint8_t file_options;         // 25: see the kFile... bits
  uint8_t ls_line_number[2];    // 26: built-in: current printer line
  uint8_t handle_check[2];      // 28
  uint8_t handle_slot[2];       // 30: 0 when closed
  uint8_t handler_flags;        // 32: built-in: see the kHandler... bits
  uint8_t status_type;          // 33: see the kStatus... bits
  uint8_t file_format;          // 34: see FileFormat
  uint8_t last_action;          // 35: built-in; cleared by EXTFH after a failure
  uint8_t reserved_36[2];       // 36
  uint8_t max_record_length[2]; // 38: below 63489
  uint8_t reserved_40[2];       // 40
  uint8_t os_slot;              // 42: built-in: the OsHandleTable slot
  uint8_t relative_key[4];      // 43: relative record number; record number of the 0x00
                                //     requests; built-in line files: bytes of the last line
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
  uint8_t error_options;        // 89: see the kError... bits
  uint8_t node_size;            // 90: index node-size setting; 0 = configured NODESIZE
  uint8_t lock_scheme;          // 91: kLockSchemeTable
  uint8_t sharing_options;      // 92: see the kSharing... bits
  uint8_t access_options;       // 93: see the kAccess... bits
  uint8_t close_options;        // 94: see the kClose... bits
  uint8_t record_options;       // 95: see the kRecord... bits
  uint8_t index_cache;          // 96: in units of 1024 bytes; 4 or less: INDEXCACHE
  uint8_t node_caches;          // 97: node caches asked for, and obtained
  uint8_t reserved_98[2];       // 98
};

static_assert(sizeof(void*) == 4, "the FCD holds 4-byte addresses");
static_assert(sizeof(Fcd) == 100, "the FCD is 100 bytes");

namespace fcd_layout {
struct Field {
  size_t offset;
  size_t size;
};
#define QX_FCD_FIELD(name) Field{offsetof(Fcd, name), sizeof(Fcd::name)}
// Every field in byte order. The check below proves that each starts where
// the one before it ends, so no two overlap, there is no padding, and the
// fields cover the 100 bytes.
constexpr Field kFields[] = {
    QX_FCD_FIELD(status),          QX_FCD_FIELD(reserved_2),        QX_FCD_FIELD(organisation),
    QX_FCD_FIELD(access_mode),     QX_FCD_FIELD(open_mode),         QX_FCD_FIELD(reserved_8),
    QX_FCD_FIELD(name_length),     QX_FCD_FIELD(ls_read_position),  QX_FCD_FIELD(ls_pipe_write_slot),
    QX_FCD_FIELD(ls_process_id),   QX_FCD_FIELD(reserved_20),       QX_FCD_FIELD(special_lock),
    QX_FCD_FIELD(text_options),    QX_FCD_FIELD(no_semaphore),      QX_FCD_FIELD(lock_mode),
    QX_FCD_FIELD(file_options),    QX_FCD_FIELD(ls_line_number),    QX_FCD_FIELD(handle_check),
    QX_FCD_FIELD(handle_slot),     QX_FCD_FIELD(handler_flags),     QX_FCD_FIELD(status_type),
    QX_FCD_FIELD(file_format),     QX_FCD_FIELD(last_action),       QX_FCD_FIELD(reserved_36),
    QX_FCD_FIELD(max_record_length), QX_FCD_FIELD(reserved_40),     QX_FCD_FIELD(os_slot),
    QX_FCD_FIELD(relative_key),    QX_FCD_FIELD(recording_mode),    QX_FCD_FIELD(record_length),
    QX_FCD_FIELD(min_record_length), QX_FCD_FIELD(key_or_lines),    QX_FCD_FIELD(key_length),
    QX_FCD_FIELD(record_area),     QX_FCD_FIELD(file_name),         QX_FCD_FIELD(key_definition),
    QX_FCD_FIELD(collating),       QX_FCD_FIELD(record_address),    QX_FCD_FIELD(nls_id),
    QX_FCD_FIELD(compression),     QX_FCD_FIELD(lock_owner),        QX_FCD_FIELD(reserved_83),
    QX_FCD_FIELD(largest_relative), QX_FCD_FIELD(error_options),    QX_FCD_FIELD(node_size),
    QX_FCD_FIELD(lock_scheme),     QX_FCD_FIELD(sharing_options),   QX_FCD_FIELD(access_options),
    QX_FCD_FIELD(close_options),   QX_FCD_FIELD(record_options),    QX_FCD_FIELD(index_cache),
    QX_FCD_FIELD(node_caches),     QX_FCD_FIELD(reserved_98),
};
#undef QX_FCD_FIELD
constexpr bool fields_tile_the_record() {
  size_t next = 0;
  for (const Field& f : kFields) {
    if (f.offset != next) return false;
    next += f.size;
  }
  return next == sizeof(Fcd);
}
static_assert(fields_tile_the_record(), "FCD fields overlap, leave a gap or are out of order");
}  // namespace fcd_layout

// The documented offsets.
static_assert(offsetof(Fcd, organisation) == 5 && offsetof(Fcd, open_mode) == 7, "FCD layout");
static_assert(offsetof(Fcd, name_length) == 11 && offsetof(Fcd, special_lock) == 21, "FCD layout");
static_assert(offsetof(Fcd, text_options) == 22 && offsetof(Fcd, file_options) == 25, "FCD layout");
static_assert(offsetof(Fcd, lock_mode) == 24 && offsetof(Fcd, handle_check) == 28, "FCD layout");
static_assert(offsetof(Fcd, handle_slot) == 30 && offsetof(Fcd, handler_flags) == 32, "FCD layout");
static_assert(offsetof(Fcd, status_type) == 33 && offsetof(Fcd, file_format) == 34, "FCD layout");
static_assert(offsetof(Fcd, last_action) == 35 && offsetof(Fcd, os_slot) == 42, "FCD layout");
static_assert(offsetof(Fcd, max_record_length) == 38 && offsetof(Fcd, relative_key) == 43,
              "FCD layout");
static_assert(offsetof(Fcd, recording_mode) == 47 && offsetof(Fcd, record_length) == 48,
              "FCD layout");
static_assert(offsetof(Fcd, min_record_length) == 50 && offsetof(Fcd, key_length) == 54,
              "FCD layout");
static_assert(offsetof(Fcd, key_or_lines) == 52 && offsetof(Fcd, record_area) == 56, "FCD layout");
static_assert(offsetof(Fcd, file_name) == 60 && offsetof(Fcd, key_definition) == 64, "FCD layout");
static_assert(offsetof(Fcd, collating) == 68 && offsetof(Fcd, record_address) == 72, "FCD layout");
static_assert(offsetof(Fcd, nls_id) == 76 && offsetof(Fcd, compression) == 78, "FCD layout");
static_assert(offsetof(Fcd, lock_owner) == 79 && offsetof(Fcd, largest_relative) == 85,
              "FCD layout");
static_assert(offsetof(Fcd, error_options) == 89 && offsetof(Fcd, node_size) == 90, "FCD layout");
static_assert(offsetof(Fcd, lock_scheme) == 91 && offsetof(Fcd, sharing_options) == 92,
              "FCD layout");
static_assert(offsetof(Fcd, access_options) == 93 && offsetof(Fcd, close_options) == 94,
              "FCD layout");
static_assert(offsetof(Fcd, record_options) == 95 && offsetof(Fcd, index_cache) == 96,
              "FCD layout");
static_assert(offsetof(Fcd, node_caches) == 97 && offsetof(Fcd, reserved_98) == 98, "FCD layout");

// The file name of an FCD: the name area (address at 60, length at 11) up
// to its first space. A NUL ends it as well: no operating-system name can
// hold one. A name longer than kMaxFcdFileName is returned whole, for the
// caller to refuse (it is never cut to another file's name).
std::string fcd_file_name(const Fcd& fcd);
constexpr size_t kMaxFcdFileName = 255;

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

// File options (byte 25), continued.
constexpr uint8_t kFileNotPresent = 0x40;  // built-in: an optional input file that is missing
constexpr uint8_t kFileNoCreate = 0x20;    // I-O or EXTEND of a missing file does not create it
constexpr uint8_t kFileEnvironmentLock = 0x04;  // set for this call by switch B (name mapping)

// Handler flags (byte 32), kept by the built-in line-sequential handler.
constexpr uint8_t kHandlerPipe = 0x01;
constexpr uint8_t kHandlerConsole = 0x02;
constexpr uint8_t kHandlerCharacterDevice = 0x08;
constexpr uint8_t kHandlerMember = 0x80;

// Error and configuration options (byte 89).
constexpr uint8_t kErrorNoRuntimeError = 0x01;  // no run-time error; no retry with lock bit 3
constexpr uint8_t kErrorTrace = 0x02;
constexpr uint8_t kErrorNoConfiguration = 0x04;
constexpr uint8_t kErrorNoNameVariable = 0x08;   // the name is never an environment variable
constexpr uint8_t kErrorAdvancingLessOne = 0x40;  // WRITE AFTER n lines writes n-1

// Lock scheme (byte 91).
constexpr uint8_t kLockSchemeTable = 0x80;

// Sharing options (byte 92).
constexpr uint8_t kSharingProcessLocal = 0x02;  // also routes EXTFH to entry 5
constexpr uint8_t kSharingKeyFromPosition = 0x04;
constexpr uint8_t kSharingMultipleLocks = 0x80;

// Access options (byte 93).
constexpr uint8_t kAccessNoLockTest = 0x01;
constexpr uint8_t kAccessPositionEstimate = 0x08;
constexpr uint8_t kAccessNextAlongKey = 0x20;
constexpr uint8_t kAccessRecordAddressInput = 0x40;
constexpr uint8_t kAccessWriteThrough = 0x80;

// Close options (byte 94).
constexpr uint8_t kCloseWithLockDone = 0x01;
constexpr uint8_t kCloseExternal = 0x02;  // the FCD belongs to the run unit, not one program
constexpr uint8_t kCloseOption4 = 0x10;   // set by callers of the line handler; not examined

// Record options (byte 95).
constexpr uint8_t kRecordNeverSkipLocked = 0x01;
constexpr uint8_t kRecordCodeSet = 0x02;
constexpr uint8_t kRecordNoKeyCheck = 0x04;
constexpr uint8_t kRecordNoMinimumCheck = 0x08;
constexpr uint8_t kRecordControlBefore = 0x10;
constexpr uint8_t kRecordPrinterMask = 0x60;
constexpr uint8_t kRecordPrinter = 0x40;
constexpr uint8_t kRecordEbcdic = 0x80;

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
constexpr uint16_t kOpFlush = 0x000C;
// The lock forms of the reads: "no lock" never locks, "with lock" always
// does; the plain codes above lock as the file's lock mode says.
constexpr uint16_t kOpReadNextNoLock = 0xFA8D;
constexpr uint16_t kOpReadNextWithLock = 0xFAD8;
constexpr uint16_t kOpReadNextWithLock2 = 0xFAD9;
constexpr uint16_t kOpReadDirect = 0xFAC9;
constexpr uint16_t kOpReadDirectWithLock = 0xFAD6;
// Reads in physical order.
constexpr uint16_t kOpStepNext = 0xFACA;
constexpr uint16_t kOpStepFirst = 0xFACC;
constexpr uint16_t kOpStepLast = 0xFACD;
constexpr uint16_t kOpStepNextWithLock = 0xFAD5;
// Label requests, passed on to a label module.
constexpr uint16_t kOpLabel1 = 0xFAFB;
constexpr uint16_t kOpLabel2 = 0xFAFC;
constexpr uint16_t kOpLabel3 = 0xFAFD;

// The second byte of an operation code, on which the handlers dispatch.
constexpr uint8_t op_second(uint16_t code) { return static_cast<uint8_t>(code); }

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
