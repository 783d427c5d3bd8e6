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
  if (platform::OsError e = flush_pending(*file)) result = os_failure(e);
  if (file->piped) {
    int code = 0;
    platform::finish_command(&file->pipe, &code);
  } else if (file->owns_handle) {
    platform::OsError e = platform::close_file(file->handle);
    if (e != platform::kOk && result.state == kStateOk) result = os_failure(e);
  }
  if (file->slot > 2) lib::release_slot(file->slot);
  if (file->read_slot > 2) lib::release_slot(file->read_slot);
  forget_file(fcd);
  fcd->open_mode = kClosed;
  if (second == 129) fcd->close_options |= kCloseWithLockDone;
  return result;
}

Outcome ls_delete_file(Fcd* fcd) {
  std::string name = fcd_file_name(*fcd);
  if (name.size() > kMaxFcdFileName) return error(188);
  rt::MappedFileName mapped;
  int kind = rt::map_file_name(name, (fcd->file_options & kFileMapFlag128) != 0, true, &mapped);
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
  uint8_t second = static_cast<uint8_t>(op);
  Outcome o;
  if (second <= 5) {
    o = ls_open(second & 0x83, fcd);
  } else {
    switch (second) {
      case 128:
      case 129:
        o = ls_close(second, fcd);
        break;
      case 141: case 216: case 217: case 245:
      case 201: case 202: case 204: case 205:
        o = ls_read(second, fcd);
        break;
      case 246:
        o = (fcd->access_options & kAccessRecordAddressInput) ? ls_read(second, fcd) : ls::error(161);
        break;
      case 225: case 226: case 227: case 228: case 229: case 230:
      case 236: case 237: case 242: case 243:
        o = ls_write(second, fcd);
        break;
      case 244:
        o = ls_rewrite(fcd);
        break;
      case 248:
        o = ls_delete_file(fcd);
        break;
      case 12: case 14: case 213: case 214: case 251: case 252: case 253:
        break;
      case 220: case 221:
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
