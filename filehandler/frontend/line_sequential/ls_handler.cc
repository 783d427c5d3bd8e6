/*
 * Dispatches line-sequential requests by the second byte of the operation code and returns a
 * handler state, with the error number passed separately. Opens, reads, writes and rewrites go to
 * their own routines, while closing and deleting are done here. Closing writes the pending output,
 * releases the handle and slots, then drops the per-file state, so it must come last in a file's
 * use.
 */
#include "filehandler/frontend/line_sequential/ls_handler.h"

#include "filehandler/frontend/line_sequential/ls_file.h"
#include "filehandler/frontend/open_file_lists.h"
#include "library/os_handle_table.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "runtime/file_name_map.h"

namespace qx::fh {

namespace ls {

Outcome ls_close(uint8_t second, Fcd* fcd) {
  LsFile* file = find_file(fcd);
  if (!file || fcd->open_mode == kClosed) return state(kStateNotOpen);
  Outcome result;
  // Pending output has to go out while the handle is still open. A failure does not stop the
  // close; it is kept as the result, ahead of any later close error.
  if (platform::OsError e = flush_pending(*file)) result = os_failure(e);
  if (file->piped) {
    int code = 0;
    platform::finish_command(&file->pipe, &code);
  } else if (file->owns_handle) {
    platform::OsError e = platform::close_file(file->handle);
    if (e != platform::kOk && result.state == kStateOk) result = os_failure(e);
  }
  // Slots 0 to 2 belong to the standard streams and stay taken. An optional file that was missing
  // still has slot -1, so nothing is released for it.
  if (file->slot > 2) lib::release_slot(file->slot);
  if (file->read_slot > 2) lib::release_slot(file->read_slot);
  // Destroys the state `file` points to, so the handle and slots must be dealt with before this.
  forget_file(fcd);
  fcd->open_mode = kClosed;
  // ls_open refuses the FCD with kStateClosedWithLock while this bit is set.
  if (second == op_second(kOpCloseWithLock)) fcd->close_options |= kCloseWithLockDone;
  return result;
}

Outcome ls_delete_file(Fcd* fcd) {
  std::string name = fcd_file_name(*fcd);
  if (name.size() > kMaxFcdFileName) return error(188);
  rt::MappedFileName mapped;
  int kind = rt::map_file_name(name, (fcd->file_options & kFileMapFlag128) != 0, true, &mapped);
  // Only names that map to a plain file can be deleted; standard streams, commands and
  // unresolvable names give 9/029.
  if (kind != rt::kMapUnchanged && kind != rt::kMapName && kind != rt::kMapDataDirectory)
    return error(29);
  std::string target = kind == rt::kMapUnchanged ? name : mapped.names[0];
  if (target.find_first_of("[(") != std::string::npos) return error(4);
  platform::OsError e = platform::delete_file(target);
  return e == platform::kOk ? ok() : os_failure(e);
}

}  // namespace ls

uint8_t line_sequential_handler(uint16_t op, Fcd* fcd, uint8_t* error) {
  using namespace ls;
  uint8_t second = op_second(op);
  Outcome o;
  if (second <= op_second(kOpOpenOutputNoRewind)) {
    // The NO REWIND opens (04, 05) open as input and output.
    o = ls_open(second & 0x83, fcd);
  } else {
    switch (second) {
      case op_second(kOpClose):
      case op_second(kOpCloseWithLock):
        o = ls_close(second, fcd);
        break;
      case op_second(kOpReadNextNoLock):
      case op_second(kOpReadNextWithLock):
      case op_second(kOpReadNextWithLock2):
      case op_second(kOpReadNext):
      case op_second(kOpReadDirect):
      case op_second(kOpStepNext):
      case op_second(kOpStepFirst):
      case op_second(kOpStepLast):
        o = ls_read(second, fcd);
        break;
      case op_second(kOpReadRandom):
        // A random read is possible only by record address, as the file has no keys. The qualified
        // ls::error is needed because the parameter `error` hides the function.
        o = (fcd->access_options & kAccessRecordAddressInput) ? ls_read(second, fcd) : ls::error(161);
        break;
      case op_second(kOpWriteBeforeLines):
      case op_second(kOpWriteAfterLines):
      case op_second(kOpWriteBeforeTab):
      case op_second(kOpWriteAfterTab):
      case op_second(kOpWriteBeforePage):
      case op_second(kOpWriteAfterPage):
      case op_second(kOpWriteBeforeChannel):
      case op_second(kOpWriteAfterChannel):
      case op_second(kOpWriteCarriageControl):
      case op_second(kOpWrite):
        o = ls_write(second, fcd);
        break;
      case op_second(kOpRewrite):
        o = ls_rewrite(fcd);
        break;
      case op_second(kOpDeleteFile):
        o = ls_delete_file(fcd);
        break;
      // Requests with nothing to do on a line-sequential file.
      case op_second(kOpFlush):
      case op_second(kOpUnlock):
      case op_second(kOpStepNextWithLock):
      case op_second(kOpReadDirectWithLock):
      case op_second(kOpLabel1):
      case op_second(kOpLabel2):
      case op_second(kOpLabel3):
        break;
      // No data is committed or undone for this file; the request only unlocks, and the state
      // stays 0.
      case op_second(kOpCommit):
      case op_second(kOpRollback):
        unlock_files_open_io();
        break;
      default:
        o = ls::error(161);
        break;
    }
  }
  *error = o.error;
  return o.state;
}

}  // namespace qx::fh
