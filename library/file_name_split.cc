/*
 * Takes file names apart into directory, base and extension, and puts them together again. The two
 * C entry points cut their inputs at the first space, work on string copies, and store each result
 * with a space behind it. A refused name shows up as empty parts or an empty result, not as an
 * error code.
 */
#include "library/file_name_split.h"

#include <cstring>

#include "library/file_name_check.h"
#include "library/resname.h"
#include "runtime/environment.h"
#include "runtime/switches.h"

namespace qx::lib {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool has_illegal_character(const std::string& name) {
  // Device names come first because some of them begin with a colon.
  if (is_device_name(name)) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    // Only a colon right after a leading drive letter is accepted.
    if (c == ':' && i == 1 && is_letter(name[0])) continue;
    if (std::strchr("[]\":;|<>+=,", c)) return true;
  }
  return false;
}

bool starts_with_dots_and_separator(const std::string& name) {
  size_t dots = 0;
  while (dots < name.size() && name[dots] == '.') ++dots;
  return dots >= 3 && dots < name.size() && is_separator(name[dots]);
}

// The field needs room for the text and one more byte; no length is passed in to check against.
void put(char* field, const std::string& text) {
  std::memcpy(field, text.data(), text.size());
  field[text.size()] = ' ';
}

}  // namespace

SplitFileName split_file_name(const std::string& name) {
  SplitFileName parts;
  if (name.size() > 260 || starts_with_dots_and_separator(name) || has_illegal_character(name))
    return parts;
  if (is_device_name(name)) {
    parts.base = name;
  } else if (name.size() == 2 && is_letter(name[0]) && name[1] == ':') {
    parts.directory = name;
  } else {
    // For "C:\a\b.txt" the cut is the second backslash: the directory is "C:\a\" and the component
    // "b.txt".
    size_t cut = name.find_last_of("\\/:");
    size_t start = cut == std::string::npos ? 0 : cut + 1;
    std::string component = name.substr(start);
    parts.directory = name.substr(0, start);
    size_t leading = 0;
    while (leading < component.size() && component[leading] == '.') ++leading;
    // Also true for an empty component, so a name ending in a separator is all directory.
    if (leading == component.size()) {
      parts.directory = name;  // "." or "..": a directory
    } else {
      size_t dot = component.rfind('.');
      // A last dot among the leading ones starts no extension: ".profile" is all base, while
      // "..x.c" splits into "..x" and "c".
      if (dot != std::string::npos && dot >= leading) {
        parts.base = component.substr(0, dot);
        // The "." keeps "name." apart from "name", and join_file_name turns it back into the final
        // dot.
        parts.extension = dot + 1 == component.size() ? "." : component.substr(dot + 1);
      } else {
        parts.base = component;
      }
    }
  }
  if (rt::case_sensitivity()) {
    parts.directory = rt::upper_ascii(parts.directory);
    parts.base = rt::upper_ascii(parts.base);
    parts.extension = rt::upper_ascii(parts.extension);
  }
  return parts;
}

std::string join_file_name(const std::string& directory, const std::string& base,
                           const std::string& extension) {
  std::string result = directory;
  // "C" becomes "C:" with no separator after it, so the joined name is relative to that drive;
  // "dir" becomes "dir\".
  if (directory.size() == 1 && is_letter(directory[0]))
    result += ':';
  else if (!directory.empty() && !is_separator(directory.back()) && directory.back() != ':')
    result += '\\';
  std::string last = base;
  if (!extension.empty()) last += extension[0] == '.' ? extension : "." + extension;
  result += last;
  // Legality is judged on the whole name, but the component limit on base and extension alone.
  if (result.size() > 260 || !is_legal_file_name(result) || last.size() > component_limit())
    return std::string();
  return result;
}

}  // namespace qx::lib

using namespace qx::lib;

extern "C" int32_t qX_split_filename(const char* name, char* directory, char* base,
                                     char* extension) {
  // The name is copied before anything is stored, so an output field may overlap it.
  SplitFileName parts = split_file_name(name_field(name));
  put(directory, parts.directory);
  put(base, parts.base);
  put(extension, parts.extension);
  // 0 means no extension, and 1 may also stand for a name ending in a dot.
  return static_cast<int32_t>(parts.extension.size());
}

extern "C" int32_t qX_join_filename(char* result, const char* directory, const char* base,
                                    const char* extension) {
  // All three parts are copied and joined before the result is written, and a refused join stores
  // just the space.
  put(result, join_file_name(name_field(directory), name_field(base), name_field(extension)));
  return 0;
}
