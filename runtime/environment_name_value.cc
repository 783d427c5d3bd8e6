/*
 * Passes an environment variable's value to a program in two calls that share one static buffer:
 * the first stores a space-padded name, the second cuts it at the first space, looks it up and
 * copies the value out. Before a name is stored the buffer holds only spaces, so the second call
 * reports the exception.
 */
#include "runtime/environment_name_value.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/big_endian.h"
#include "runtime/current_program_view.h"
#include "runtime/environment.h"

namespace {

constexpr size_t kNameBuffer = 255;
constexpr uint8_t kExceptionSet = 128;

uint8_t* name_buffer() {
  static uint8_t buffer[kNameBuffer] = {};
  static bool filled = false;
  if (!filled) {
    std::memset(buffer, ' ', kNameBuffer);
    filled = true;
  }
  return buffer;
}

bool all_fill(const uint8_t* buffer, uint8_t fill) {
  return fill != ' ' &&
         std::all_of(buffer, buffer + kNameBuffer, [&](uint8_t c) { return c == fill; });
}

}  // namespace

extern "C" void _qXgF813(const uint8_t* item, uint32_t length) {
  uint8_t* buffer = name_buffer();
  size_t n = std::min<size_t>(length, kNameBuffer);
  if (item) std::memcpy(buffer, item, n);
  std::memset(buffer + n, ' ', kNameBuffer - n);
}

extern "C" int32_t _qXgF811(uint8_t* field, uint8_t* length, uint8_t* exception) {
  const uint8_t* buffer = name_buffer();
  uint8_t fill = qx::rt::current_program_view().working_storage_fill;
  const char* value = nullptr;
  if (buffer[0] != ' ' && !all_fill(buffer, fill)) {
    // With no space in the buffer, all 255 bytes are the name.
    const uint8_t* end = std::find(buffer, buffer + kNameBuffer, ' ');
    std::string name(buffer, end);
    value = qx::rt::lookup_variable(name.c_str());
  }
  if (!value || !*value) {
    if (exception) *exception = kExceptionSet;
    return 0;
  }
  size_t size = qx::load_be32(length);
  size_t n = std::strlen(value);
  std::memcpy(field, value, std::min(n, size));
  if (n < size) std::memset(field + n, ' ', size - n);
  // The full length is stored even when the value was cut: ABCDEF in a 4-byte field leaves ABCD
  // there and 6 in length.
  qx::store_be32(length, static_cast<uint32_t>(n));
  if (exception) *exception = 0;
  return static_cast<int32_t>(n);
}
