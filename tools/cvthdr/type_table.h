// The type table: sizes and alignments of the C types (char, short, int,
// long, long double, double, float, pointer) and the -J byte.
#pragma once

#include <string>

namespace qx::cvthdr {

struct Context;

// Loads the 16-bit (bits 16) or 32-bit (bits 32) sizes and alignments;
// the -J byte is kept.
void load_type_table(Context& cx, int bits);

// The table index of a type word of -a and -s ("char", "short", "int",
// "long", "pointer", "float", "dfloat" for double, "dlfloat" for long
// double), or -1.
int type_word_index(const std::string& word);

// Sets one size or one alignment (the value is kept to a byte).
void set_type_size(Context& cx, int index, uint32_t value);
void set_type_alignment(Context& cx, int index, uint32_t value);

// Keeps the working table as it stands after the command line, and puts
// that copy back ("#pragma pack()").
void save_type_table(Context& cx);
void restore_type_table(Context& cx);

}  // namespace qx::cvthdr
