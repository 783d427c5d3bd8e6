/*
 * Builds the whole answer in a local block, then copies back only as much as the caller's length
 * allows.
 */
#include "library/os_info.h"

#include <cstring>

#include "platform/system_info.h"
#include "platform/text.h"
#include "runtime/big_endian.h"

extern "C" int32_t CBL_GET_OS_INFO(qx::lib::OsInfoBlock* block) {
  if (!block) return 0;
  size_t room = qx::load_be16(block->length);
  platform::OsVersion v = platform::os_version();
  qx::lib::OsInfoBlock info;
  std::memcpy(info.length, block->length, 2);
  info.os_type = v.family == platform::OsFamily::kPosix ? qx::lib::kOsTypeUnix
                                                        : qx::lib::kOsTypeWin32;
  qx::store_be32(info.os_version, (v.major << 16) | (v.minor & 0xFFFF));
  bool dbcs = false;
  for (int b = 0x80; b < 0x100 && !dbcs; ++b) dbcs = platform::is_dbcs_lead_byte(static_cast<uint8_t>(b));
  info.dbcs = dbcs ? 1 : 0;
  qx::store_be16(info.code_page, static_cast<uint16_t>(platform::code_page()));
  if (room > sizeof info) room = sizeof info;
  // The caller's own length field is skipped. A length of 3 receives just os_type, 10 or more
  // receives all 8 output bytes, and 2 or less receives nothing.
  if (room > 2) std::memcpy(reinterpret_cast<uint8_t*>(block) + 2, reinterpret_cast<uint8_t*>(&info) + 2, room - 2);
  return 0;
}
