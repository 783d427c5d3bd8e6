/*
 * Opens registry keys for reading, reads and enumerates their values, and expands environment
 * references in text. A key opened here stays open until close_registry_key is called on it. The
 * caller sets the size limits; data over a limit is refused or skipped, not cut short.
 */
#include "platform/registry.h"

#include <windows.h>

#include <vector>

namespace platform {

namespace {

HKEY as_hkey(RegistryKey key) { return reinterpret_cast<HKEY>(key); }

// String data as read, without the NUL the writer may or may not have stored.
std::string string_data(const std::vector<char>& data, DWORD size) {
  // Both "ab" stored in two bytes and "ab" with its NUL in three give "ab". Data with a NUL inside
  // ends at the first one.
  std::string s(data.data(), size);
  size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  return s;
}

}  // namespace

// A root other than kLocalMachine means the current user's tree. *key is written only on success.
OsError open_registry_key(RegistryRoot root, const std::string& path, RegistryKey* key) {
  HKEY base = root == RegistryRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  HKEY opened = nullptr;
  LONG rc = ::RegOpenKeyExA(base, path.c_str(), 0, KEY_READ, &opened);
  if (rc != ERROR_SUCCESS) return static_cast<OsError>(rc);
  *key = reinterpret_cast<RegistryKey>(opened);
  return kOk;
}

OsError open_registry_subkey(RegistryKey parent, const std::string& path, RegistryKey* key) {
  if (parent == kNoRegistryKey) return kErrorInvalidHandle;
  HKEY opened = nullptr;
  LONG rc = ::RegOpenKeyExA(as_hkey(parent), path.c_str(), 0, KEY_READ, &opened);
  if (rc != ERROR_SUCCESS) return static_cast<OsError>(rc);
  *key = reinterpret_cast<RegistryKey>(opened);
  return kOk;
}

void close_registry_key(RegistryKey key) {
  if (key != kNoRegistryKey) ::RegCloseKey(as_hkey(key));
}

bool read_registry_string(RegistryKey key, const std::string& name, size_t max_bytes,
                          std::string* value) {
  if (key == kNoRegistryKey || max_bytes == 0) return false;
  std::vector<char> data(max_bytes);
  DWORD type = 0;
  // In and out: the buffer's capacity going in, the number of bytes stored coming back. A value
  // over max_bytes makes the call fail, and the function returns false.
  DWORD size = static_cast<DWORD>(max_bytes);
  LONG rc = ::RegQueryValueExA(as_hkey(key), name.c_str(), nullptr, &type,
                               reinterpret_cast<BYTE*>(data.data()), &size);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  *value = string_data(data, size);
  return true;
}

RegistryEnum enum_registry_value(RegistryKey key, uint32_t index, size_t max_name, size_t max_data,
                                 RegistryValue* value) {
  if (key == kNoRegistryKey || max_name == 0) return RegistryEnum::kEnd;
  std::vector<char> name(max_name);
  // The spare byte keeps the buffer from being empty when max_data is 0; data_size does not count
  // it.
  std::vector<char> data(max_data + 1);
  // The capacity includes the terminating NUL, so the longest name that fits has max_name - 1
  // characters. On return the count leaves the NUL out.
  DWORD name_size = static_cast<DWORD>(max_name);
  DWORD data_size = static_cast<DWORD>(max_data);
  DWORD type = 0;
  LONG rc = ::RegEnumValueA(as_hkey(key), index, name.data(), &name_size, nullptr, &type,
                            reinterpret_cast<BYTE*>(data.data()), &data_size);
  // A name or data too long for its buffer does not end the enumeration: the caller can go on with
  // index + 1.
  if (rc == ERROR_MORE_DATA) return RegistryEnum::kSkipped;
  if (rc != ERROR_SUCCESS) return RegistryEnum::kEnd;
  value->name.assign(name.data(), name_size);
  value->type = type == REG_SZ          ? RegistryValueType::kString
                : type == REG_EXPAND_SZ ? RegistryValueType::kExpandableString
                                        : RegistryValueType::kOther;
  value->data = string_data(data, data_size);
  return RegistryEnum::kValue;
}

bool expand_environment_references(const std::string& text, size_t max_bytes, std::string* out) {
  if (max_bytes == 0) return false;
  std::vector<char> buf(max_bytes);
  DWORD n = ::ExpandEnvironmentStringsA(text.c_str(), buf.data(), static_cast<DWORD>(max_bytes));
  // The count includes the NUL, and one above max_bytes means the expanded text did not fit.
  if (n == 0 || n > max_bytes) return false;
  out->assign(buf.data());
  return true;
}

}  // namespace platform
