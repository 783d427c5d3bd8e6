/*
 * Sends an operation code to the function that performs it for relative files and returns that
 * function's outcome unchanged. Only the low byte selects the operation; reads and starts receive
 * it too, because it also tells their variants apart.
 */
#include "filehandler/frontend/relative/rel_handler.h"

#include "filehandler/frontend/builtin_files/file_delete.h"
#include "filehandler/frontend/relative/rel_file.h"

namespace qx::fh {

builtin::Outcome relative_handler(uint16_t op, Fcd* fcd) {
  using namespace rel;
  uint8_t second = static_cast<uint8_t>(op);
  // Codes 0 to 3 are opens, and the code itself is the open mode.
  if (second <= 3) return rel_open(second, fcd);
  switch (second) {
    case 128: case 129:
      return rel_close(second, fcd);
    case 140: case 141: case 142: case 143: case 144: case 145: case 146: case 147:
    case 201: case 202: case 203: case 204: case 205:
    case 206: case 207: case 208: case 209: case 210: case 211: case 212: case 213:
    case 214: case 215: case 216: case 217: case 218: case 219: case 222: case 223:
    case 245: case 246: case 249:
      return rel_read(second, fcd);
    case 232: case 233: case 234: case 235: case 254: case 255:
      return rel_start(second, fcd);
    case 243:
      return rel_write(fcd);
    case 244:
      return rel_rewrite_or_delete(true, fcd);
    case 247:
      return rel_rewrite_or_delete(false, fcd);
    case 248:
      return builtin::delete_named_file(*fcd, false);
    case 241:
      return rel_get_position(fcd);
    case 14: case 15:
      return rel_unlock(second, fcd);
    case 220: case 221:
      // Acts on all files in the table, not just the one of this FCD.
      release_io_locks();
      return builtin::ok();
    default:
      // A code not listed above ends as error 161 without touching the file.
      return builtin::error(161);
  }
}

}  // namespace qx::fh
