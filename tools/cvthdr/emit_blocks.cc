#include "tools/cvthdr/emit_blocks.h"

#include <string>

#include "tools/cvthdr/conventions.h"
#include "tools/cvthdr/output_line.h"
#include "tools/cvthdr/state.h"

namespace qx::cvthdr {

namespace {

struct Blocks {
  bool has_entry = false;
  bool function_declared = false;
  uint8_t convention = 0;
};

Blocks blocks;

const char* const kConventionNames[] = {"default-conv", "cdecl-conv", "pascal-conv",
                                        "fast-conv",    "std-conv",   "sys-conv",
                                        "opt-conv",     "pasc16-conv", "cdec16-conv"};

void start_block() {
  if (g.output.block_open) {
    put_text(8, "end program");
    put_text(20, "\"c_typedefs\".");
    write_line();
  }
  put_text(8, "program-id.");
  put_text(20, "\"c_typedefs\"");
  put_text(33, "is external.");
  write_line();
  g.output.block_open = 1;
  if (blocks.function_declared) {
    put_text(8, "special-names.");
    write_line();
    uint8_t c = blocks.convention < kConventionCount ? blocks.convention : 0;
    put_text(12, std::string("call-convention ") + convention_constant(c) + " is " +
                     kConventionNames[c] + ".");
    write_line();
  }
  blocks.has_entry = false;
}

}  // namespace

void reset_blocks() { blocks = Blocks{}; }

void block_before_definition() {
  if (blocks.has_entry) start_block();
}

void block_before_function(uint8_t code) {
  if (!blocks.has_entry || code != blocks.convention) {
    blocks.convention = code;
    blocks.function_declared = true;
    start_block();
  }
  blocks.has_entry = true;
}

}  // namespace qx::cvthdr
