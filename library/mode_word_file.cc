/*
 * Translates a mode word into platform open options, puts the opened handle into a slot, and lets
 * the later calls reach the file by slot number. With optimized seeks on, the slot also carries a
 * cached position that reads and writes advance and seeks compare against. That cache has to equal
 * the real file position or be dropped, because a seek that matches it makes no OS call.
 */
#include "library/mode_word_file.h"

#include "library/os_handle_table.h"
#include "platform/file.h"
#include "runtime/tunable_settings.h"

namespace qx::lib {

namespace {

platform::Disposition disposition_for(uint32_t mode) {
  bool truncate = (mode & kModeTruncate) || (mode & 7) == kModeWrite;
  if (mode & kModeCreate) {
    // Exclusive is tested before truncation, since a file that must be new has nothing to
    // truncate. Without it, mode 0x101 gives kCreateAlways, 0x100 kOpenAlways and 0x001
    // kTruncateExisting.
    if (mode & kModeExclusive) return platform::Disposition::kCreateNew;
    return truncate ? platform::Disposition::kCreateAlways : platform::Disposition::kOpenAlways;
  }
  return truncate ? platform::Disposition::kTruncateExisting : platform::Disposition::kOpenExisting;
}

void advance(int32_t slot, platform::OsError err, size_t count) {
  if (!rt::optimized_seeks()) return;
  int32_t at = slot_position(slot);
  if (err != platform::kOk) {
    // After a failure the real position is uncertain. The cache then stays dropped, whatever is
    // read or written, until a seek succeeds.
    set_slot_position(slot, kNoCachedPosition);
  } else if (at != kNoCachedPosition) {
    // Added in 64 bits because the cache is a signed 32-bit value; a position past 2147483647 is
    // dropped instead of turning negative.
    int64_t next = static_cast<int64_t>(at) + static_cast<int64_t>(count);
    set_slot_position(slot, next > INT32_MAX ? kNoCachedPosition : static_cast<int32_t>(next));
  }
}

}  // namespace

platform::OsError mode_open(const std::string& name, uint32_t mode, uint32_t permission,
                            int32_t* slot) {
  *slot = kNoSlot;
  platform::OpenOptions options;
  switch (mode & 7) {
    case kModeWrite:
      options.access = platform::kAccessWrite;
      options.share = 0;
      break;
    case kModeReadWrite:
      options.access = platform::kAccessRead | platform::kAccessWrite;
      break;
    // Low-bit values 3 to 7 also land here and open for reading.
    default:
      options.access = platform::kAccessRead;
      break;
  }
  options.disposition = disposition_for(mode);
  // Without kModeCreate the permission argument has no effect.
  options.read_only = (mode & kModeCreate) && permission == kPermissionReadOnly;
  platform::Handle h = platform::kNoHandle;
  if (platform::OsError err = platform::open_file(name, options, &h)) return err;
  int32_t s = acquire_slot(h);
  if (s == kNoSlot) {
    // No slot holds the handle, so it has to be closed here or it would stay open.
    platform::close_file(h);
    return platform::kErrorTooManyOpenFiles;
  }
  if (rt::optimized_seeks()) set_slot_position(s, 0);
  *slot = s;
  return platform::kOk;
}

platform::OsError mode_read(int32_t slot, void* data, size_t size, size_t* count) {
  *count = 0;
  platform::Handle h = slot_handle(slot);
  if (h == platform::kNoHandle) return platform::kErrorInvalidHandle;
  platform::OsError err = platform::read_file(h, data, size, count);
  advance(slot, err, *count);
  return err;
}

platform::OsError mode_write(int32_t slot, const void* data, size_t size, size_t* count) {
  *count = 0;
  platform::Handle h = slot_handle(slot);
  if (h == platform::kNoHandle) return platform::kErrorInvalidHandle;
  platform::OsError err = platform::write_file(h, data, size, count);
  advance(slot, err, *count);
  return err;
}

platform::OsError mode_seek(int32_t slot, uint64_t offset) {
  platform::Handle h = slot_handle(slot);
  if (h == platform::kNoHandle) return platform::kErrorInvalidHandle;
  bool caching = rt::optimized_seeks();
  if (caching && slot_position(slot) != kNoCachedPosition &&
      static_cast<uint64_t>(slot_position(slot)) == offset)
    return platform::kOk;
  platform::OsError err = platform::seek_file(h, offset);
  // A seek to 3000000000 can succeed but does not fit the cache, so the next seek goes to the OS
  // again.
  if (caching)
    set_slot_position(slot, err == platform::kOk && offset <= INT32_MAX
                                ? static_cast<int32_t>(offset)
                                : kNoCachedPosition);
  return err;
}

platform::OsError mode_close(int32_t slot) {
  platform::Handle h = slot_handle(slot);
  // Slots below 3 are refused and keep their handles.
  if (h == platform::kNoHandle || slot < 3) return platform::kErrorInvalidHandle;
  platform::OsError err = platform::close_file(h);
  release_slot(slot);
  return err;
}

}  // namespace qx::lib
