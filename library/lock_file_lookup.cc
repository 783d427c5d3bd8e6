/*
 * Turns the four bytes at a caller's handle field into a slot number through one process-wide
 * function pointer, which stays null until a lookup is installed.
 */
#include "library/lock_file_lookup.h"

#include <cstring>

#include "library/os_handle_table.h"

namespace qx::lib {

namespace {
ByteStreamSlotLookup g_lookup = nullptr;
}  // namespace

ByteStreamSlotLookup set_byte_stream_slot_lookup(ByteStreamSlotLookup lookup) {
  ByteStreamSlotLookup previous = g_lookup;
  g_lookup = lookup;
  return previous;
}

int32_t slot_of_handle_field(const void* handle_field) {
  if (!handle_field || !g_lookup) return kNoSlot;
  uint32_t handle;
  // Copied bytewise because the field need not be aligned for a 32-bit load.
  std::memcpy(&handle, handle_field, sizeof handle);
  return g_lookup(handle);
}

}  // namespace qx::lib
