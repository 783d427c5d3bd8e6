// The run-time error of a failed file operation, raised for its FCD.
#pragma once

#include "filehandler/fcd.h"

extern "C" {
// A kind 4 ("I/O") error for the FCD's status, naming the FCD's file (its
// name as fcd_file_name reads it).
[[noreturn]] void CBL_FILE_ERROR(const qx::fh::Fcd* fcd);
}
