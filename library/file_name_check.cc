/*
 * Decides whether a name is a device or a legal file name, and cuts names out of space-terminated
 * text. The legality check asks the device check first, since device names may contain a colon
 * that would otherwise be refused.
 */
#include "library/file_name_check.h"

#include <cstring>

namespace qx::lib {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool is_device_name(const std::string& name) {
  static const char* const kDevices[] = {":BB", ":CI", ":CO", "RDR", ":LP",  "CON",  "LPT",  "ERR",
                                         "PRN", "LST", "NUL", "PUN", "LPT1", "LPT2", "LPT3", ":CE"};
  std::string n = name;
  // One colon is dropped, so "LPT1:" matches while "CON::" does not.
  if (!n.empty() && n.back() == ':') n.pop_back();
  if (n.empty() || n.size() > 4) return false;
  for (char& c : n)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const char* d : kDevices)
    if (n == d) return true;
  return false;
}

bool is_legal_file_name(const std::string& whole) {
  std::string name = whole;
  // The drive goes first, so "C:CON" counts as a device and "C:" alone is left empty and refused.
  if (name.size() >= 2 && is_letter(name[0]) && name[1] == ':') name = name.substr(2);
  if (is_device_name(name)) return true;
  if (name.empty() || is_separator(name.back())) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    // strchr also matches the terminating NUL, so a NUL inside the name is refused as well.
    if (c == ' ' || std::strchr("[]\":;|<>+=,", c)) return false;
    // The position is counted after the drive has been removed.
    if (i > 0 && is_separator(c) && is_separator(name[i - 1])) {
      // Only a name that starts with two separators (a network share) may
      // have them together, and only there.
      if (i != 1) return false;
    }
  }
  return true;
}

std::string name_field(const char* text) {
  if (!text) return std::string();
  size_t n = 0;
  while (text[n] != '\0' && text[n] != ' ') ++n;
  return std::string(text, n);
}

}  // namespace qx::lib
