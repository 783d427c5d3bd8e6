// The front end's look at an existing file: its organisation, file format
// and recording mode, learnt from the file's own header or index dictionary.
#pragma once

#include <cstdint>

#include "filehandler/fcd.h"

namespace qx::fh {

// Fills the FCD's file format and recording mode (and, for organisation
// 255, its organisation) from the file it names. 0 when the file was
// examined or is not a disk file (the FCD is then left alone); a positive
// extended status when it cannot be opened; -1 when it is not a file the
// query recognises.
int32_t query_file(Fcd* fcd);

}  // namespace qx::fh
