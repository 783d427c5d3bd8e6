/*
 * Carries one file request from the caller's FCD to a stored status. perform works on a private
 * copy of the FCD: it sets the module up on the first call, finds the open file by its handle,
 * then answers the request itself, passes it to a delegate or gives it to the handler of the
 * file's organisation. finish settles the status and copy_back returns the copy to the caller. The
 * module area holds the shared state, which goes from uninitialised to active to closed; once it
 * is closed, opens and record operations get 9/27.
 */
#include "filehandler/module/request_cycle.h"

#include <cstring>

#include "filehandler/frontend/support_entries.h"
#include "filehandler/module/delegation.h"
#include "filehandler/module/module_state.h"
#include "filehandler/module/names.h"
#include "filehandler/module/open_close.h"
#include "filehandler/module/organisation.h"
#include "filehandler/module/query.h"
#include "filehandler/module/settings.h"
#include "filehandler/module/trace.h"
#include "library/external_data.h"
#include "runtime/big_endian.h"
#include "runtime/exit_procedures.h"
#include "runtime/program_table.h"

namespace qx::fh::module {

namespace {

void run_xfh_close() { close_module(); }

// The request depends on the code alone, and record operations repeat the
// same code call after call: the last mapping is kept.
const Request& request_for(uint16_t code) {
  static Request last = map_operation(0);
  if (last.code != code) last = map_operation(code);
  return last;
}

uint16_t setting(int32_t (*entry)(uint8_t*)) {
  // The zeros are the answer when the entry leaves the bytes untouched.
  uint8_t r[2] = {0, 0};
  entry(r);
  return load_be16(r);
}

// Step 1: the EXTERNAL items of the run unit.
void bind_external_items(ModuleArea& m) {
  void* address = nullptr;
  if (CBL_REF_EXT_DATA("COB-FILE-LASTERROR", &address, 4, 0) == 0)
    m.file_lasterror = static_cast<uint32_t*>(address);
  address = nullptr;
  if (CBL_REF_EXT_DATA("COB-FILE-EXTERNAL", &address, 4, 0) == 0)
    m.file_external = static_cast<uint32_t*>(address);
}

// Step 4: the first call of the run unit.
void initialise(ModuleArea& m, const Fcd& fcd) {
  // Must run before the trace flag is read from default_settings() two lines below.
  read_default_settings((fcd.error_options & kErrorNoConfiguration) != 0,
                        (fcd.error_options & kErrorTrace) != 0);
  m.trace = default_settings().trace;
  rt::ExitProcParams exit_params{run_xfh_close, 0xD1};
  uint8_t install = 3;
  CBL_EXIT_PROC(&install, &exit_params);
  m.lock_mode_setting = setting(qX_GETLOCKMODE);
  m.retry_setting = setting(qX_GETRETRY);
  m.skip_on_lock_setting = setting(qX_GETSKIPONLOCK);
  // Set last: perform tests this state to decide whether to bind and initialise, so both happen on
  // one call only.
  m.state = ModuleState::kActive;
}

// Step 5: the handle of the FCD. An invalid one makes the FCD closed.
OpenFile* validate_handle(Fcd& fcd) {
  OpenFile* file =
      module_area().handles.find(load_be16(fcd.handle_slot), load_be16(fcd.handle_check));
  // Slot and check must both match an open file. Clearing both on a mismatch keeps a stale handle
  // from matching a file opened later.
  if (!file) {
    std::memset(fcd.handle_check, 0, sizeof fcd.handle_check);
    std::memset(fcd.handle_slot, 0, sizeof fcd.handle_slot);
    fcd.open_mode = kClosed;
  }
  return file;
}

bool resolves_name(Operation o) {
  return o == Operation::kOpen || o == Operation::kOpenExclusive || o == Operation::kDeleteFile ||
         o == Operation::kQuery;
}

// The status an operation gives on a file that is not open.
Status closed_file_status(Operation o) {
  // Reads and START give 4/7, WRITE 4/8, REWRITE and DELETE 4/9; what remains, such as CLOSE,
  // gives 4/2.
  switch (o) {
    case Operation::kReadNext: case Operation::kReadRandom: case Operation::kReadPrevious:
    case Operation::kReadDirect: case Operation::kStepNext: case Operation::kStepPrevious:
    case Operation::kStepFirst: case Operation::kStepLast: case Operation::kStart:
      return st('4', '7');
    case Operation::kWrite: return st('4', '8');
    case Operation::kRewrite: case Operation::kDelete: return st('4', '9');
    case Operation::kInvalid: return st9(161);
    default: return st('4', '2');
  }
}

// Step 11 for an open file: prepare the request and dispatch it on the
// organisation recorded at OPEN.
Status run_operation(Call& c) {
  OpenFile& file = *c.file;
  Request& r = c.request;
  switch (r.lock) {
    case LockForm::kByLockMode: c.lock = (file.lock_mode & kLockAutomatic) != 0; break;
    case LockForm::kNoLock: c.lock = false; break;
    case LockForm::kLock: c.lock = true; break;
  }
  // With this option a count of 3 becomes 2, while 1 or 0 turns the request into a write without
  // advancing. It changes only the call's own Request, not the mapping kept by request_for.
  if (r.operation == Operation::kWrite && r.advance == Advance::kLines && r.advance_after &&
      file.shared->organisation == kRecordSequential &&
      (c.fcd.error_options & kErrorAdvancingLessOne) && !(c.fcd.file_options & kFileTextLines)) {
    uint16_t n = load_be16(c.fcd.key_or_lines);
    if (n > 1) {
      store_be16(c.fcd.key_or_lines, static_cast<uint16_t>(n - 1));
    } else {
      r.advance = Advance::kNone;
      r.advance_after = false;
    }
  }
  // An address of all one bits counts as no address given, even with the option on.
  c.record_address_input = (c.fcd.access_options & kAccessRecordAddressInput) &&
                           load_be32(c.fcd.record_address) != 0xFFFFFFFFu;
  if ((c.fcd.access_options & kAccessNextAlongKey) || r.operation == Operation::kReadDirect)
    file.key_of_reference = load_be16(c.fcd.key_or_lines);
  // Leaves before the lines that record the last operation, so `file` is not touched once
  // close_file has run.
  if (r.operation == Operation::kClose || r.operation == Operation::kReset) return close_file(c);
  const OrganisationHandler* h = organisation_handler(file.shared->organisation);
  if (!h) return st9(161);
  Status s = h->operate(c);
  // Recorded after the handler returns, so during operate these fields still describe the previous
  // operation on the file.
  file.last = r.operation;
  file.last_succeeded = succeeded(s);
  return s;
}

// Steps 12-15.
void finish(Call& c, Status s, bool ansi85) {
  // The ANSI 74 form is worked out in both cases because qX_fh_set_fe_stat takes it even when the
  // FCD receives the ANSI 85 status.
  Status as74 = s == kOk ? kOk : ansi74(s);
  if (!ansi85) s = as74;
  qX_fh_set_fe_stat(as74 == kOk ? 0 : static_cast<uint8_t>(as74));
  store_status(c.fcd, s);
  if (c.file) c.file->last_status = s;
}

void copy_back(Call& c) {
  trace_call(c.request.code, c.caller, 1);
  std::memcpy(c.caller, &c.fcd, sizeof(Fcd));
}

}  // namespace

void perform(const uint8_t* op, Fcd* caller) {
  ModuleArea& m = module_area();
  Call c;
  c.caller = caller;
  uint16_t code = static_cast<uint16_t>(op[0] << 8 | op[1]);
  // A copy is taken, since run_operation may alter the advance fields and the kept mapping must
  // stay as it was.
  c.request = request_for(code);
  if (m.state == ModuleState::kUninitialised) bind_external_items(m);
  // The module belongs to no subsystem by being no program of its own: it
  // runs in its caller's activation, so leaving a subsystem here
  // (CBL_SUBSYSTEM 2) would take the calling program out of its own.
  std::memcpy(&c.fcd, caller, sizeof c.fcd);
  // Needs the FCD copy made just above, because the error options in it steer how the defaults are
  // read.
  if (m.state == ModuleState::kUninitialised) initialise(m, c.fcd);
  trace_call(code, caller, 0);

  bool delegated = is_delegated_format(c.fcd.file_format);
  // Skipped for delegated formats, as validate_handle would wipe a handle this module does not
  // know and mark the FCD closed.
  if (!delegated) c.file = validate_handle(c.fcd);
  // An open file keeps the status convention stored with it; the FCD's own flag counts only when
  // no file is found.
  bool ansi85 = c.file ? c.file->ansi85 : (c.fcd.status_type & kStatusAnsi85) != 0;
  Operation o = c.request.operation;

  // Both always end in success: the answer of offer_to_used is ignored. They are handled before
  // the closed test, so they succeed after close_module too.
  if (o == Operation::kCommit || o == Operation::kRollback) {
    offer_to_used(op, &c.fcd, false);
    finish(c, kOk, ansi85);
    copy_back(c);
    return;
  }
  Status s = kOk;
  // Read from the caller's FCD before name resolution works on the copy. If the caller did not set
  // the flag, it is taken out again before the copy goes back.
  bool take_own_caller_copy_flag = (caller->file_options & kFileEnvironmentLock) == 0;
  if (m.state != ModuleState::kClosed && resolves_name(o)) {
    s = resolve_name(c);
    // Asked again because the format that counts is the one in the FCD after resolution.
    delegated = is_delegated_format(c.fcd.file_format);
  }
  if (delegated && m.state != ModuleState::kClosed) {
    uint8_t format = c.fcd.file_format;
    // Text and multiple-unit files stay in this module even under a Btrieve format. Their handle
    // is looked up here because the earlier lookup is skipped for delegated formats.
    bool to_own = (format == kFormatBtrieveA || format == kFormatBtrieveB) &&
                  (c.fcd.organisation == kLineSequential ||
                   (c.fcd.file_options & (kFileTextLines | kFileMultipleUnit)));
    if (to_own) {
      c.fcd.file_format = 3;
      c.file = validate_handle(c.fcd);
    } else {
      // The delegate works on the caller's own FCD, so the resolved copy is stored there first.
      // Returning without copy_back keeps the delegate's results from being overwritten.
      std::memcpy(caller, &c.fcd, sizeof c.fcd);
      if (!call_delegated(op, caller)) store_status(*caller, st9(173));
      trace_call(code, caller, 1);
      return;
    }
  }

  // Tested ahead of the closed state, so closing all files is still accepted after close_module.
  if (o == Operation::kCloseAll) {
    s = close_all(c.fcd, load_be32(c.fcd.lock_owner));
  } else if (m.state == ModuleState::kClosed) {
    c.fcd.open_mode = kClosed;
    finish(c, st9(27), ansi85);
    copy_back(c);
    return;
  } else if (!succeeded(s)) {
    // the name could not be resolved
  } else if (o == Operation::kQuery) {
    // When the offer is taken up, the status is already in the FCD copy and is read back so that
    // finish can treat it like the others.
    if (!offer_to_used(op, &c.fcd, true)) s = query_file(c);
    else s = status_of(c.fcd);
  } else if (o == Operation::kOpenExclusive && c.fcd.organisation != kIndexed) {
    s = st9(161);  // an indexed request
  } else if (o == Operation::kOpen || o == Operation::kOpenExclusive) {
    s = open_file(c);
    // The file did not exist when the convention was first chosen, so it is taken again from the
    // file just opened.
    if (c.file) ansi85 = c.file->ansi85;
  } else if (o == Operation::kDeleteFile) {
    // 4/1 when the FCD still holds a valid handle: an open file is not deleted.
    s = c.file ? st('4', '1') : delete_file(c);
  } else if (!c.file) {
    s = closed_file_status(o);
  } else {
    s = run_operation(c);
  }
  if (take_own_caller_copy_flag) c.fcd.file_options &= static_cast<uint8_t>(~kFileEnvironmentLock);
  finish(c, s, ansi85);
  copy_back(c);
}

int32_t close_module() {
  ModuleArea& m = module_area();
  // Makes a second call harmless, as both the exit procedure and XFH_CLOSE lead here.
  if (m.state == ModuleState::kClosed) return 0;
  // While this is set, seq_close goes on after a 9/7 flush instead of leaving the file open for
  // another try.
  m.closing = true;
  Fcd request{};
  close_all(request, 0);
  m.shared_files.clear();
  m.closing = false;
  m.state = ModuleState::kClosed;
  return 0;
}

}  // namespace qx::fh::module

extern "C" int32_t QXFH(int32_t count, void** params) {
  // With a missing parameter nothing is done, and the result is 0 as well; the outcome of an
  // operation is found only in the FCD's status.
  if (count < 2 || !params[0] || !params[1]) return 0;
  qx::fh::module::perform(static_cast<const uint8_t*>(params[0]),
                          static_cast<qx::fh::Fcd*>(params[1]));
  return 0;
}

extern "C" int32_t XFH_CLOSE(int32_t, void**) { return qx::fh::module::close_module(); }

QX_BUILTIN_ENTRY("qXFH", QXFH, qx::rt::kEntryCode);
QX_BUILTIN_ENTRY("QXFH", QXFH, qx::rt::kEntryCode);
QX_BUILTIN_ENTRY("XFH_CLOSE", XFH_CLOSE, qx::rt::kEntryCode);
