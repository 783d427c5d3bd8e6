// Statuses inside the module: the two FCD status bytes as one big-endian
// 16-bit value ("00" is 0x3030, 9/041 is 0x3929).
#pragma once

#include <cstdint>

#include "filehandler/fcd.h"

namespace qx::fh::module {

using Status = uint16_t;

constexpr Status st(char key1, char key2) {
  return static_cast<Status>(static_cast<uint8_t>(key1) << 8 | static_cast<uint8_t>(key2));
}
constexpr Status st9(uint8_t number) { return static_cast<Status>('9' << 8 | number); }

constexpr Status kOk = st('0', '0');
constexpr Status kAtEnd = st('1', '0');

constexpr char key1_of(Status s) { return static_cast<char>(s >> 8); }
inline bool succeeded(Status s) { return key1_of(s) == '0'; }

// A status of the byte-stream routines (0 success, "10" at end, 9/nnn) as
// an FCD status.
inline Status from_byte_stream(int32_t rc) {
  return rc == 0 ? kOk : static_cast<Status>(rc & 0xFFFF);
}

inline void store_status(Fcd& fcd, Status s) {
  fcd.status[0] = static_cast<uint8_t>(s >> 8);
  fcd.status[1] = static_cast<uint8_t>(s);
}
inline Status status_of(const Fcd& fcd) {
  return static_cast<Status>(fcd.status[0] << 8 | fcd.status[1]);
}

// The ANSI'74 form of a status (the one table of the FCD).
inline Status ansi74(Status s) {
  FileStatus f = ansi74_status({static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s)});
  return static_cast<Status>(f.key1 << 8 | f.key2);
}

}  // namespace qx::fh::module
