// The OsHandleTable: the run-time's process-wide table of operating-system
// file handles. A slot number is the run-time's file descriptor; slots 0, 1
// and 2 are standard input, output and error.
//
// The table starts with 255 slots on first use and grows by 255 at a time.
// Free slots form a list; a new slot comes from its head, else the next slot
// never handed out (the first is 3). Each slot also has the 16-bit lock
// count used by the record-lock routines.
#pragma once

#include <cstdint>

#include "platform/handle.h"

namespace qx::lib {

constexpr int32_t kNoSlot = -1;
constexpr int32_t kNoCachedPosition = -1;

// Takes a slot for `handle`, with no cached position and a lock count of 0.
// kNoSlot when no memory can be had for the table.
int32_t acquire_slot(platform::Handle handle);

// Frees `slot` (its handle becomes none) and puts it at the head of the free
// list. Slots 0-2 and invalid numbers are ignored.
void release_slot(int32_t slot);

// The handle in `slot`, or kNoHandle for a free or invalid slot.
platform::Handle slot_handle(int32_t slot);

// The cached position of `slot` (kNoCachedPosition when none), and its
// update. Only kept when position caching is on (the "optimized_seeks"
// setting).
int32_t slot_position(int32_t slot);
void set_slot_position(int32_t slot, int32_t position);

// The slot's lock count; -1 marks a slot whose locks were released at close.
int16_t& slot_lock_count(int32_t slot);

// How many slots the table has now (0 before first use).
int32_t slot_capacity();

}  // namespace qx::lib
