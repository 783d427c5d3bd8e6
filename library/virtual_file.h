// Virtual files: scratch files in paged process memory that never touch
// the disk, addressed by 16-bit handles 1..65535.
//
// Each virtual file has the status byte given to its open bound to it:
// every later read and write sets it to "9" on entry and to "0" when it
// completes, and its close sets it to "0". The handle table starts with 16
// entries and grows by 16 up to 65535; a closed handle is the next one
// handed out.
#pragma once

#include <cstdint>

namespace qx::lib {

// Opens a read-only paged view of the open byte-stream file `stream` (a
// handle from CBL_OPEN_FILE, in its 4-byte form): reading page x reads up
// to 512 KB at x * 0x80000 through CBL_READ_FILE; there is no page past the
// end of the file. Writing to the view is run-time error 200. The byte
// stream stays the caller's to close, after the view. Result and status as
// CBL_OPEN_VFILE.
int32_t open_view_vfile(const uint8_t* stream, uint16_t* handle, uint8_t* status);

// Who opened a virtual file: the program current at its open. The program
// table installs the source; until it does every file belongs to no
// program (null).
using VirtualFileOwnerSource = const void* (*)();
void set_virtual_file_owner_source(VirtualFileOwnerSource source);

// Closes, as CBL_CLOSE_VFILE does, every virtual file opened while `owner`
// was the current program. Cancelling a program calls this for it.
void close_virtual_files_of(const void* owner);

// Closes every virtual file and frees the page pool (the end of the run).
void close_all_virtual_files();

// How many virtual files are open.
int open_virtual_file_count();

}  // namespace qx::lib

extern "C" {

// Opens an empty memory virtual file. `*handle` (native 16 bits) receives
// its handle, 0 on failure; `*status` receives "0" or "9" and stays bound to
// the file. The result is always 0.
int32_t CBL_OPEN_VFILE(uint16_t* handle, uint8_t* status);

// Reads `count` bytes at `offset` into `buffer` (the first three by value).
// Pieces of pages never written leave the buffer's bytes as they were.
// 0 success, 1 for an invalid handle or when memory runs out.
int32_t CBL_READ_VFILE(uint16_t handle, uint32_t offset, uint32_t count, void* buffer);

// Writes `count` bytes from `buffer` at `offset`; 0 success, 1 failure.
int32_t CBL_WRITE_VFILE(uint16_t handle, uint32_t offset, uint32_t count, const void* buffer);

// Closes a virtual file and gives its pages back; invalid handles are
// ignored. The result is always 0.
int32_t CBL_CLOSE_VFILE(uint16_t handle);

}  // extern "C"
