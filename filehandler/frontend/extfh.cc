#include "filehandler/frontend/extfh.h"

#include "filehandler/file_error.h"
#include "filehandler/frontend/file_query.h"
#include "filehandler/frontend/handler_states.h"
#include "filehandler/frontend/line_sequential/ls_handler.h"
#include "filehandler/frontend/open_file_lists.h"
#include "filehandler/frontend/record_sequential/rs_handler.h"
#include "filehandler/frontend/relative/rel_handler.h"
#include "filehandler/frontend/support_entries.h"
#include "runtime/big_endian.h"
#include "runtime/rt_error.h"

namespace qx::fh {

namespace {

using Handler = void (*)(uint16_t op, Fcd* fcd);

ModuleCaller g_module_caller = nullptr;
uint16_t g_used_handlers = 0;
const void* g_owner = nullptr;  // the program a handler call is made for
int g_depth = 0;

void line_sequential(uint16_t op, Fcd* fcd) {
  uint8_t error = 0;
  FileStatus previous = get_status(*fcd);
  uint8_t state = line_sequential_handler(op, fcd, &error);
  if (state == kStateOk) {  // "00" in both tables
    set_status(*fcd, kStatusOk);
    rt::set_file_error_status(0);
    return;
  }
  bool ansi85 = (fcd->status_type & kStatusAnsi85) != 0;
  FileStatus s = status_for_state(state, ansi85, error, previous);
  set_status(*fcd, s);
  FileStatus as74 = status_for_state(state, false, error, previous);
  rt::set_file_error_status(as74 == kStatusOk ? 0 : as74.key2);
}

// Entry 1: the built-in record-sequential handler.
void record_sequential(uint16_t op, Fcd* fcd) {
  builtin::report(fcd, record_sequential_handler(op, fcd));
}

// Entry 3: the built-in relative handler.
void relative(uint16_t op, Fcd* fcd) { builtin::report(fcd, relative_handler(op, fcd)); }

// Entries 2, 6, 7, 8: the file-handler module, then the status conversion.
void module_relay(uint16_t op, Fcd* fcd) {
  uint8_t code[2] = {static_cast<uint8_t>(op >> 8), static_cast<uint8_t>(op)};
  if (!g_module_caller || !g_module_caller("qXFH", code, fcd)) {
    set_status(*fcd, status9(173));
    return;
  }
  uint8_t st[2] = {fcd->status[0], fcd->status[1]};
  qX_fh_set_id_stat(st);
  fcd->status[0] = st[0];
  fcd->status[1] = st[1];
}

// Entries 4 and 9: sort files are served only once a sort has started,
// which no program of this system does.
void sort_files(uint16_t op, Fcd* fcd) {
  if (op == kOpOpenOutput) rt::raise_error(rt::kErrorFileOperation);
  set_status(*fcd, status9(161));
}

const Handler kHandlers[10] = {
    line_sequential, record_sequential, module_relay, relative, sort_files,
    line_sequential, module_relay, module_relay, module_relay, sort_files,
};

// Whether a successful `op` may add its FCD to an open-file list (see the
// bookkeeping in EXTFH): only then is the calling program asked for.
inline bool may_list_file(uint16_t op) {
  uint8_t first = static_cast<uint8_t>(op >> 8), second = static_cast<uint8_t>(op);
  return first == 0xFA && second < 128 && second != 6 && second != 14 && second != 16;
}

void call_entry(int entry, uint16_t op, Fcd* fcd) {
  Handler h = kHandlers[entry];
  if (!h) rt::raise_error(rt::kErrorModuleNotLinked);
  // The owner is the program of the outermost call; a nested call that
  // lists a file while the outer one asked for no owner takes its own.
  if (g_depth++ == 0) g_owner = may_list_file(op) ? current_program_key() : nullptr;
  else if (!g_owner && may_list_file(op)) g_owner = current_program_key();
  h(op, fcd);
  --g_depth;
}

inline int entry_for(const Fcd& fcd) {
  if (fcd.sharing_options & kSharingProcessLocal) return 5;
  bool extended = fcd.compression != 0 || fcd.file_format >= 2 || fcd.recording_mode == 1;
  return fcd.organisation + (extended ? 5 : 0);
}

// Commit and rollback go once to each handler that has served a file
// (entries 0 and 5 are one handler, as are 4 and 9).
void broadcast(uint16_t op, Fcd* fcd) {
  for (int e = 0; e < 10; ++e) {
    if (!((g_used_handlers >> e) & 1)) continue;
    bool seen = false;
    for (int earlier = 0; earlier < e; ++earlier)
      if (((g_used_handlers >> earlier) & 1) && kHandlers[earlier] == kHandlers[e]) seen = true;
    if (!seen) call_entry(e, op, fcd);
  }
}

}  // namespace

int handler_entry(const Fcd& fcd) { return entry_for(fcd); }

void set_module_caller(ModuleCaller caller) { g_module_caller = caller; }

}  // namespace qx::fh

