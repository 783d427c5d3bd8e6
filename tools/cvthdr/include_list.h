// The include-directory list: at most 14 entries of 50 characters, from
// INCLUDE and the -I options, searched in order.
#pragma once

#include <string>

namespace qx::cvthdr {

struct Context;

// Builds the list from INCLUDE (up to 512 characters): cut at each ";",
// each entry kept to 50 characters, entries after the fourteenth
// overwrite the fourteenth, a last entry of spaces only dropped. Without
// INCLUDE: "/usr/include" on the UNIX family, else empty.
void build_include_list(Context& cx);

// -I: puts `directory` in front, moving the others down; with 14 entries
// already there, message 34 (insert "14") and the directory is dropped.
void add_include_directory(Context& cx, const std::string& directory);

// Entry `i` without its padding.
std::string include_entry(Context& cx, int i);

}  // namespace qx::cvthdr
