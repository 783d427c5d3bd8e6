/*
 * Splits directory lists and resolves a name against them; the path returned may name no existing
 * file, so a caller can't take it as proof of one.
 */
#include "runtime/search_list.h"

#include "platform/input_file.h"

namespace qx::rt {

std::vector<std::string> split_list(const std::string& list) {
  std::vector<std::string> out;
  size_t start = 0;
  // For "a;;b" the passes yield "a", an empty piece that is dropped, and "b"; start then becomes
  // 5, past the size of 4, and the loop ends.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) out.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string join_directory(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  char last = directory.back();
  if (last == '\\' || last == '/' || last == ':') return directory + name;
  return directory + "\\" + name;
}

std::string search_list(const std::string& name, const std::string& list, bool no_search) {
  if (!name.empty() && (name[0] == '\\' || name[0] == '/')) return name;
  if (!name.empty() && name[0] == '-') return name.substr(1);
  std::vector<std::string> dirs = split_list(list);
  if (dirs.empty()) return name;
  if (!no_search) {
    for (const std::string& dir : dirs) {
      std::string candidate = join_directory(dir, name);
      if (platform::is_existing_file(candidate)) return candidate;
    }
  }
  return join_directory(dirs.front(), name);
}

}  // namespace qx::rt
