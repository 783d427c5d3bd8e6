/*
 * Places and releases the file semaphore and record locks through the lock library and turns its
 * results into Outcomes. SemaphoreHold spans one operation; record locks last until unlock_record
 * or release_record_locks. Regions are worked out again from rt::lock_mode() on release, so the
 * mode must not change while a lock is held.
 */
#include "filehandler/frontend/builtin_files/record_locking.h"

#include "library/lock_primitives.h"
#include "library/lock_regions.h"
#include "library/lock_table.h"
#include "library/record_locks.h"
#include "library/record_number_locks.h"
#include "platform/time.h"
#include "runtime/tunable_settings.h"

namespace qx::fh::builtin {

namespace {

void unlock_recorded(lib::LockRegion region, void* context) {
  lib::remove_lock(*static_cast<int32_t*>(context), region);
}

// Record locks are placed by record number in a 32-bit offset space; a
// file past 4 GB shares lock places between records 2^32 bytes apart (a
// lock may then hold back another record, it never lets two hold one).
uint32_t lock_offset(uint64_t offset) { return static_cast<uint32_t>(offset); }

}  // namespace

SemaphoreHold::SemaphoreHold(int32_t slot, bool take) : slot_(slot) {
  // outcome_ stays ok and held_ false here, so the operation goes on without a semaphore and
  // release() does nothing.
  if (!take || !lib::slot_is_lockable(slot)) return;
  platform::OsError e = platform::kOk;
  lib::LockRegion region = lib::semaphore_region(rt::lock_mode());
  switch (lib::place_lock(slot, region, true, &e)) {
    case lib::LockOutcome::kDone: held_ = true; break;
    case lib::LockOutcome::kLockedElsewhere: outcome_ = state(kStateRecordLocked); break;
    case lib::LockOutcome::kFailed: outcome_ = os_failure(e); break;
  }
}

void SemaphoreHold::release() {
  if (!held_) return;
  // Cleared so that the destructor does not unlock again after an explicit release().
  held_ = false;
  lib::remove_lock(slot_, lib::semaphore_region(rt::lock_mode()));
}

void release_record_locks(int32_t slot) {
  lib::lock_table_release_slot(slot, 0, unlock_recorded, &slot);
}

Outcome lock_step(int32_t slot, LockStep step, uint64_t offset, uint32_t length) {
  lib::ExtendedStatus s = 0;
  if (step == LockStep::kLock)
    s = lib::lock_record_number(slot, lock_offset(offset), length);
  else if (step == LockStep::kTest)
    s = lib::test_record_number(slot, lock_offset(offset), length);
  // kNone leaves the status at 0 and so succeeds without touching a lock.
  if (s == 0) return ok();
  if (s == lib::kLockedByOther) return state(kStateRecordLocked);
  return error(static_cast<uint8_t>(s & 0xFF));
}

void unlock_record(int32_t slot, uint64_t offset, uint32_t length) {
  // The lock table is asked by region offset, not by record offset, so the record is converted
  // first.
  if (lib::lock_table_covers(slot, lib::record_number_region(rt::lock_mode(),
                                                             lock_offset(offset), length).offset))
    lib::unlock_record_number(slot, lock_offset(offset), length);
}

uint8_t lock_option(uint8_t second) {
  switch (second) {
    case 245: case 246: case 249: case 201: case 202: case 203: case 204: case 205:
      return 2;
    case 140: case 141: case 142: case 143: case 144: case 145: case 146: case 147:
      return 0;
    default:
      // Codes 201 to 205 are caught above, so 203 gives 2 while 206 gives 6.
      return second >= 206 && second <= 223 ? 6 : 0;
  }
}

void retry_pause() { platform::sleep_ms(1); }

}  // namespace qx::fh::builtin
