// CBL_CHECK_FILE_EXIST: whether a file exists, with its size and time stamp.
#pragma once

#include <cstdint>

namespace qx::lib {

// The 16-byte details record.
struct __attribute__((packed)) FileDetailsRecord {
  uint8_t size[8];     // big-endian; the high four bytes are 0
  uint8_t day;         // 1-31
  uint8_t month;       // 1-12
  uint8_t year[2];     // big-endian, four digits
  uint8_t hours;       // 0-23
  uint8_t minutes;     // 0-59
  uint8_t seconds;     // 0-59
  uint8_t hundredths;  // always 0
};
static_assert(sizeof(FileDetailsRecord) == 16, "the file details record is 16 bytes");

}  // namespace qx::lib

extern "C" {

// Fills `details` for the regular file `name` (up to its first space or
// NUL; separators just before its end are dropped; mapped by the file-name
// mapper) with its size and last-write time in local time, and returns 0.
// -1 when the name is a directory (a drive root too) or a device; 9/188
// for a name of more than 260 characters; 9/013 when it cannot be mapped or
// is missing, 9/004 for a mapping to something other than one name, other
// OS errors mapped. `details` is written only when the result is 0.
int32_t CBL_CHECK_FILE_EXIST(const char* name, qx::lib::FileDetailsRecord* details);

// Deletes the file `name` (up to its first space or NUL) as written, with
// no mapping or expansion. 0, or the OS error mapped (9/013 missing,
// 9/065 or 9/037 in use or refused).
int32_t CBL_DELETE_FILE(const char* name);

}  // extern "C"
