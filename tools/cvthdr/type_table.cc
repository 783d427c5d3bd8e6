/*
 * Fills, edits and looks up the table in the Context that gives C types their sizes and
 * alignments. An index from type_word_index selects byte i for a size and byte 8 + i for an
 * alignment.
 */
#include <cstring>

#include "tools/cvthdr/context.h"
#include "tools/cvthdr/type_table.h"

namespace qx::cvthdr {

namespace {

const uint8_t k16[16] = {1, 2, 2, 4, 8, 8, 4, 4, 1, 2, 2, 2, 2, 2, 2, 2};
const uint8_t k32[16] = {1, 2, 4, 4, 8, 8, 4, 4, 1, 2, 4, 4, 8, 8, 4, 4};

}  // namespace

void load_type_table(Context& cx, int bits) {
  // Any width other than 16 selects the 32-bit values.
  std::memcpy(cx.types.bytes, bits == 16 ? k16 : k32, 16);
}

int type_word_index(const std::string& word) {
  // The order must match TypeIndex, as "dfloat" returns 5, kDouble.
  static const char* const kWords[] = {"char", "short", "int", "long", "dlfloat", "dfloat",
                                       "float", "pointer"};
  for (int i = 0; i < 8; ++i)
    if (word == kWords[i]) return i;
  return -1;
}

void set_type_size(Context& cx, int index, uint32_t value) {
  cx.types.bytes[index] = static_cast<uint8_t>(value);
}

void set_type_alignment(Context& cx, int index, uint32_t value) {
  cx.types.bytes[8 + index] = static_cast<uint8_t>(value);
}

void save_type_table(Context& cx) { cx.saved_types = cx.types; }

void restore_type_table(Context& cx) { cx.types = cx.saved_types; }

}  // namespace qx::cvthdr
