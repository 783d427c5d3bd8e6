// The common parts of OPEN and CLOSE that every organisation shares, and
// the requests that act on all files.
#pragma once

#include "filehandler/module/call.h"

namespace qx::fh::module {

// OPEN of a closed FCD (the name is already resolved into call.name).
Status open_file(Call& call);
// CLOSE (all variants, RESET) of the call's file; "42" when it is closed.
Status close_file(Call& call);
// Closes the files opened by `owner` (0: every file), in the order of
// opening. The status of the request is "00".
Status close_all(const Fcd& request, uint32_t owner);
// DELETE FILE of a file that is not open.
Status delete_file(Call& call);

}  // namespace qx::fh::module
