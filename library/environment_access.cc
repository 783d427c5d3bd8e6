/*
 * Reads and sets environment variables for programs that pass space-padded text, converting it to
 * and from the run-time's own strings.
 */
#include "library/environment_access.h"

#include <cstring>
#include <string>

#include "runtime/environment.h"

extern "C" int32_t qX_GET_ENV(const char* name, char* value, uint32_t length) {
  std::string key;
  for (const char* p = name; p && *p && *p != ' ' && key.size() < 260; ++p) key.push_back(*p);
  // Filled before the name is checked, so that every failure leaves spaces in the field.
  if (value) std::memset(value, ' ', length);
  if (key.empty()) return 1;
  const char* found = qx::rt::lookup_variable(qx::rt::upper_ascii(key).c_str());
  if (!found) return 1;
  size_t n = std::strlen(found);
  // A longer value is cut to the field, and the result is still 0.
  if (value) std::memcpy(value, found, n < length ? n : length);
  return 0;
}

extern "C" int32_t qX_SET_ENV(const char* text, uint32_t length) {
  if (!text) return 1;
  std::string pair(text, length);
  while (!pair.empty() && pair.back() == ' ') pair.pop_back();
  return qx::rt::set_variable(pair) == 0 ? 0 : 1;
}
