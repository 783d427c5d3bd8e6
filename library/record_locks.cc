/*
 * Serves the record-lock calls by keeping the lock held at the OS and the lock table's entry for
 * it in step. A call first rejects a bad handle, then returns 0 for a slot that cannot be locked,
 * and only after that turns to the table or the OS. Placing, testing and freeing share
 * read_request, so they work out the region in the same way.
 */
#include "library/record_locks.h"

#include "library/lock_file_lookup.h"
#include "library/lock_primitives.h"
#include "library/lock_regions.h"
#include "library/lock_table.h"
#include "library/os_handle_table.h"
#include "runtime/big_endian.h"
#include "runtime/tunable_settings.h"

namespace qx::lib {

namespace {

constexpr ExtendedStatus kBadHandle = status9(2);
constexpr ExtendedStatus kOtherFailure = status9(199);

struct Request {
  int32_t slot;
  LockRegion region;
};

// The slot and placed region of a call, false for a bad handle.
bool read_request(const uint8_t* handle, const uint8_t* offset, const uint8_t* length,
                  Request* out) {
  out->slot = slot_of_handle_field(handle);
  if (out->slot == kNoSlot || slot_handle(out->slot) == platform::kNoHandle) return false;
  // A null offset or length is reported like a bad handle, as 9/002. The region is filled in only
  // when the result is true.
  if (!offset || !length) return false;
  out->region = record_lock_region(rt::lock_mode(), load_be32(offset), load_be32(length));
  return true;
}

// The context is the address of the releasing function's own slot variable, valid only while that
// call runs. The outcome of the unlock is not passed on.
void unlock_recorded(LockRegion region, void* context) {
  remove_lock(*static_cast<int32_t*>(context), region);
}

}  // namespace

void release_slot_record_locks(int32_t slot) {
  lock_table_release_slot(slot, -1, unlock_recorded, &slot);
}

}  // namespace qx::lib

using namespace qx::lib;

extern "C" int32_t CBL_GET_RECORD_LOCK(const uint8_t* handle, const uint8_t* offset,
                                       const uint8_t* length, const uint8_t* /*flags*/) {
  Request r;
  if (!read_request(handle, offset, length, &r)) return kBadHandle;
  if (!slot_is_lockable(r.slot)) return 0;
  // The offset looked up is that of the placed region, which for a zero-length lock can differ
  // from the caller's number. The length plays no part in this check.
  if (lock_table_covers(r.slot, r.region.offset)) return kHeldByThisProcess;
  if (place_lock(r.slot, r.region, false) != LockOutcome::kDone) return kLockedByOther;
  if (lock_table_record(r.slot, r.region) == RecordResult::kNoRoom) {
    // A lock that cannot be recorded could never be released by CBL_UNLOCK
    // or close: give it back.
    remove_lock(r.slot, r.region);
    return kLockedByOther;
  }
  return 0;
}

extern "C" int32_t CBL_TEST_RECORD_LOCK(const uint8_t* handle, const uint8_t* offset,
                                        const uint8_t* length, const uint8_t* /*flags*/) {
  Request r;
  if (!read_request(handle, offset, length, &r)) return kBadHandle;
  if (!slot_is_lockable(r.slot)) return 0;
  if (lock_table_covers(r.slot, r.region.offset)) return kHeldByThisProcess;
  // Unlike CBL_GET_RECORD_LOCK, which gives 9/068 for both, this tells a conflict from another
  // failure.
  switch (test_lock(r.slot, r.region)) {
    case LockOutcome::kDone: return 0;
    case LockOutcome::kLockedElsewhere: return kLockedByOther;
    case LockOutcome::kFailed: break;
  }
  return kOtherFailure;
}

extern "C" int32_t CBL_FREE_RECORD_LOCK(const uint8_t* handle, const uint8_t* offset,
                                        const uint8_t* length, const uint8_t* /*flags*/) {
  Request r;
  if (!read_request(handle, offset, length, &r)) return kBadHandle;
  if (!slot_is_lockable(r.slot)) return 0;
  // The OS unlock comes first, so a refusal leaves the table entry in place for CBL_UNLOCK or the
  // close to work from.
  if (remove_lock(r.slot, r.region) != LockOutcome::kDone) return kLockedByOther;
  lock_table_remove_covering(r.slot, r.region.offset);
  return 0;
}

extern "C" int32_t CBL_UNLOCK(const uint8_t* handle) {
  int32_t slot = slot_of_handle_field(handle);
  if (slot == kNoSlot || slot_handle(slot) == platform::kNoHandle) return kBadHandle;
  if (!slot_is_lockable(slot)) return 0;
  // The count becomes 0 rather than the -1 used at close, because the file stays open and may
  // record locks again.
  lock_table_release_slot(slot, 0, unlock_recorded, &slot);
  return 0;
}
