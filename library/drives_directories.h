// Current drive and directory, changing them, free disk space and the
// other directory operations, for the command-line-interface service.
// Each takes the parameter block the service hands over.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx::lib {

// Stores the current drive's letter in `*letter`: 0, or -1 when the current
// directory has no drive letter (always so on POSIX).
int32_t current_drive(uint8_t* letter);

// Makes drive `letter` current: 0, or -1 when it is no letter or the
// drive cannot be made current.
int32_t set_drive(uint8_t letter);

// `block`: byte 0 a length byte, byte 1 a drive letter or a space for the
// current drive. On return byte 0 holds the length of the current
// directory's full path and the text follows from byte 1. `capacity` is the
// size of the block. 0, or 1 when another drive than the current one is
// asked for, the directory cannot be read, or its text does not fit (more
// than capacity - 1 or 255 characters).
int32_t current_directory_block(uint8_t* block, size_t capacity);

// `block`: a length byte, then that many characters of path. Makes the
// path the current directory: 0, or 1 on failure.
int32_t change_directory_block(const uint8_t* block);

// `block`: byte 1 a drive letter or a space for the current drive. On
// return bytes 0-3 hold the free bytes and 4-7 the volume's size, both
// big-endian 32-bit (a figure beyond 32 bits is given as 0xFFFFFFFF).
// 0, or 3 on failure.
int32_t free_space_block(uint8_t* block);

// Creates, removes, or changes to the directory `name` (up to its first
// space or NUL): 0, or 9/013 on any failure.
int32_t make_directory(const char* name);
int32_t remove_directory(const char* name);
int32_t change_directory(const char* name);

// Stores the current directory, without its drive prefix and followed by
// a space, in `field` of `length` bytes: 0, 9/188 when it does not fit (with
// its space), 9/105 when no work memory can be had.
int32_t current_directory_text(char* field, size_t length);

}  // namespace qx::lib
