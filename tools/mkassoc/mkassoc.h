// The association-table builder as a program on the run-time.
#pragma once

#include <cstdint>

namespace qx::assoc {

// The main program: writes "QXEXPL.DAT" into the data directory (first
// argument) for the installation directory (second argument).
int32_t mkassoc_main(int32_t count, void** params);

// The cancel entry: closes the file when it is still open.
int32_t mkassoc_cancel();

}  // namespace qx::assoc
