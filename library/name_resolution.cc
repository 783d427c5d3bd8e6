/*
 * Turns a written name into the one to open: a leading variable is expanded, the result goes
 * through the file-name mapper, and the mapped name is tested as a library member and as a regular
 * file. For an expanded name, the later elements of the search list take the same path and the
 * first hit wins.
 */
#include "library/name_resolution.h"

#include "library/library_member.h"
#include "platform/file_system.h"
#include "runtime/environment.h"
#include "runtime/file_name_map.h"

namespace qx::lib {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The mapper's replacement for `name`, or `name` itself.
std::string mapped(const std::string& name) {
  if (!name.empty() && name[0] == '$' && name.find_first_of("\\/") != std::string::npos)
    return name;  // an unexpanded "$NAME\..." stays as written
  rt::MappedFileName m;
  int kind = rt::map_file_name(name, false, false, &m);
  if (kind == rt::kMapName || kind == rt::kMapDataDirectory) {
    if (m.names[0].size() > kMaxResolvedName) return std::string();
    return m.names[0];
  }
  return name;
}

// Takes a copy because trailing separators are stripped: "data/" is tested as "data", while a lone
// separator is kept.
bool names_regular_file(std::string name) {
  while (name.size() > 1 && is_separator(name.back())) name.pop_back();
  if (name.empty()) return false;
  platform::FileDetails d;
  return platform::file_details(name, &d) == platform::kOk &&
         d.kind == platform::FileKind::kRegular;
}

}  // namespace

bool expand_name(const std::string& name, size_t element, std::string* out, size_t* elements) {
  *out = name;
  *elements = 0;
  if (name.empty() || name[0] != '$') return false;
  size_t end = name.find_first_of("\\/ ", 1);
  if (end == std::string::npos) return false;  // "$NAME" alone: for the mapper
  // For "$DATA/x.dat" end is 5, so the variable is DATA and the rest is "/x.dat".
  std::string variable = name.substr(1, end - 1);
  const char* value = variable.empty() ? nullptr : rt::lookup_variable(variable.c_str());
  if (!value || !*value) return false;

  std::string list(value);
  size_t count = 1;
  // Empty elements count too: "a;;b" has three.
  for (char c : list) count += c == ';';
  *elements = count;
  std::string item;
  size_t start = 0;
  for (size_t k = 1; k <= count; ++k) {
    size_t semi = list.find(';', start);
    if (k == element) item = list.substr(start, semi == std::string::npos ? semi : semi - start);
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  while (!item.empty() && item.back() == ' ') item.pop_back();
  std::string rest = name.substr(end);
  // With DATA set to "a;b/", element 2 of "$DATA/x.dat" is "b/"; the rest loses its separator and
  // the result is "b/x.dat".
  if (!item.empty() && is_separator(item.back()) && !rest.empty() && is_separator(rest[0]))
    rest.erase(0, 1);
  std::string result = item + rest;
  *out = result.size() > kMaxResolvedName ? std::string() : result;
  // True even when the result was too long and came out empty; callers see that from the text.
  return true;
}

ResolvedName resolve_name(const std::string& name) {
  std::string first;
  size_t elements = 0;
  bool expanded = expand_name(name, 1, &first, &elements);
  ResolvedName first_result{mapped(first), false};
  if (is_library_member(first_result.name)) return ResolvedName{first_result.name, true};
  // A name that was not expanded has no further elements to try, so it is returned whether or not
  // the file exists.
  if (names_regular_file(first_result.name) || !expanded) return first_result;
  for (size_t k = 2; k <= elements; ++k) {
    std::string candidate;
    size_t ignored;
    expand_name(name, k, &candidate, &ignored);
    std::string m = mapped(candidate);
    if (is_library_member(m)) return ResolvedName{m, true};
    if (names_regular_file(m)) return ResolvedName{m, false};
  }
  return first_result;
}

}  // namespace qx::lib
