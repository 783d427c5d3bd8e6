/*
 * Packs one trace event into a 12-byte block, passes it to XFHTRACE by name, and turns tracing off
 * when that call reports an error.
 */
#include "filehandler/module/trace.h"

#include <cstring>

#include "filehandler/module/module_state.h"
#include "runtime/big_endian.h"
#include "runtime/call_by_name.h"

namespace qx::fh::module {

void call_trace_module(uint16_t op, Fcd* caller, uint16_t phase) {
  ModuleArea& m = module_area();
  uint8_t block[12] = {};
  store_be16(block + 2, op);
  store_be16(block + 4, 8183);
  store_be16(block + 6, phase);
  // The pointer itself is copied in native byte order, unlike the big-endian fields before it.
  std::memcpy(block + 8, &caller, sizeof caller);
  void* params[1] = {block};
  int error = 0;
  rt::call_program_if_found("XFHTRACE", 1, params, &error);
  if (error != 0) m.trace = false;  // no trace module: no tracing
}

}  // namespace qx::fh::module
