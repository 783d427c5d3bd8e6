#include "tools/cvthdr/type_table.h"

#include <cstring>

#include "tools/cvthdr/state.h"

namespace qx::cvthdr {

namespace {

const uint8_t k16[16] = {1, 2, 2, 4, 8, 8, 4, 4, 1, 2, 2, 2, 2, 2, 2, 2};
const uint8_t k32[16] = {1, 2, 4, 4, 8, 8, 4, 4, 1, 2, 4, 4, 8, 8, 4, 4};

}  // namespace

void load_type_table(int bits) { std::memcpy(g.types.bytes, bits == 16 ? k16 : k32, 16); }

int type_word_index(const std::string& word) {
  static const char* const kWords[] = {"char", "short", "int", "long", "dlfloat", "dfloat",
                                       "float", "pointer"};
  for (int i = 0; i < 8; ++i)
    if (word == kWords[i]) return i;
  return -1;
}

void set_type_size(int index, uint32_t value) { g.types.bytes[index] = static_cast<uint8_t>(value); }

void set_type_alignment(int index, uint32_t value) {
  g.types.bytes[8 + index] = static_cast<uint8_t>(value);
}

void save_type_table() { g.saved_types = g.types; }

void restore_type_table() { g.types = g.saved_types; }

}  // namespace qx::cvthdr
