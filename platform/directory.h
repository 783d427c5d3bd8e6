// Directory search: the entries of one directory whose names match a
// pattern, one at a time, with their attributes, size and time stamp.
//
// A pattern is a directory (optional, '\' or '/' as separator) and a name
// pattern in which '*' matches any run of characters and '?' any one
// character; "*.*" matches every name. A name pattern without wildcards
// finds that one entry (a directory too: "dir" finds "dir" itself, while
// "dir\" finds nothing). "." and ".." are entries like any other. The
// order of the entries is the file system's.
//
// Every matching entry is returned, whatever its attributes: choosing by
// attribute is the caller's business. A name pattern with wildcards matches
// without regard to case (ASCII letters) on both backends, as Win32 matches
// (where it may also match a short 8.3 name); on POSIX a name without
// wildcards finds the entry the file system opens under it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/error.h"
#include "platform/file_system.h"

namespace platform {

struct DirectoryEntry {
  std::string name;         // the entry's name, without directory
  uint32_t attributes = 0;  // kAttribute* bits (file_system.h)
  uint64_t size = 0;        // 0 for a directory
  DateTime modified;        // last write, local time
};

// An open search; opaque above this layer.
using SearchHandle = uintptr_t;
constexpr SearchHandle kNoSearch = 0;

// Starts a search and returns its first entry. On kOk `*search` is an open
// search owned by the caller (end it with find_close). On failure `*search`
// is kNoSearch and nothing stays open: kErrorFileNotFound when nothing
// matches, kErrorPathNotFound when the directory does not exist.
OsError find_first(const std::string& pattern, SearchHandle* search, DirectoryEntry* entry);

// The next matching entry; kErrorNoMoreFiles after the last one (the search
// stays open until find_close).
OsError find_next(SearchHandle search, DirectoryEntry* entry);

// Ends a search and frees it; `search` is invalid afterwards.
OsError find_close(SearchHandle search);

// Owns an open search and ends it when destroyed.
class DirectorySearch {
 public:
  DirectorySearch() = default;
  ~DirectorySearch() { close(); }
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;

  // Starts a search (ending one this object held); as find_first.
  OsError first(const std::string& pattern, DirectoryEntry* entry) {
    close();
    return find_first(pattern, &search_, entry);
  }
  // As find_next; kErrorInvalidHandle when no search is open.
  OsError next(DirectoryEntry* entry) {
    return search_ == kNoSearch ? kErrorInvalidHandle : find_next(search_, entry);
  }
  void close() {
    if (search_ != kNoSearch) find_close(search_);
    search_ = kNoSearch;
  }

 private:
  SearchHandle search_ = kNoSearch;
};

}  // namespace platform
