// Recognising a file in the module's variable format, whose 128-byte file
// header a built-in handler (fixed records, no header) would read as data.
#pragma once

#include <cstdint>

#include "platform/handle.h"

namespace qx::fh::builtin {

// Whether the disk file of `size` bytes starts with the file header: the
// record header of a system record and 0x003E at offset 36.
bool starts_with_file_header(platform::Handle h, uint64_t size);

}  // namespace qx::fh::builtin
