// The query request (0006): fill the FCD from the file itself.
#pragma once

#include "filehandler/module/call.h"

namespace qx::fh::module {

Status query_file(Call& call);

// What the first bytes of a data file say it is. A file header counts when
// its format byte (43) is 0, 1, 3 or 4: the module's own indexed files
// carry 3 or 4 there.
enum class FileKind { kHeader, kDictionary, kPlain };
FileKind recognise_file(const uint8_t* bytes, uint32_t size);

}  // namespace qx::fh::module
