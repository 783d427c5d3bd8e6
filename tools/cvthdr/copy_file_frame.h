// The fixed prologue and epilogue of the copy file.
#pragma once

namespace qx::cvthdr {

struct Context;

// "$set sourceformat(free)", the start of the external program
// "c_typedefs", the fourteen 77-level typedefs of the C base types (sized
// from the type table) and the nine calling-convention constants. The
// reserved-word list is loaded first unless -r was given. The block stays
// open.
void write_prologue(Context& cx);

// Ends the open block ("end program") and writes
// "$set sourceformat(fixed)"; with no block open nothing is written.
void write_epilogue(Context& cx);

// The number of decimal digits of a binary item of `bytes` bytes.
int digits_for_size(int bytes);

}  // namespace qx::cvthdr
