// Name expansion ("$VARIABLE" prefixes with search lists) and the
// resolution of a disk-file name for the byte-stream open and CBL_RESNAME.
#pragma once

#include <cstddef>
#include <string>

namespace qx::lib {

// Longest name the resolution works with (its buffer is 261 bytes).
constexpr size_t kMaxResolvedName = 260;

// Expands a leading "$NAME" (NAME ends at the first '\', '/' or space)
// with element `element` (1-based) of the ";"-separated value that the
// run-time's variable lookup gives for NAME. The element's trailing spaces
// are trimmed; where it ends with a separator and the rest of the name
// starts with one, one of them is dropped. `*out` is `name` unchanged when
// the name does not start with "$", when the variable is unset or empty, or
// when the name is nothing but "$NAME" (left for the file-name mapper);
// `*elements` then is 0. An element past the end gives empty text. A result
// longer than kMaxResolvedName gives an empty name. Returns whether the
// name was expanded.
bool expand_name(const std::string& name, size_t element, std::string* out, size_t* elements);

// The outcome of resolving a name for opening.
struct ResolvedName {
  std::string name;     // the operating-system name (or the member's name)
  bool member = false;  // it designates a library member
};

// Resolves a disk-file name: expansion, then the file-name mapper (unless
// the name still starts with "$"; a mapped name or data-directory name
// replaces it), then the tests for a library member and for an existing
// regular file. With an expanded name, elements 2, 3, ... are tried in
// turn until one names an existing file or member; when none does, the
// first element's result is used. A name that does not fit becomes empty.
ResolvedName resolve_name(const std::string& name);

}  // namespace qx::lib
