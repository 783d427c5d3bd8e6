// CHAIN: ending the active programs and starting the run unit afresh with
// another program.
#pragma once

#include <cstdint>

#include "runtime/call_sequence.h"

namespace qx::rt {

struct ProgramTableEntry;

// 0 when `entry` may be chained to now: a run unit is active (below the
// main jump point, outside shutdown) and the program may start a run unit;
// else 179.
int chain_allowed(const ProgramTableEntry* entry);

// Copies the parameters into a buffer of the run-time (an item described
// by reference is copied by content, rounded to whole words; one described
// by value keeps its value; one the caller does not describe is copied for
// the length the target's linkage section gives it by reference, and is
// passed omitted when that is not known either), unwinds
// every active program to the main jump point and from there cancels every
// loaded program but the target, resets the run-unit data blocks and calls
// the target with the copies: its value is the run's exit code. Raises
// 179 (a load error naming the program) when chain_allowed() refuses.
[[noreturn]] void chain_to(ProgramTableEntry* entry, int32_t count, void* const* params,
                           const ParameterDescriptions* descriptions);

}  // namespace qx::rt
