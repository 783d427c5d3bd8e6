// The run-time directory list: COBDIR split at ";" ("$" when COBDIR is not
// set), built at its first use.
#pragma once

#include <string>
#include <vector>

namespace qx::rt {

// The directories of COBDIR, in order.
const std::vector<std::string>& runtime_directory_list();

// The first of them, ending in a backslash or a slash.
const std::string& runtime_directory();

// Finds `file` in the directories of the list in turn: the first join
// that names an existing file, or an empty string.
std::string find_in_runtime_directories(const std::string& file);

}  // namespace qx::rt
