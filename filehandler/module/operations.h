// The operation mapping: a two-byte operation code becomes one internal
// operation with its variant (lock form, start condition, advancing).
#pragma once

#include <cstdint>

namespace qx::fh::module {

enum class Operation : uint8_t {
  kInvalid,  // 9/161
  kOpen,
  kClose,
  kReset,
  kWrite,
  kRewrite,
  kReadNext,
  kReadRandom,
  kReadPrevious,
  kReadDirect,
  kStepNext,
  kStepPrevious,
  kStepFirst,
  kStepLast,
  kDelete,
  kDeleteFile,
  kStart,
  kUnlock,
  kReleaseRecord,
  kGetPosition,
  kLabel,
  // The 0x00 family.
  kRecordNumber,     // 0000
  kPositionAt,       // 0001
  kSetEnd,           // 0002
  kReadIndexHeader,  // 0003
  kGetUserArea,      // 0004
  kPutUserArea,      // 0005
  kQuery,            // 0006
  kOpenExclusive,    // 0007
  kIndexNext,        // 0008, 000A
  kIndexAddKey,      // 0009
  kFlush,            // 000C
  // Run-unit requests.
  kCloseAll,  // 0201
  kCommit,    // FADC, 03DC
  kRollback,  // FADD, 03DD
};

enum class LockForm : uint8_t { kByLockMode, kNoLock, kLock };

enum class Advance : uint8_t { kNone, kLines, kPage };

struct Request {
  uint16_t code = 0;
  Operation operation = Operation::kInvalid;
  LockForm lock = LockForm::kByLockMode;
  uint8_t open_mode = 0;  // kOpen: 0 input, 1 output, 2 I-O, 3 extend
  bool no_rewind = false;  // FA04, FA05, FA82
  bool reversed = false;   // FA08
  bool exclusive = false;  // 0007
  uint8_t start_condition = 0;  // kStart: 0 equal (prime key), 1 equal, 2 greater, 3 not less,
                                // 4 less, 5 not greater
  Advance advance = Advance::kNone;  // kWrite
  bool advance_after = false;        // the advance comes before the record
  bool carriage_control = false;     // FAF2: a printer write without a control character
  uint8_t close_variant = 0;         // kClose: the second byte (0x80-0x88, 0xFF for close all)
};

// Maps an operation code; unknown codes give Operation::kInvalid.
Request map_operation(uint16_t code);

}  // namespace qx::fh::module
