/*
 * Reads COBDIR once into a cached list that lookups try in order, so later changes to the variable
 * have no effect.
 */
#include "runtime/runtime_directory.h"

#include "platform/input_file.h"
#include "runtime/environment.h"
#include "runtime/search_list.h"

namespace qx::rt {

namespace {

struct RuntimeDirectories {
  std::vector<std::string> list;
  std::string first;
};

const RuntimeDirectories& directories() {
  static const RuntimeDirectories dirs = [] {
    RuntimeDirectories d;
    const char* cobdir = lookup_variable("COBDIR");
    d.list = split_list(cobdir && *cobdir ? cobdir : "$");
    // A value of separators alone, such as ";;", splits to nothing; this keeps front() and back()
    // valid below.
    if (d.list.empty()) d.list.push_back("$");
    d.first = d.list.front();
    char last = d.first.back();
    // Only this copy gains the separator: "a;b" makes it "a\" while the list keeps "a".
    if (last != '\\' && last != '/') d.first += '\\';
    return d;
  }();
  return dirs;
}

}  // namespace

const std::vector<std::string>& runtime_directory_list() { return directories().list; }

const std::string& runtime_directory() { return directories().first; }

std::string find_in_runtime_directories(const std::string& file) {
  for (const std::string& dir : runtime_directory_list()) {
    std::string candidate = join_directory(dir, file);
    if (platform::is_existing_file(candidate)) return candidate;
  }
  return std::string();
}

}  // namespace qx::rt
