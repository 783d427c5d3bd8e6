// The calling-convention value table: one number (0-255) per convention
// name, written into the copy file as the "...-convention-val" constants.
#pragma once

#include <cstdint>
#include <string>

namespace qx::cvthdr {

struct Context;

// Table positions, in the order of the constants of the prologue.
enum ConventionIndex {
  kConventionDefault,
  kConventionCdecl,
  kConventionPascal,
  kConventionFast,
  kConventionStd,
  kConventionSystem,
  kConventionOptlink,
  kConventionPascal16,
  kConventionCdecl16,
};

// Sets the default values.
void load_convention_table(Context& cx);

// The position of a name as written on the command line ("default",
// "cdecl", "cdecl16", "pascal", "pascal16", "fastcall", "stdcall",
// "system", "optlink"), or -1.
int convention_index(const std::string& name);

// The name of the value constant at `index` ("std-convention-val").
const char* convention_constant(int index);

}  // namespace qx::cvthdr
