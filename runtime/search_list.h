// Lists of directories separated by ";" and the search along them.
#pragma once

#include <string>
#include <vector>

namespace qx::rt {

// The non-empty elements of a ";"-separated list, in order.
std::vector<std::string> split_list(const std::string& list);

// `directory` and `name` joined by a backslash, unless the directory
// already ends in a backslash, a slash or a colon.
std::string join_directory(const std::string& directory, const std::string& name);

// A name beginning with a backslash or a slash is returned unchanged; one
// beginning with "-" loses the "-" and gets no directory. Otherwise the
// first join of a directory of `list` with `name` that names an existing
// file; with `no_search`, or when none exists, the join with the first
// directory (the name itself when the list is empty).
std::string search_list(const std::string& name, const std::string& list, bool no_search);

}  // namespace qx::rt
