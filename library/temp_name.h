// Temporary names for the command-line-interface service.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx::lib {

constexpr size_t kTempNameField = 261;

// Creates a new empty file with a unique name in the current directory
// (prefix "_cb") and stores its name, cut to 260 characters and followed
// by a space, in the 261-byte `field`: 0, or 1 with the field all spaces.
// The file stays for the caller to use and delete.
int32_t temporary_name(char* field);

}  // namespace qx::lib
