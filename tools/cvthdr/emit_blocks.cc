/*
 * Decides, from what the open block already holds, when the output needs a new external program
 * block, closing the old one and repeating the call-convention line once a function has been seen.
 */
#include <string>

#include "tools/cvthdr/context.h"
#include "tools/cvthdr/conventions.h"
#include "tools/cvthdr/emit_blocks.h"
#include "tools/cvthdr/output_line.h"

namespace qx::cvthdr {

namespace {

const char* const kConventionNames[] = {"default-conv", "cdecl-conv", "pascal-conv",
                                        "fast-conv",    "std-conv",   "sys-conv",
                                        "opt-conv",     "pasc16-conv", "cdec16-conv"};

void start_block(Context& cx) {
  if (cx.output.block_open) {
    put_text(cx, 8, "end program");
    put_text(cx, 20, "\"c_typedefs\".");
    write_line(cx);
  }
  put_text(cx, 8, "program-id.");
  put_text(cx, 20, "\"c_typedefs\"");
  put_text(cx, 33, "is external.");
  write_line(cx);
  cx.output.block_open = 1;
  // Nothing here clears function_declared again, so a later block that begins with a type also
  // names the current convention.
  if (cx.blocks.function_declared) {
    put_text(cx, 8, "special-names.");
    write_line(cx);
    uint8_t c = cx.blocks.convention < kConventionCount ? cx.blocks.convention : 0;
    put_text(cx, 12,
             std::string("call-convention ") + convention_constant(c) + " is " +
                 kConventionNames[c] + ".");
    write_line(cx);
  }
  cx.blocks.has_entry = false;
}

}  // namespace

void block_before_definition(Context& cx) {
  if (cx.blocks.has_entry) start_block(cx);
}

void block_before_function(Context& cx, uint8_t code) {
  if (!cx.blocks.has_entry || code != cx.blocks.convention) {
    // The convention must be stored before start_block, which writes it; start_block clears
    // has_entry, so the flag is set again after it.
    cx.blocks.convention = code;
    cx.blocks.function_declared = true;
    start_block(cx);
  }
  cx.blocks.has_entry = true;
}

}  // namespace qx::cvthdr
