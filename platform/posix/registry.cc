// POSIX has no registry: every key is missing.
#include "platform/registry.h"

#include "platform/process.h"

namespace platform {

OsError open_registry_key(RegistryRoot, const std::string&, RegistryKey*) {
  return kErrorFileNotFound;
}

OsError open_registry_subkey(RegistryKey, const std::string&, RegistryKey*) {
  return kErrorFileNotFound;
}

void close_registry_key(RegistryKey) {}

bool read_registry_string(RegistryKey, const std::string&, size_t, std::string*) { return false; }

RegistryEnum enum_registry_value(RegistryKey, uint32_t, size_t, size_t, RegistryValue*) {
  return RegistryEnum::kEnd;
}

// Scans once from left to right; a value put in is not scanned again for references of its own.
bool expand_environment_references(const std::string& text, size_t max_bytes, std::string* out) {
  std::string result;
  size_t i = 0;
  while (i < text.size()) {
    size_t close = text[i] == '%' ? text.find('%', i + 1) : std::string::npos;
    std::string value;
    // The close > i + 1 test leaves "%%" as text, since it encloses no name.
    if (close != std::string::npos && close > i + 1 &&
        get_env(text.substr(i + 1, close - i - 1), &value)) {
      result += value;
      i = close + 1;
    } else {
      // Only one character is copied, so a '%' that closed an unknown name can still open the
      // next: with X unset, "%X%HOME%" keeps "%X" and expands "%HOME%".
      result += text[i++];
    }
  }
  // The extra byte counts a terminating NUL: a max_bytes of 4 admits three characters. On failure
  // *out is untouched.
  if (result.size() + 1 > max_bytes) return false;
  *out = result;
  return true;
}

}  // namespace platform
