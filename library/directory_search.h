// Directory search for the command-line-interface service: find first,
// find next, end search and find one, choosing entries by an attribute
// mask and describing each in a directory entry record.
//
// Open searches live in a table of entries (32 at first, growing by 32); a
// search handle is a 16-bit entry number from 1 up, and 0 means no search.
//
// Attribute mask: bits 0-2 (read-only, hidden, system), 4 (directory) and 5
// (archive) count. An entry whose attributes hold nothing but read-only,
// archive, normal or compressed is always returned; any other entry only
// when it shares a bit with the mask. So mask 0 gives ordinary files only
// and mask 16 adds directories.
#pragma once

#include <cstdint>
#include <string>

namespace qx::lib {

// The directory entry record: attributes, DOS time and date words and the
// low 32 bits of the size (big-endian), then the name followed by a space
// (the caller's record must hold the longest name and the space).
struct __attribute__((packed)) DirectoryEntryRecord {
  uint8_t attributes;  // bit 0 read-only, 1 hidden, 2 system, 4 directory, 5 archive
  uint8_t time[2];     // hours << 11 | minutes << 5 | seconds / 2
  uint8_t date[2];     // (year - 1980) << 9 | month << 5 | day
  uint8_t size[4];
  char name[1];
};

constexpr int32_t kSearchFound = 0;
constexpr int32_t kSearchNoMatch = 1;
constexpr int32_t kSearchFailure = 2;

// Starts a search for `pattern` (up to its first space; '*' and '?' match)
// and fills `entry` with its first entry that passes `mask`. 0 with
// `*handle` set; 1 when nothing matches; 2 on failure (`*handle` 0 then;
// no table entry is kept).
int32_t find_first(uint16_t* handle, const char* pattern, uint8_t mask,
                   DirectoryEntryRecord* entry);

// The search's next entry that passes `mask`. 0 found; 1 when the search
// has run out (it is ended and `*handle` set to 0); 2 for a handle that is
// not an open search.
int32_t find_next(uint16_t* handle, uint8_t mask, DirectoryEntryRecord* entry);

// Ends the search and sets `*handle` to 0: 0, or 2 for a handle that is not
// an open search.
int32_t end_search(uint16_t* handle);

// As find_first, with the search ended at once.
int32_t find_one(const char* pattern, uint8_t mask, DirectoryEntryRecord* entry);

// How many searches are open.
int open_search_count();

}  // namespace qx::lib
