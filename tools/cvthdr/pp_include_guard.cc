#include "tools/cvthdr/pp_include_guard.h"

#include <vector>

#include "tools/cvthdr/include_search.h"
#include "tools/cvthdr/name_map.h"
#include "tools/cvthdr/pp_macros.h"
#include "tools/cvthdr/reader.h"

namespace qx::cvthdr {

namespace {

// What a file is made of when it can be skipped.
struct Guarded {
  std::vector<std::string> names;     // the guard names of its groups
  std::vector<std::string> includes;  // the includes between its groups
};

enum class GuardState { kOutside, kInGroup, kNot };

// A file being read: the include depth of its text and what was seen.
struct TrackedFile {
  std::string path;
  int depth = 0;
  GuardState state = GuardState::kOutside;
  int group_depth = 0;  // the conditional depth inside the open group
  Guarded parts;
};

std::vector<TrackedFile> reading;
NameMap<Guarded> guarded_files;

// Files deeper than the include depth now have ended: those that were
// guarded groups throughout are remembered.
TrackedFile* current_file() {
  int depth = include_depth();
  while (!reading.empty() && reading.back().depth > depth) {
    TrackedFile& f = reading.back();
    if (f.state == GuardState::kOutside && !f.parts.names.empty())
      guarded_files[f.path] = std::move(f.parts);
    reading.pop_back();
  }
  return !reading.empty() && reading.back().depth == depth ? &reading.back() : nullptr;
}

// Includes nest at most as deep as the include stack.
bool skippable(const std::string& path, int nesting) {
  const Guarded* g = guarded_files.find(path);
  if (!g || nesting > kIncludeDepth) return false;
  for (const std::string& name : g->names)
    if (!find_macro(name)) return false;
  for (const std::string& key : g->includes) {
    std::string included = searched_include_by_key(key);
    if (included.empty() || !skippable(included, nesting + 1)) return false;
  }
  return true;
}

}  // namespace

void guard_file_opened(const std::string& path) {
  current_file();
  TrackedFile f;
  f.path = path;
  f.depth = include_depth();
  reading.push_back(std::move(f));
}

void guard_directive(const std::string& directive, int depth, const std::string& tested) {
  TrackedFile* f = current_file();
  if (!f) return;
  switch (f->state) {
    case GuardState::kOutside:
      if (!tested.empty()) {
        f->state = GuardState::kInGroup;
        f->group_depth = depth + 1;
        f->parts.names.push_back(tested);
      } else if (directive != "#include") {
        f->state = GuardState::kNot;
      }
      break;
    case GuardState::kInGroup:
      if (depth != f->group_depth) break;
      if (directive == "#endif") f->state = GuardState::kOutside;
      if (directive == "#else" || directive == "#elif") f->state = GuardState::kNot;
      break;
    case GuardState::kNot:
      break;
  }
}

void guard_include(const std::string& key) {
  TrackedFile* f = current_file();
  if (f && f->state == GuardState::kOutside) f->parts.includes.push_back(key);
}

void guard_line() {
  TrackedFile* f = current_file();
  if (f && f->state != GuardState::kInGroup) f->state = GuardState::kNot;
}

bool guarded_and_defined(const std::string& path) {
  current_file();
  return skippable(path, 0);
}

void note_skipped_include(const std::string& path, int depth) {
  note_include_not_reopened(path, depth);
  const Guarded* g = guarded_files.find(path);
  if (!g || depth > kIncludeDepth) return;
  for (const std::string& key : g->includes)
    note_skipped_include(searched_include_by_key(key), depth + 1);
}

void reset_include_guards() {
  reading.clear();
  guarded_files.clear();
}

}  // namespace qx::cvthdr
