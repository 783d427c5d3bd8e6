// The association data file "QXEXPL.DAT": eight lines that describe the
// development system's file types, every path rooted at an installation
// directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qx::assoc {

constexpr size_t kFieldSize = 1023;
constexpr int kLineCount = 8;

// A directory argument as the program takes it: trailing spaces dropped and
// one pair of surrounding double quotes removed; embedded spaces are kept.
std::string directory_argument(const uint8_t* field, size_t size);

// The longest file name the FCD's name area carries.
constexpr size_t kMaxDataFileName = 255;

// Why the file layer cannot take `name` as the data file's name (its names
// end at the first space; an FCD counts at most kMaxDataFileName
// characters), or null when it can.
const char* data_file_name_problem(const std::string& name);

// Appends `piece` to a 1023-character buffer at the 1-based `*pointer`,
// moving as much as fits (what does not fit is dropped).
void append_piece(char* buffer, uint32_t* pointer, const std::string& piece);

// Builds line `n` (1-8) for the installation directory `dir` into `buffer`
// (1023 characters, not cleared between lines) and returns its record
// length: the position of the NUL that ends it, or 1023.
uint32_t build_line(int n, const std::string& dir, char* buffer);

}  // namespace qx::assoc
