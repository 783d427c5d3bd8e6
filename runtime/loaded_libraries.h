// The libraries the run-time took entry points from, and the two resolvers
// that use them: entry points of libraries already loaded (priority 2,
// registered at initialiser 1000) and loading a library named like the
// program (priority 5, registered at initialiser 100000).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/library.h"

namespace qx::rt {

struct ProgramTableEntry;

struct LoadedLibrary {
  platform::LibraryHandle handle = nullptr;
  std::string file;          // the name it was loaded under
  bool loaded_by_us = false;  // found already in the process: never freed
  bool freed = false;
  std::vector<ProgramTableEntry*> entries;
};

// Every library taken, in order; records stay (marked freed) after a free.
std::deque<LoadedLibrary>& loaded_libraries();

// The names under which an entry point is asked for: the name as passed
// (in its switch-M form when that switch is on), then upper case, then
// lower case, then, for a name longer than 30 characters, its first 30;
// each name once.
std::vector<std::string> entry_point_forms(const std::string& name);

// The library file the loading resolver loads for a program name: the name
// itself, or "qxprnt32" for a base name beginning with "PC_WIN_" (in any
// case).
std::string library_file_for(const std::string& directory, const std::string& base,
                             const std::string& extension);

// Frees `library` when the run-time loaded it and none of its programs is
// still loaded; its entries leave the program table.
void release_library_if_unused(LoadedLibrary* library);

// Frees every library the run-time loaded (the end of the run).
void release_all_libraries();

}  // namespace qx::rt
