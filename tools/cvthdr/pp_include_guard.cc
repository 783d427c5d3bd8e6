/*
 * Learns while a header is read whether its text stands wholly in guarded groups, and later
 * answers whether including it again would yield nothing. Each opened file gets a stack entry
 * tagged with its include depth; directives and lines move that entry's state. Once the depth
 * falls below the entry, a file that qualified goes into a table by path, which the skip test and
 * the noting of skipped includes consult. Events must therefore arrive in reading order.
 */
#include <vector>

#include "tools/cvthdr/context.h"
#include "tools/cvthdr/include_search.h"
#include "tools/cvthdr/name_map.h"
#include "tools/cvthdr/pp_include_guard.h"
#include "tools/cvthdr/pp_macros.h"
#include "tools/cvthdr/reader.h"

namespace qx::cvthdr {

namespace {

// Files deeper than the include depth now have ended: those that were
// guarded groups throughout are remembered.
TrackedFile* current_file(Context& cx) {
  // No call announces the end of a file; it shows only as a lower include depth at the next event.
  // The pointer returned is into the vector, so it does not survive a push.
  int depth = include_depth(cx);
  while (!cx.guards.reading.empty() && cx.guards.reading.back().depth > depth) {
    TrackedFile& f = cx.guards.reading.back();
    // A file that ends inside a group, or has no group at all, is not recorded and will be read
    // again.
    if (f.state == GuardState::kOutside && !f.parts.names.empty())
      cx.guards.guarded_files[f.path] = std::move(f.parts);
    cx.guards.reading.pop_back();
  }
  return !cx.guards.reading.empty() && cx.guards.reading.back().depth == depth
             ? &cx.guards.reading.back()
             : nullptr;
}

// Includes nest at most as deep as the include stack.
bool skippable(Context& cx, const std::string& path, int nesting) {
  const Guarded* g = cx.guards.guarded_files.find(path);
  // The nesting limit also ends the recursion when headers include each other.
  if (!g || nesting > kIncludeDepth) return false;
  for (const std::string& name : g->names)
    if (!find_macro(cx, name)) return false;
  for (const std::string& key : g->includes) {
    std::string included = searched_include_by_key(cx, key);
    if (included.empty() || !skippable(cx, included, nesting + 1)) return false;
  }
  return true;
}

}  // namespace

void guard_file_opened(Context& cx, const std::string& path) {
  current_file(cx);
  TrackedFile f;
  f.path = path;
  f.depth = include_depth(cx);
  cx.guards.reading.push_back(std::move(f));
}

void guard_directive(Context& cx, const std::string& directive, int depth,
                     const std::string& tested) {
  TrackedFile* f = current_file(cx);
  if (!f) return;
  switch (f->state) {
    case GuardState::kOutside:
      if (!tested.empty()) {
        f->state = GuardState::kInGroup;
        // An #ifndef at depth 0 sets 1, and its own #endif is reported at depth 1. A conditional
        // nested in the group ends at depth 2, so it leaves the state alone.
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

void guard_include(Context& cx, const std::string& key) {
  TrackedFile* f = current_file(cx);
  // Includes inside a group vanish with it; those between groups would still be acted on, so they
  // must be checked too.
  if (f && f->state == GuardState::kOutside) f->parts.includes.push_back(key);
}

void guard_line(Context& cx) {
  TrackedFile* f = current_file(cx);
  if (f && f->state != GuardState::kInGroup) f->state = GuardState::kNot;
}

bool guarded_and_defined(Context& cx, const std::string& path) {
  current_file(cx);
  return skippable(cx, path, 0);
}

void note_skipped_include(Context& cx, const std::string& path, int depth) {
  note_include_not_reopened(cx, path, depth);
  const Guarded* g = cx.guards.guarded_files.find(path);
  if (!g || depth > kIncludeDepth) return;
  for (const std::string& key : g->includes)
    note_skipped_include(cx, searched_include_by_key(cx, key), depth + 1);
}

}  // namespace qx::cvthdr
