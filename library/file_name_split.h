// Splitting a file name into directory, base name and extension, and
// joining them again (the services behind call numbers 0x8C and 0x8D).
#pragma once

#include <cstdint>
#include <string>

namespace qx::lib {

struct SplitFileName {
  std::string directory;  // up to and including the last '\', '/' or ':'
  std::string base;
  std::string extension;  // after the last dot, without it; "." for a name ending in a dot
};

// Splits `name`. A name of more than 260 characters, one that starts with
// three or more dots and a separator, or one with an illegal character
// gives three empty parts. A device name is all base name; "X:" alone and a
// last component of dots only are all directory; leading dots of the last
// component do not start an extension. With "case_sensitivity" on the
// parts are upper-cased.
SplitFileName split_file_name(const std::string& name);

// Joins the parts: a one-letter directory gets ':', any other directory
// not ending in '\', '/' or ':' gets '\'; the extension gets a '.' in
// front unless it has one. Empty when the result is not a legal name
// (file_name_check.h), is longer than 260 characters, or its last
// component breaks the component limit of "long_filenames".
std::string join_file_name(const std::string& directory, const std::string& base,
                           const std::string& extension);

}  // namespace qx::lib

extern "C" {

// Call number 0x8C. `name` ends at its first space; the three parts are
// stored, each followed by a space. The result is the extension's length.
int32_t qX_split_filename(const char* name, char* directory, char* base, char* extension);

// Call number 0x8D. The parts end at their first space; `result` receives
// the joined name followed by a space (a lone space when it is refused).
// The result is 0.
int32_t qX_join_filename(char* result, const char* directory, const char* base,
                         const char* extension);

}  // extern "C"
