// The byte-stream routines: files as sequences of bytes addressed by an
// explicit offset on every call, with no buffering and no implicit position.
//
// Every routine returns an extended status (os_error_map.h) in its 32-bit
// result: 0 success, "10" (0x3130) at end of file, 9/nnn otherwise. A file
// handle is the 4-byte value CBL_OPEN_FILE or CBL_CREATE_FILE returned; each
// call checks it against the open-file list and gives 9/002 for a handle
// that is not (or no longer) open. Numbers marked big-endian are unsigned,
// most significant byte first. File names end at their first space or NUL.
#pragma once

#include <cstdint>

#include "library/os_error_map.h"

namespace qx::lib {

// Access mode bits (others are ignored).
constexpr uint8_t kByteStreamRead = 1;
constexpr uint8_t kByteStreamWrite = 2;
constexpr uint8_t kByteStreamWriteThrough = 128;

// Device codes.
constexpr uint8_t kDeviceDisk = 0;
constexpr uint8_t kDeviceCharacter = 1;
constexpr uint8_t kDeviceStdin = 2;
constexpr uint8_t kDeviceStdout = 3;
constexpr uint8_t kDeviceStderr = 4;
constexpr uint8_t kDeviceMember = 9;
constexpr uint8_t kDeviceDiskFile = 10;

// The read flag that asks for the file size instead of data.
constexpr uint8_t kReadFileSize = 128;

constexpr uint32_t kNoByteStream = 0xFFFFFFFFu;

// The OsHandleTable slot behind an open byte-stream handle (the library
// file's slot for a member), or -1 when the handle is not open.
int32_t byte_stream_slot(uint32_t handle);

// Closes every byte stream still open (the end of the run).
void close_all_byte_streams();

// How many byte streams are open.
int open_byte_stream_count();

}  // namespace qx::lib

extern "C" {

// Opens an existing file. `access`: 1 read, 2 write, 3 both, +128 write
// through. `deny`: 0 denies other openers reading and writing, 1 denies
// writing, 2 denies reading, 3 nothing. `device`: 0 or 10 a disk file named
// by `name` after name expansion and the file-name mapper; 1 the character
// device named by `name` as written; 2, 3, 4 standard input, output, error
// (name ignored; the field reads 2 afterwards); 9 a library member; others
// 9/199. An illegal name is 9/004, a directory 9/021, OS failures mapped.
// `handle` (4 bytes) receives the new handle, all bits set on failure.
int32_t CBL_OPEN_FILE(const char* name, const uint8_t* access, const uint8_t* deny, uint8_t* device,
                      uint8_t* handle);

// As CBL_OPEN_FILE, but creates the file, or truncates it to 0 bytes.
int32_t CBL_CREATE_FILE(const char* name, const uint8_t* access, const uint8_t* deny,
                        uint8_t* device, uint8_t* handle);

// Reads `count` (4 bytes big-endian) bytes at `offset` (8 bytes big-endian)
// into `buffer`. 0 when all came, 9/018 when fewer came, "10" when none did.
// With `flags` exactly 128 nothing is read: the file size is stored into
// `offset` and the result is 0.
int32_t CBL_READ_FILE(const uint8_t* handle, uint8_t* offset, const uint8_t* count,
                      const uint8_t* flags, void* buffer);

// Writes `count` bytes from `buffer` at `offset`. A count of 0 makes
// `offset` the end of the file (truncating or extending it). A write that
// the OS completes only in part is continued; one that stops before every
// byte is written gives the OS error mapped (9/007 for a full disk), or
// 9/007 when the OS accepts no byte. `flags` is not used. 9/037 for a member.
int32_t CBL_WRITE_FILE(const uint8_t* handle, const uint8_t* offset, const uint8_t* count,
                       const uint8_t* flags, const void* buffer);

// Writes the OS buffers of the file to the device; 9/037 for a member.
int32_t CBL_FLUSH_FILE(const uint8_t* handle);

// Releases the record locks still held on the file, closes it and frees
// its handle (also when the OS reports a failure, which is returned).
int32_t CBL_CLOSE_FILE(const uint8_t* handle);

}  // extern "C"
