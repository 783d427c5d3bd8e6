// CBL_RESNAME: the operating-system names of a COBOL file, resolved before
// the file handler opens it, and the data and index names of an indexed
// file.
#pragma once

#include <cstdint>
#include <string>

namespace qx::lib {

// The component limit of the "long_filenames" setting: 255 when it is on
// (the default), 12 when it is off.
size_t component_limit();

// Whether some component of `name` (between separators) is longer than
// component_limit().
bool breaks_component_rule(const std::string& name);

}  // namespace qx::lib

extern "C" {

// Resolves `name` (up to its first space or NUL, at most 260 characters).
//
// `flags` bit 7 lets the file-name mapper try variables for a plain name;
// the low seven bits, when not 0, ask for an indexed file's data and index
// names (the value 2 also puts ".dat" on a data name without extension).
// `mode`: the low four bits are the open mode (0 input, 1 output, other
// I-O or extend); the whole byte 1 also takes the first element of a
// mapped search list.
//
// `device` receives the device code for CBL_OPEN_FILE (10 disk file,
// 9 member, 1 character device, 2/3/4 standard input/output/error).
// `data_name` receives the (single or data) name and `index_name` the index
// name, each followed by a space; `work` (2 bytes) is cleared for a pair.
// 0, or 9/013 (cannot be mapped), 9/004 (a kind or device that does not fit),
// 9/182 (standard stream with the wrong mode), 9/188 (single name breaks the
// component rule), 9/075 (a pair name breaks it). The outputs may be partly
// written on failure.
int32_t CBL_RESNAME(const uint8_t* flags, const uint8_t* mode, uint8_t* device, const char* name,
                    char* data_name, char* index_name, uint8_t* work);

}  // extern "C"
