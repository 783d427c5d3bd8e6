// QXFH: the module's entry. One call performs one operation on the FCD and
// sets its status; XFH_CLOSE closes every file still open.
#pragma once

#include <cstdint>

#include "filehandler/fcd.h"

namespace qx::fh::module {

// The whole per-call cycle for the operation `op` (two bytes, first byte
// first) on the caller's FCD.
void perform(const uint8_t* op, Fcd* caller);

// XFH_CLOSE: closes every open file and ends the module's active life.
int32_t close_module();

}  // namespace qx::fh::module

extern "C" {
// The entry as a program called by name ("qXFH", "QXFH"): operation code,
// FCD.
int32_t QXFH(int32_t count, void** params);
int32_t XFH_CLOSE(int32_t count, void** params);
}