extern "C" int32_t EXTFH(const uint8_t* op_bytes, qx::fh::Fcd* fcd) {
  using namespace qx::fh;
  uint16_t op = static_cast<uint16_t>(op_bytes[0] << 8 | op_bytes[1]);
  uint8_t first = op_bytes[0], second = op_bytes[1];

  // The commonest requests, WRITE and READ NEXT of a line-sequential file,
  // when its handler can serve them at once: the outcome is what the path
  // below gives for them ("00", nothing to list or report), without its
  // steps.
  if (first == 0xFA && fcd->organisation == kLineSequential && fcd->recording_mode <= 1 &&
      fcd->file_format <= 14 &&
      ((second == 0xF3 && line_sequential_fast_write(fcd)) ||
       (second == 0xF5 && line_sequential_fast_read_next(fcd)))) {
    set_status(*fcd, kStatusOk);
    qx::rt::set_file_error_status(0);
    return 0;
  }
  if (second == 0xDC || second == 0xDD) {
    broadcast(op, fcd);
    return 0;
  }
  if (op == kOpCloseAll) {
    if (qx::load_be32(fcd->lock_owner) == 0) qx::rt::raise_error(qx::rt::kErrorBadFileOperation);
    call_entry(2, op, fcd);
    return 0;
  }
  if (op == kOpQuery) {
    int32_t answer = query_file(fcd);
    if (answer != 0) {
      set_status(*fcd, status9(answer > 0 ? static_cast<uint8_t>(answer) : 161));
      return 0;
    }
  }
  if (fcd->organisation > 4 || fcd->recording_mode > 1 || fcd->file_format > 14) {
    set_status(*fcd, status9(161));
  } else {
    if ((fcd->organisation == kRecordSequential || fcd->organisation == kIndexed) && first != 0 &&
        second < 128 && second != 1 && second != 14) {
      uint8_t own_recording = fcd->recording_mode;
      query_file(fcd);
      if (fcd->compression == 0) fcd->recording_mode = own_recording;
    }
    int entry = entry_for(*fcd);
    call_entry(entry, op, fcd);
    if (op == kOpQuery && get_status(*fcd).key1 != '0' && entry < 5) call_entry(entry + 5, op, fcd);
    FileStatus s = get_status(*fcd);
    if (s.key1 == '0' && first == 0xFA && second < 140 && second != 6) {
      if (second >= 128)
        note_close(fcd);
      else if (second != 14 && second != 16)
        note_open(fcd, g_owner);
      if (second < 8) g_used_handlers |= static_cast<uint16_t>(1u << entry);
    }
    if (s.key1 == '0' && op == kOpDeleteFile && fcd->organisation != 4)
      g_used_handlers |= static_cast<uint16_t>(1u << entry);
  }
  FileStatus s = get_status(*fcd);
  if (s.key1 > '2' && !(fcd->access_mode & 0x80) && !(fcd->error_options & kErrorNoRuntimeError))
    CBL_FILE_ERROR(fcd);
  if (s.key1 != '0') fcd->last_action = 0;
  return 0;
}
