// What a program of this system is to the run-time.
#pragma once

#include <cstdint>

namespace qx::rt {

// A program's entry: it receives its parameters by address, as a COBOL
// program receives its USING items, and their count; it returns its
// RETURN-CODE.
using ProgramEntry = int32_t (*)(int32_t count, void** params);

}  // namespace qx::rt
