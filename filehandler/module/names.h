// The name pipeline: from the FCD's name to operating-system names.
#pragma once

#include <cstdint>
#include <string>

#include "filehandler/module/call.h"

namespace qx::fh::module {

// The 256-byte name buffer of the pipeline.
constexpr size_t kNameBuffer = 256;

// Resolves the FCD name of the call (OPEN, DELETE FILE, query): XFHNAME,
// then CBL_RESNAME. Fills call.name; the mapping may change the work copy.
Status resolve_name(Call& call);

// What XFHNAME does to the name buffer and the FCD; the status (9/004 when
// an expansion would not fit the buffer) and the new length.
Status map_name(Fcd& fcd, uint16_t op, char* buffer, uint8_t* length);

// Whether a resolved name is the null device ("NUL", or ending in NUL after
// a backslash, slash or colon; a trailing colon is allowed).
bool is_null_device(const std::string& name);

}  // namespace qx::fh::module
