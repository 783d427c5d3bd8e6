/*
 * Moves record positions and operation outcomes of the built-in handlers into and out of the FCD.
 */
#include "filehandler/frontend/builtin_files/builtin_fcd.h"

#include "library/os_error_map.h"
#include "runtime/big_endian.h"
#include "runtime/rt_error.h"

namespace qx::fh::builtin {

void set_record_address(Fcd& fcd, uint64_t position) {
  // Larger positions are held at kAllBits; a plain cast would wrap them to a low address.
  store_be32(fcd.record_address, position >= kAllBits ? kAllBits : static_cast<uint32_t>(position));
}
uint32_t record_address(const Fcd& fcd) { return load_be32(fcd.record_address); }

Outcome os_failure(uint32_t os_error) { return error(lib::os_error_number(os_error)); }

void report(Fcd* fcd, Outcome o) {
  bool ansi85 = (fcd->status_type & kStatusAnsi85) != 0;
  // Taken before set_status overwrites it, as both conversions need the old status.
  FileStatus previous = get_status(*fcd);
  set_status(*fcd, status_for_state(o.state, ansi85, o.error, previous));
  // The run-time's error status uses the ANSI'74 form even for an ANSI'85 file.
  FileStatus as74 = status_for_state(o.state, false, o.error, previous);
  rt::set_file_error_status(as74 == kStatusOk ? 0 : as74.key2);
}

}  // namespace qx::fh::builtin
