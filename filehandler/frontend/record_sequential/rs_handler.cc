/*
 * Sends each record-sequential operation to the function that performs it, choosing by the low
 * byte of the operation code. The number is passed on, because opens, closes, reads and writes
 * tell their variants apart by it. Numbers it does not list end in error 161.
 */
#include "filehandler/frontend/record_sequential/rs_handler.h"

#include "filehandler/frontend/builtin_files/file_delete.h"
#include "filehandler/frontend/record_sequential/rs_file.h"

namespace qx::fh {

builtin::Outcome record_sequential_handler(uint16_t op, Fcd* fcd) {
  using namespace rs;
  // FA80, for example, becomes 128 and goes to rs_close.
  uint8_t second = static_cast<uint8_t>(op);
  // The FCD is read before the operation is examined, so it must not be null even for operations
  // that use no file.
  bool by_address = (fcd->access_options & kAccessRecordAddressInput) != 0;
  if (second <= 5 || second == 8) return rs_open(second, fcd);
  switch (second) {
    case 128: case 129: case 130: case 132: case 133: case 134:
      return rs_close(second, fcd);
    case 141: case 216: case 217: case 245:
    case 143: case 201: case 214: case 215:
    case 144: case 202: case 212: case 213:
    case 146: case 204: case 208: case 209:
    case 145: case 203: case 210: case 211:
    case 147: case 205: case 206: case 207:
      return rs_read(second, fcd);
    case 142: case 218: case 219: case 246:
      // READ RANDOM reads at the record address: as READ NEXT there.
      if (!by_address) return builtin::error(161);
      // The sequential numbers make rs_read take its read-next path, where the record address
      // option supplies the offset.
      return rs_read(second == 142 ? 141 : second == 246 ? 245 : second == 218 ? 216 : 217, fcd);
    case 225: case 226: case 227: case 228: case 229: case 230:
    case 236: case 237: case 242: case 243:
      return rs_write(second, fcd);
    case 244:
      return rs_rewrite(fcd);
    case 241:
      return rs_get_position(fcd);
    case 14: case 15:
      return rs_unlock(second, fcd);
    case 248:
      return builtin::delete_named_file(*fcd, true);
    case 220: case 221:
      // This applies to every listed file open I-O, not just the one of this FCD.
      release_io_locks();
      return builtin::ok();
    case 251: case 252: case 253:
      return builtin::ok();
    default:
      return builtin::error(161);
  }
}

}  // namespace qx::fh
