// Tracing: XFHTRACE, called by name before and after each operation while
// tracing is on. A missing trace module means no tracing.
#pragma once

#include <cstdint>

#include "filehandler/fcd.h"
#include "filehandler/module/module_state.h"

namespace qx::fh::module {

// Phase 0 before the operation, 1 after it.
void call_trace_module(uint16_t op, Fcd* caller, uint16_t phase);
inline void trace_call(uint16_t op, Fcd* caller, uint16_t phase) {
  if (module_area().trace) call_trace_module(op, caller, phase);
}

}  // namespace qx::fh::module
