// External data items: storage that every program of the run unit which
// names the same item shares.
#pragma once

#include <cstdint>
#include <string>

namespace qx::lib {

// The name as items are compared: up to the first NUL, space or "@"; unless
// `exact` (flag bit 0), upper-case letters folded to lower case and each
// "-" turned into "_".
std::string external_item_name(const char* name, bool exact);

}  // namespace qx::lib

extern "C" {
// Finds the item `name` among the run unit's external items and programs,
// or creates it zeroed with `size` bytes, and returns its data address in
// `*address`. 0 when the address was returned; 1 when the name is a
// program (no data). Flags above 7 are run-time error 200; a new item of
// size 0, or one that cannot be allocated, run-time error 105.
int32_t CBL_REF_EXT_DATA(const char* name, void** address, uint32_t size, uint32_t flags);
}
