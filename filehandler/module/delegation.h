// Delegated file formats: 5 and 6 go to XFH2BTR, 7 to XFH2RLIO, 10 to
// CSTFH, each called by name with the operation code and the FCD.
#pragma once

#include <cstdint>

#include "filehandler/fcd.h"
#include "filehandler/module/status.h"

namespace qx::fh::module {

bool is_delegated_format(uint8_t format);
// Calls the handler of the FCD's format; false when it cannot be called.
// A status starting with "0" marks the handler as used.
bool call_delegated(const uint8_t* op, Fcd* fcd);
// Offers a request (COMMIT, ROLLBACK, query) to every delegated handler
// in use; for the query the first "00" answer ends it (true).
bool offer_to_used(const uint8_t* op, Fcd* fcd, bool stop_at_success);

}  // namespace qx::fh::module
