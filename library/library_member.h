// Members of run-time library files, as the byte-stream routines see them.
//
// The run-time's file-access layer decides whether a name designates a
// member of a library file. No provider of library files and no file-member
// entry exists in this system, so is_library_member always answers no and
// open_library_member never succeeds; the byte-stream routines still take
// the member paths through these operations, so that a provider added
// later only has to fill them in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/error.h"

namespace qx::lib {

struct LibraryMember;  // an open member stream

// Whether `name` designates a member of a run-time library file.
bool is_library_member(const std::string& name);

// Opens the member `name` for reading. Null when it is no member.
LibraryMember* open_library_member(const std::string& name);

// The member's size, its start inside the library file, and the
// OsHandleTable slot of the library file holding it.
uint64_t library_member_size(const LibraryMember* member);
uint64_t library_member_start(const LibraryMember* member);
int32_t library_member_slot(const LibraryMember* member);

// Reads `size` bytes at `offset` inside the member; `*got` receives the count.
platform::OsError read_library_member(LibraryMember* member, uint64_t offset, void* data,
                                      size_t size, size_t* got);

// Closes the member stream; the library file stays open.
void close_library_member(LibraryMember* member);

}  // namespace qx::lib
