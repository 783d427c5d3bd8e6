// What the built-in record-sequential and relative handlers share: the
// per-file state they keep beside the FCD, their bit names, and the
// outcome of an operation.
#pragma once

#include <cstdint>

#include "filehandler/fcd.h"
#include "filehandler/frontend/handler_states.h"

namespace qx::fh::builtin {

constexpr uint32_t kAllBits = 0xFFFFFFFFu;

// Lock flags of an open file: the program's lock bits as taken at OPEN.
constexpr uint8_t kFlagExclusive = 0x01;
constexpr uint8_t kFlagAutomatic = 0x02;
constexpr uint8_t kFlagManual = 0x04;
constexpr uint8_t kFlagRecordLocks = kFlagAutomatic | kFlagManual;
constexpr uint8_t kFlagRetry = 0x20;
constexpr uint8_t kFlagLockWritten = 0x40;
constexpr uint8_t kFlagKeepLocks = 0x80;

// File option bit 2 (byte 25): on record and relative files, lock
// matching and skip-on-lock.
constexpr uint8_t kFileSkipOnLock = 0x04;

// Last action (byte 35).
constexpr uint8_t kActionOpen = 1;
constexpr uint8_t kActionClose = 2;
constexpr uint8_t kActionSequentialRead = 4;
constexpr uint8_t kActionRandomRead = 8;
constexpr uint8_t kActionRewrite = 16;
constexpr uint8_t kActionDelete = 32;
constexpr uint8_t kActionStart = 64;
constexpr uint8_t kActionWrite = 128;
constexpr uint8_t kActionStepForward = 130;
constexpr uint8_t kActionStepBackward = 131;

// Access option bit 5 (byte 93): on record and relative files, writes
// (and READ RANDOM, REWRITE, DELETE) set the current record number from the
// record address.
constexpr uint8_t kAccessNumberFromAddress = 0x20;

// What the built-in record and relative handlers keep for an open file
// besides the FCD's named fields.
struct OpenState {
  uint32_t current_record = 0;  // 0 before the first record; all bits set at end
  uint32_t known_slots = 0;     // relative files: the slots known to the handler
  uint8_t lock_flags = 0;       // see the kFlag... bits
  uint16_t line_number = 1;     // printer files: the current line
};

// The record address (bytes 72-75) for a 64-bit position: positions that
// do not fit four bytes are reported as all bits set ("no address").
void set_record_address(Fcd& fcd, uint64_t position);
uint32_t record_address(const Fcd& fcd);

inline bool has_status_item(const Fcd& fcd) { return (fcd.access_mode & 0x80) != 0; }
inline uint8_t access_kind(const Fcd& fcd) { return fcd.access_mode & 0x7F; }
constexpr uint8_t kSequentialAccess = 0;
constexpr uint8_t kRandomAccess = 4;
constexpr uint8_t kDynamicAccess = 8;

// What an operation ended with: a handler state and, for kStateError, the
// number that becomes key 2.
struct Outcome {
  uint8_t state = kStateOk;
  uint8_t error = 0;
  bool operator==(const Outcome& o) const { return state == o.state && error == o.error; }
};

inline Outcome ok() { return {}; }
inline Outcome state(uint8_t s) { return {s, 0}; }
inline Outcome error(uint8_t number) { return {kStateError, number}; }
Outcome os_failure(uint32_t os_error);
inline bool failed(Outcome o) { return o.state != kStateOk; }

// Sets the FCD status and the file-error state from `o`, as the front end
// does for every built-in handler.
void report(Fcd* fcd, Outcome o);

}  // namespace qx::fh::builtin
