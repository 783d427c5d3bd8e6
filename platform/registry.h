// Reading the registry: keys opened by path, string values by name, and the
// values of a key one by one.
//
// Only the win32 backend has a registry; on POSIX every key is missing
// (open_registry_key reports kErrorFileNotFound), so callers see a system
// with nothing configured there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/error.h"

namespace platform {

using RegistryKey = uintptr_t;
constexpr RegistryKey kNoRegistryKey = 0;

enum class RegistryRoot { kLocalMachine, kCurrentUser };

// Opens `path` ("Software\\Vendor", backslash-separated) under a root for
// reading. kOk and `*key` set, or the OS error with `*key` untouched.
OsError open_registry_key(RegistryRoot root, const std::string& path, RegistryKey* key);

// Opens `path` below an open key, as open_registry_key.
OsError open_registry_subkey(RegistryKey parent, const std::string& path, RegistryKey* key);

// Closes a key from either open; kNoRegistryKey is ignored.
void close_registry_key(RegistryKey key);

// The string value `name` of `key` when its data (with its terminating NUL)
// fits in `max_bytes`; false when it is missing, too long or not a string.
bool read_registry_string(RegistryKey key, const std::string& name, size_t max_bytes,
                          std::string* value);

enum class RegistryValueType { kString, kExpandableString, kOther };

struct RegistryValue {
  std::string name;
  std::string data;  // for string types: the text without its NUL
  RegistryValueType type = RegistryValueType::kOther;
};

enum class RegistryEnum {
  kValue,    // `*value` holds value number `index`
  kSkipped,  // value number `index` exists but its name or data does not fit
  kEnd,      // there is no value number `index` (or the key cannot be read)
};

// Value number `index` (0 upwards) of `key`, with its name in at most
// `max_name` bytes and its data in at most `max_data` bytes (each counting
// the terminating NUL).
RegistryEnum enum_registry_value(RegistryKey key, uint32_t index, size_t max_name, size_t max_data,
                                 RegistryValue* value);

// Replaces each %NAME% in `text` by the value of environment variable NAME
// (references to unset variables stay as written). False when the result
// with its NUL does not fit in `max_bytes`.
bool expand_environment_references(const std::string& text, size_t max_bytes, std::string* out);

// Closes a key when it goes out of scope.
class RegistryKeyGuard {
 public:
  RegistryKeyGuard() = default;
  ~RegistryKeyGuard() { close_registry_key(key_); }
  RegistryKeyGuard(const RegistryKeyGuard&) = delete;
  RegistryKeyGuard& operator=(const RegistryKeyGuard&) = delete;
  RegistryKey* out() { return &key_; }
  RegistryKey get() const { return key_; }
  bool open() const { return key_ != kNoRegistryKey; }

 private:
  RegistryKey key_ = kNoRegistryKey;
};

}  // namespace platform
