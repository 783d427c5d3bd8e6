// Tracing: XFHTRACE, called by name before and after each operation while
// tracing is on. A missing trace module means no tracing.
#pragma once

#include <cstdint>

#include "filehandler/fcd.h"

namespace qx::fh::module {

// Phase 0 before the operation, 1 after it.
void trace_call(uint16_t op, Fcd* caller, uint16_t phase);

}  // namespace qx::fh::module
