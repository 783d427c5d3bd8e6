// Run-unit data blocks: areas of other modules that start zeroed in every
// run unit, with an optional constructor and destructor. They are set up at
// start-up, torn down at shutdown, and reset when a CHAIN starts the run
// unit afresh.
#pragma once

#include <cstddef>

namespace qx::rt {

struct RunUnitBlock {
  void* area;
  size_t size;
  void (*construct)(void* area);  // may be null
  void (*destruct)(void* area);   // may be null
};

// Registers a block; a module does this before start-up reaches the
// run-unit data initialiser (priority 199), usually from an initialiser of a
// lower priority. A block registered later is set up at once.
void register_run_unit_block(const RunUnitBlock& block);

// Forgets the block at `area` without running its destructor (a module
// whose area goes away before the run ends).
void unregister_run_unit_block(const void* area);

// Runs every destructor, then zeroes every block and runs its constructor.
void reset_run_unit_blocks();

}  // namespace qx::rt
