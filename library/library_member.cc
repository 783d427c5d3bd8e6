/*
 * Answers the library-member calls for a system without members: no name is one, opening gives
 * null, and the queries accept that null.
 */
#include "library/library_member.h"

namespace qx::lib {

// A member would name its library's slot and its extent inside it.
struct LibraryMember {
  // The same value library_member_slot gives for a null member.
  int32_t slot = -1;
  uint64_t start = 0;
  uint64_t size = 0;
};

bool is_library_member(const std::string&) { return false; }

LibraryMember* open_library_member(const std::string&) { return nullptr; }

uint64_t library_member_size(const LibraryMember* member) { return member ? member->size : 0; }

uint64_t library_member_start(const LibraryMember* member) { return member ? member->start : 0; }

int32_t library_member_slot(const LibraryMember* member) { return member ? member->slot : -1; }

// Nothing is ever read: the count is set to 0 and an error returned, which differs for a null
// member.
platform::OsError read_library_member(LibraryMember* member, uint64_t, void*, size_t, size_t* got) {
  *got = 0;
  return member ? platform::kErrorInvalidFunction : platform::kErrorInvalidHandle;
}

// Null is allowed, as delete then does nothing.
void close_library_member(LibraryMember* member) { delete member; }

}  // namespace qx::lib
