// Headers whose whole text stands in guarded groups ("#ifndef NAME" or
// "#if !defined(NAME)" ... "#endif") are read once. Including such a file
// again while every NAME is a macro would skip every line of it, so it is
// not opened and read again; the output is the same. Between its groups a
// file may hold comments and includes of files that are themselves guarded
// in this way (as a header that includes a common one before its guard).
// The preprocessor reports what it meets in each included file: a group
// with an #else or #elif at its own level, or any other line outside the
// groups, makes the file one that is read every time.
#pragma once

#include <string>
#include <vector>

#include "tools/cvthdr/name_map.h"

namespace qx::cvthdr {

struct Context;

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

// The files being read and the files known to be guarded whole.
struct IncludeGuards {
  std::vector<TrackedFile> reading;
  NameMap<Guarded> guarded_files;
};

// An include was opened as `path` (the reader is at its first character).
void guard_file_opened(Context& cx, const std::string& path);

// A directive at conditional depth `depth` (before it acts); `tested` is
// the name that an #ifndef or an "#if !defined" tests, else empty.
void guard_directive(Context& cx, const std::string& directive, int depth,
                     const std::string& tested);

// An include of the file the search knows by `key` (see searched_include_key).
void guard_include(Context& cx, const std::string& key);

// A line that is no directive and is not skipped.
void guard_line(Context& cx);

// True when `path` is a file that would now be skipped whole.
bool guarded_and_defined(Context& cx, const std::string& path);

// Notes the include of such a file at include level `depth` as opening it
// would: the file and, one level deeper, the includes between its groups.
void note_skipped_include(Context& cx, const std::string& path, int depth);

}  // namespace qx::cvthdr
