/*
 * Raises the run-time error from the FCD's status, ANSI'85 bit and name, cut to 255 bytes.
 */
#include "filehandler/file_error.h"

#include <string>

#include "runtime/rt_error.h"

extern "C" void CBL_FILE_ERROR(const qx::fh::Fcd* fcd) {
  qx::rt::raise_io_error(fcd->status[0], fcd->status[1],
                         (fcd->status_type & qx::fh::kStatusAnsi85) != 0,
                         qx::fh::fcd_file_name(*fcd).substr(0, qx::fh::kMaxFcdFileName));
}
