/*
 * Holds the default calling-convention values and finds conventions by name or position, while the
 * values that a run writes out are a copy in the context.
 */
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/conventions.h"

namespace qx::cvthdr {

namespace {

struct Convention {
  const char* option_name;
  const char* constant;
  uint8_t value;
};

// The rows must keep the order of ConventionIndex, since the same positions index cx.conventions.
const Convention kTable[kConventionCount] = {
    {"default", "default-convention-val", 0},  {"cdecl", "cdecl-convention-val", 0},
    {"pascal", "pascal-convention-val", 11},   {"fastcall", "fast-convention-val", 2},
    {"stdcall", "std-convention-val", 74},     {"system", "sys-convention-val", 16},
    {"optlink", "opt-convention-val", 0},      {"pascal16", "pasc16-convention-val", 35},
    {"cdecl16", "cdec16-convention-val", 32}};

}  // namespace

void load_convention_table(Context& cx) {
  for (int i = 0; i < kConventionCount; ++i) cx.conventions[i] = kTable[i].value;
}

int convention_index(const std::string& name) {
  for (int i = 0; i < kConventionCount; ++i)
    if (name == kTable[i].option_name) return i;
  return -1;
}

// Needs an index from 0 to kConventionCount - 1, so a -1 from convention_index() must be caught
// first.
const char* convention_constant(int index) { return kTable[index].constant; }

}  // namespace qx::cvthdr
