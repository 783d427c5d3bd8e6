// DELETE FILE (FAF8) for the built-in record-sequential and relative
// handlers: the name mapped, a suffix cut (record-sequential) or refused,
// the file deleted.
#pragma once

#include "filehandler/fcd.h"
#include "filehandler/frontend/builtin_files/builtin_fcd.h"

namespace qx::fh::builtin {

Outcome delete_named_file(const Fcd& fcd, bool record_sequential);

}  // namespace qx::fh::builtin
