// Opening and closing record-sequential files: suffixes, sharing, the
// buffer, reversed input, printer files and the reel and unit closes.
#include <string>

#include "filehandler/frontend/builtin_files/file_header_check.h"
#include "filehandler/frontend/record_sequential/rs_file.h"
#include "platform/file.h"
#include "runtime/big_endian.h"
#include "runtime/rt_error.h"

namespace qx::fh::rs {

using namespace builtin;

namespace {

// Lock flags as for relative files, except that extend is shared like I-O
// when the program asks for record locks.
uint8_t rs_lock_flags(const Fcd& fcd, uint8_t mode) {
  uint8_t flags = open_lock_flags(fcd, mode == kOpenExtend ? static_cast<uint8_t>(kOpenIo) : mode);
  return flags;
}

// Decides whether a window may be used. It needs a disk file that is either held exclusively or
// read with lock mode 0, because changes made by others would not show in a loaded window.
// Write-through rules it out, since collected writes would reach the file late.
bool wants_buffer(const RsFile& file, const Fcd& fcd, bool exclusive) {
  if (!file.os.disk || file.os.standard_stream) return false;
  if (fcd.access_options & kAccessWriteThrough) return false;
  return exclusive || (file.mode == kOpenInput && fcd.lock_mode == 0) ||
         (file.mode == kModeReversed && fcd.lock_mode == 0);
}

}  // namespace

// Checks the request before creating the RsFile, so the early returns have nothing to undo. From
// new_file on, each failure path must forget the entry, and close the file if it was opened. The
// FCD is marked open only near the end, once nothing more can fail.
Outcome rs_open(uint8_t second, Fcd* fcd) {
  // This bit is set by close 129 and bars the FCD from being opened again.
  if (fcd->close_options & 0x01) return state(kStateClosedWithLock);
  if (fcd->open_mode != kClosed) return state(kStateAlreadyOpen);
  fcd->file_options &= static_cast<uint8_t>(~kFileNotPresent);
  bool reversed = second == 8;
  // The mask maps 4 to 0 and 5 to 1 and leaves 0 to 3 as they are. Reversed input shows as plain
  // input in the FCD; only the RsFile knows the direction.
  uint8_t mode = reversed ? static_cast<uint8_t>(kOpenInput) : static_cast<uint8_t>(second & 0x83);
  if (mode > kOpenExtend) return error(161);
  std::string name = fcd_file_name(*fcd);
  if (name.empty()) return error(104);
  if (name.size() > 260) rt::raise_error(rt::kErrorNameTooLong);
  if (name.size() > kMaxFcdFileName) return error(188);
  Suffix suffix;
  if (!take_suffix(&name, true, &suffix)) return error(4);
  uint32_t length = load_be16(fcd->max_record_length);
  // A record length of 0 would never reach the end of the file.
  if (length == 0) return state(kStateAttributesConflict);
  bool multi_unit = suffix == Suffix::kMultiUnit || (fcd->file_options & kFileMultipleUnit);
  // Volumes can only be read forwards or written from the start, so I-O, extend and reversed are
  // refused.
  if (multi_unit && (reversed || (mode != kOpenInput && mode != kOpenOutput)))
    return state(kStateModeImpossible);

  uint8_t flags = rs_lock_flags(*fcd, mode);
  bool exclusive = mode == kOpenOutput || (flags & kFlagExclusive);
  RsFile& file = new_file(fcd);
  file.mode = reversed ? kModeReversed : mode;
  file.length = length;
  file.printer = suffix == Suffix::kPrinter;
  file.multi_unit = multi_unit;

  Outcome o;
  if (multi_unit) {
    o = open_first_volume(file, fcd, name);
  } else {
    OpenRequest request;
    request.mode = mode;
    request.exclusive = exclusive;
    request.streams_and_commands = true;
    o = open_named(*fcd, name, request, &file.os);
  }
  if (failed(o)) {
    forget_file(fcd);
    return o;
  }
  // A missing optional file still counts as open: its entry stays, so reads can answer at end and
  // a close can find it.
  if (file.os.not_present) {
    fcd->file_options |= kFileNotPresent;
    fcd->open_mode = mode;
    return state(kStateOptionalMissing);
  }
  if (!multi_unit) {
    size_t buffer = 0;
    if (wants_buffer(file, *fcd, exclusive)) {
      buffer = buffer_size_for(length);
      // Only a configured size can be too small, as the default is at least one record long.
      if (buffer < length) {
        close_opened(&file.os);
        forget_file(fcd);
        return state(kStateRecordTooLong);
      }
    }
    file.io.attach(file.os.handle, file.os.disk, buffer);
  }

  file.st.current_record = 0;
  set_record_address(*fcd, 0);
  uint64_t size = 0;
  // The size stays 0 for pipes, devices and volumes.
  if (file.os.disk && !multi_unit) platform::file_size(file.os.handle, &size);
  if (mode != kOpenOutput && file.os.disk && starts_with_file_header(file.os.handle, size)) {
    // A file of the module's variable format: its header is not data.
    close_opened(&file.os);
    forget_file(fcd);
    return state(kStateAttributesConflict);
  }
  if (reversed) {
    // Reversed input needs whole records. 300 bytes of 100-byte records set the current record to
    // 4, one past the last, so the first read returns record 3; 250 bytes give error 185.
    if (size % length != 0) {
      close_opened(&file.os);
      forget_file(fcd);
      return error(185);
    }
    file.st.current_record = static_cast<uint32_t>(size / length + 1);
  }
  if (mode == kOpenExtend) file.write_position = size;
  if (file.printer && (mode == kOpenOutput || mode == kOpenExtend)) {
    static const uint8_t kReturn = 0x0D;
    // Printer output begins with a carriage return, flushed at once so that a failure is reported
    // by the open. The write position moves past it.
    platform::OsError e = file.io.write(file.write_position, &kReturn, 1);
    if (e == platform::kOk) e = file.io.flush();
    if (e != platform::kOk) {
      close_opened(&file.os);
      forget_file(fcd);
      return os_failure(e);
    }
    ++file.write_position;
    file.st.line_number = 1;
  }
  file.st.lock_flags = flags;
  fcd->os_slot = static_cast<uint8_t>(file.os.slot);
  fcd->last_action = kActionOpen;
  fcd->open_mode = mode;
  // The file is open and usable at this point; the state tells the program that it had to be
  // created.
  if (file.os.created) return state(kStateOptionalMissing);
  // Operation 4 on an ordinary file leaves it open as input but reports that it has no units.
  if (second == 4 && !multi_unit) return state(kStateNotMultiUnit);
  return ok();
}

// Closes the file, or just its current volume. For multiple-unit files 132 to 134 move on to the
// next volume and leave the file open, while other closes finish the last one. For ordinary files
// 132 only reports that there are no units, 130 and 133 report the same but do close, and 134 is a
// plain close.
Outcome rs_close(uint8_t second, Fcd* fcd) {
  RsFile* file = find_file(fcd);
  if (!file || fcd->open_mode == kClosed) return state(kStateNotOpen);
  bool unit_close = second == 130 || second == 132 || second == 133 || second == 134;
  if (file->multi_unit && second >= 132 && second <= 134) return finish_volume(*file, fcd, 'Y');
  Outcome result;
  if (!file->multi_unit && unit_close && second != 134) {
    result = state(kStateNotMultiUnit);
    if (second == 132) return result;
  }
  if (!file->os.not_present) {
    Outcome o;
    if (file->multi_unit) {
      o = finish_volume(*file, fcd, 'N');
    } else {
      // The flush must precede detach(), which discards the buffer. The file is closed even if the
      // flush failed, and the flush error is the one reported.
      platform::OsError e = file->io.flush();
      if (e != platform::kOk) o = os_failure(e);
      file->io.detach();
      Outcome c = close_opened(&file->os);
      if (!failed(o)) o = c;
    }
    if (failed(o)) result = o;
  }
  // The entry and the open mode are cleared even after a failed flush or close, so the FCD does
  // not stay open.
  forget_file(fcd);
  fcd->open_mode = kClosed;
  fcd->last_action = kActionClose;
  if (second == 129) fcd->close_options |= 0x01;
  return result;
}

}  // namespace qx::fh::rs
