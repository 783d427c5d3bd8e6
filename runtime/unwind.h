// The jumps of the run-time, made as C++ exceptions so that the frames they
// leave run their destructors. Only the run-time's jump points catch them;
// they deliberately do not derive from std::exception.
#pragma once

#include <cstdint>

namespace qx::rt {

// Run-time exit during the run: back to the main jump point, which
// finalises and ends the process with `status`.
struct RunUnitEnded {
  int32_t status;
};

// Run-time exit while the terminator loop runs: back into the loop (or the
// exit-procedure walk), which goes on with the next routine.
struct TerminatorJump {};

}  // namespace qx::rt
