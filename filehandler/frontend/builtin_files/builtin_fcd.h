// The FCD bytes that the built-in record-sequential and relative handlers
// keep for the program, beyond the fields fcd.h names for every handler.
//
// These bytes are reserved (or mean something else) for the module; the
// built-in handlers give them the meanings below while a file is open.
#pragma once

#include <cstdint>

#include "filehandler/fcd.h"
#include "filehandler/frontend/handler_states.h"

namespace qx::fh::builtin {

constexpr uint32_t kAllBits = 0xFFFFFFFFu;

// Lock flags of the open file (byte 15).
constexpr uint8_t kFlagExclusive = 0x01;
constexpr uint8_t kFlagAutomatic = 0x02;
constexpr uint8_t kFlagManual = 0x04;
constexpr uint8_t kFlagRecordLocks = kFlagAutomatic | kFlagManual;
constexpr uint8_t kFlagRetry = 0x20;
constexpr uint8_t kFlagLockWritten = 0x40;
constexpr uint8_t kFlagKeepLocks = 0x80;

// File options (byte 25) the built-in handlers read besides fcd.h's.
constexpr uint8_t kFileSkipOnLock = 0x04;
constexpr uint8_t kFileNoCreate = 0x20;
constexpr uint8_t kFileNotPresent = 0x40;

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

// Option byte 93.
constexpr uint8_t kOptNoReadLocks = 0x01;
constexpr uint8_t kOptNumberFromAddress = 0x20;
constexpr uint8_t kOptByAddress = 0x40;
constexpr uint8_t kOptWriteThrough = 0x80;

uint8_t& lock_flags(Fcd& fcd);             // byte 15
uint32_t current_record(const Fcd& fcd);   // bytes 20-23
void set_current_record(Fcd& fcd, uint32_t n);
uint32_t known_slots(const Fcd& fcd);      // bytes 27-30
void set_known_slots(Fcd& fcd, uint32_t n);
uint16_t line_number(const Fcd& fcd);      // bytes 31-32
void set_line_number(Fcd& fcd, uint16_t n);
uint8_t& last_action(Fcd& fcd);            // byte 35
uint8_t& os_slot_byte(Fcd& fcd);           // byte 42

// The record address (bytes 72-75) for a 64-bit position: positions that
// do not fit four bytes are reported as all bits set ("no address").
void set_record_address(Fcd& fcd, uint64_t position);
uint32_t record_address(const Fcd& fcd);

inline bool has_status_item(const Fcd& fcd) { return (fcd.access_mode & 0x80) != 0; }
inline uint8_t access_kind(const Fcd& fcd) { return fcd.access_mode & 0x7F; }
constexpr uint8_t kAccessSequential = 0;
constexpr uint8_t kAccessRandom = 4;
constexpr uint8_t kAccessDynamic = 8;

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
