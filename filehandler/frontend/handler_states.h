// The states the built-in handlers report, and their file statuses.
#pragma once

#include <cstdint>

#include "filehandler/fcd.h"

namespace qx::fh {

enum HandlerState : uint8_t {
  kStateOk = 0,                  // 00
  kStateDuplicateAlternate = 1,  // 02
  kStateLengthOutside = 2,       // 04
  kStateOptionalMissing = 3,     // 05
  kStateNotMultiUnit = 4,        // 07
  kStateAtEnd = 5,               // 10
  kStateKeyTooLarge = 6,         // 14
  kStateSequenceError = 7,       // 21
  kStateDuplicateKey = 8,        // 22
  kStateNotFound = 9,            // 23
  kStateBeyondLimit = 10,        // 24
  kStatePermanentError = 11,     // 30
  kStateShortRecord = 12,        // 9/018
  kStateBoundary = 13,           // 34
  kStateFileMissing = 14,        // 35
  kStateModeImpossible = 15,     // 37
  kStateClosedWithLock = 16,     // 38
  kStateAttributesConflict = 17, // 39
  kStateAlreadyOpen = 18,        // 41
  kStateNotOpen = 19,            // 42
  kStateNoCurrentRecord = 20,    // 43
  kStateBadLength = 21,          // 44
  kStateNoValidNext = 22,        // 46
  kStateNotOpenForInput = 23,    // 47
  kStateNotOpenForOutput = 24,   // 48
  kStateNotOpenForIo = 25,       // 49
  kStateFileLocked = 26,         // 9/065
  kStateRecordLocked = 27,       // 9/068
  kStateError = 28,              // 9/nnn with the recorded number
  kStateNoIndex = 29,            // 9/043
  kStateRecordTooLong = 30,      // 9/126
  kStatePathMissing = 31,        // 9/009
};

// The FCD status for `state`: ANSI'85 values when `ansi85`, else ANSI'74.
// `error_number` is key 2 for kStateError. An end-of-file state on a file
// whose status already reads "10" becomes "46" (ANSI'85), and the other way
// round for ANSI'74.
FileStatus status_for_state(uint8_t state, bool ansi85, uint8_t error_number,
                            FileStatus previous);

// The two-digit form of a 9/nnn status (key 2 of "9" looked up in the
// status conversion table); other statuses are returned unchanged.
FileStatus converted_status(FileStatus s);

}  // namespace qx::fh
