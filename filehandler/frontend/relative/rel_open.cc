// Opening and closing relative files.
#include <string>

#include "filehandler/frontend/builtin_files/file_header_check.h"
#include "filehandler/frontend/builtin_files/record_locking.h"
#include "filehandler/frontend/relative/rel_file.h"
#include "platform/file.h"
#include "runtime/big_endian.h"
#include "runtime/rt_error.h"

namespace qx::fh::rel {

using namespace builtin;

namespace {

// The number of the last present slot at or below n, testing the first
// byte of each marker (0: empty); 0 when there is none.
uint32_t last_present_for_extend(RelFile& file, uint32_t n) {
  for (; n > 0; --n) {
    uint8_t first = 0;
    size_t got = 0;
    uint64_t at = file.offset_of(n) + file.record_length;
    if (read_bytes(file, at, &first, 1, &got) != platform::kOk || got == 0)
      continue;
    if (first != 0) return n;
  }
  return 0;
}

}  // namespace

Outcome rel_open(uint8_t mode, Fcd* fcd) {
  if (fcd->close_options & 0x01) return state(kStateClosedWithLock);
  if (fcd->open_mode != kClosed) return state(kStateAlreadyOpen);
  fcd->file_options &= static_cast<uint8_t>(~kFileNotPresent);
  std::string name = fcd_file_name(*fcd);
  if (name.empty()) return error(104);
  if (name.size() > 260) rt::raise_error(rt::kErrorNameTooLong);
  if (name.size() > kMaxFcdFileName) return error(188);
  Suffix suffix;
  if (!take_suffix(&name, false, &suffix)) return error(4);
  // A record length of 0 would make every slot a bare marker.
  uint32_t length = load_be16(fcd->max_record_length);
  if (length == 0) return state(kStateAttributesConflict);

  uint8_t flags = open_lock_flags(*fcd, mode);
  uint8_t access = access_kind(*fcd);
  if (mode == kOpenExtend && (access == kRandomAccess || access == kDynamicAccess))
    rt::raise_error(rt::kErrorFileOperation);

  RelFile& file = new_file(fcd);
  file.record_length = length;
  file.marker_length = (fcd->status_type & kStatusLineFeedOnly) ? 1 : 2;
  file.slot_size = length + file.marker_length;
  file.slot.assign(file.slot_size, 0);

  OpenRequest request;
  request.mode = mode;
  request.exclusive = mode == kOpenOutput || (flags & kFlagExclusive);
  request.read_write_output = true;
  Outcome o = open_named(*fcd, name, request, &file.os);
  if (failed(o)) {
    forget_file(fcd);
    return o;
  }
  bool optional = (fcd->file_options & kFileOptional) != 0;
  if (file.os.not_present) {
    fcd->file_options |= kFileNotPresent;
    fcd->open_mode = mode;
    file.mode = mode;
    return state(kStateOptionalMissing);
  }
  Outcome result;
  if (file.os.created) {
    if (optional) fcd->file_options |= kFileNotPresent;
    result = state(kStateOptionalMissing);
  }
  fcd->os_slot = static_cast<uint8_t>(file.os.slot);
  file.st.lock_flags = flags;
  fcd->last_action = kActionOpen;
  uint64_t size = 0;
  if (mode != kOpenOutput && file.os.disk && platform::file_size(file.os.handle, &size) == platform::kOk &&
      starts_with_file_header(file.os.handle, size)) {
    // A file of the module's variable format: its header is no slot.
    close_opened(&file.os);
    forget_file(fcd);
    return state(kStateAttributesConflict);
  }
  // Nobody else can read or write the file while it is open exclusively
  // without record locks: its bytes can wait in memory until CLOSE.
  if (BlockCache::max_blocks() > 0 && request.exclusive && !locks_records(flags) && file.os.disk && !file.os.piped &&
      !file.os.standard_stream && (mode == kOpenOutput || platform::file_size(file.os.handle, &size) == platform::kOk))
    file.cache.reset(new BlockCache(file.os.handle, mode == kOpenOutput ? 0 : size));
  uint32_t slots = refresh_slot_count(file);
  file.fresh = mode == kOpenOutput;
  file.st.current_record = mode == kOpenExtend ? last_present_for_extend(file, slots) : 0;
  set_record_address(*fcd, 0);
  file.mode = mode;
  fcd->open_mode = mode;
  return result;
}

Outcome rel_close(uint8_t second, Fcd* fcd) {
  RelFile* file = find_file(fcd);
  if (!file || fcd->open_mode == kClosed) return state(kStateNotOpen);
  Outcome o;
  if (!file->os.not_present) {
    fcd->last_action = kActionClose;
    // A write that never reached the file is a failed CLOSE, not a good one.
    platform::OsError lost = file->cache ? file->cache->flush() : platform::kOk;
    o = close_opened(&file->os);
    if (lost != platform::kOk) o = os_failure(lost);
  }
  forget_file(fcd);
  fcd->open_mode = kClosed;
  if (second == 129) fcd->close_options |= 0x01;
  return o;
}

}  // namespace qx::fh::rel
