// The lock table: every record lock this process holds, so that the process
// can recognise its own locks and release them at close or on request.
//
// Each entry is (slot, offset, length) with slot -1 when the entry is free;
// the table starts with 100 entries and grows by 100 when full. Beside it
// each OsHandleTable slot has a 16-bit count of its recorded locks (0 after
// open, -1 after close: nothing more is recorded for the slot until it is
// opened again) and there is a total count. A lock covers an offset o when
// offset <= o <= offset + length - 1; a zero-length lock covers nothing.
//
// Bookkeeping only: the callers place and remove the OS locks. Used from the
// run unit's single thread; not locked.
#pragma once

#include <cstdint>

#include "library/lock_regions.h"

namespace qx::lib {

enum class RecordResult {
  kRecorded,
  kNotRecorded,  // the slot's count is -1, or a lock of the slot already covers the offset
  kNoRoom,       // no memory to grow the table, or the slot's 16-bit count is full
};

// Whether a recorded lock of `slot` covers `offset`.
bool lock_table_covers(int32_t slot, uint32_t offset);

// Records `region` for `slot` and counts it, unless the slot's count is -1 or
// a lock of the slot already covers region.offset. Zero-length regions hold
// nothing and are never recorded (kNotRecorded).
RecordResult lock_table_record(int32_t slot, LockRegion region);

// Removes the recorded lock of `slot` that covers `offset`; false when none.
bool lock_table_remove_covering(int32_t slot, uint32_t offset);

// Clears every entry of `slot`, calling `unlock(region, context)` for each
// first, and sets the slot's count to `final_count` (0 for CBL_UNLOCK, -1
// at close).
void lock_table_release_slot(int32_t slot, int16_t final_count,
                             void (*unlock)(LockRegion region, void* context), void* context);

// Recorded locks of `slot`, and of the whole process.
int32_t lock_table_slot_count(int32_t slot);
int32_t lock_table_total();

}  // namespace qx::lib
