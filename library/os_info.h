// CBL_GET_OS_INFO: what the program runs on.
#pragma once

#include <cstdint>

namespace qx::lib {

// Operating-system type codes: 128 and above are 32-bit systems; 128 and
// 129 are the UNIX family (path separator "/"), 140 has ":" as separator,
// every other code "\".
constexpr uint8_t kOsTypeUnix = 128;
constexpr uint8_t kOsTypeWin32 = 131;

// The parameter block, numbers big-endian. The caller sets `length` to
// the size of its block (at least 3); only that much is written.
struct __attribute__((packed)) OsInfoBlock {
  uint8_t length[2];      // size of the block, in
  uint8_t os_type;        // type code, out
  uint8_t os_version[4];  // major << 16 | minor, out
  uint8_t dbcs;           // 1 when the code page has double-byte characters, out
  uint8_t code_page[2];   // the system's text code page (0 when none applies), out
};
static_assert(sizeof(OsInfoBlock) == 10, "the OS information block is 10 bytes");

}  // namespace qx::lib

extern "C" int32_t CBL_GET_OS_INFO(qx::lib::OsInfoBlock* block);
