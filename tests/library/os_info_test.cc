/*
 * Checks the system type code and that the routine honours the block length given by the caller.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "library/os_info.h"
#include "platform/system_info.h"

namespace {

TEST(OsInfo, TypeCodeTellsThePathSeparatorFamily) {
  qx::lib::OsInfoBlock block;
  std::memset(&block, 0xEE, sizeof block);
  // The first two bytes carry the block's size, high byte first, and must be set before the call.
  block.length[0] = 0;
  block.length[1] = sizeof block;
  EXPECT_EQ(CBL_GET_OS_INFO(&block), 0);
  bool posix = platform::os_version().family == platform::OsFamily::kPosix;
  EXPECT_EQ(block.os_type, posix ? 128 : 131);
  EXPECT_GE(block.os_type, 128) << "a 32-bit system";
  EXPECT_NE(block.os_type, 140);
}

TEST(OsInfo, WritesNoMoreThanTheCallerSaysItHas) {
  uint8_t raw[10];
  std::memset(raw, 0xEE, sizeof raw);
  raw[0] = 0;
  // The length counts its own two bytes, so 3 leaves room for just one byte of information.
  raw[1] = 3;
  CBL_GET_OS_INFO(reinterpret_cast<qx::lib::OsInfoBlock*>(raw));
  EXPECT_NE(raw[2], 0xEE);
  for (int i = 3; i < 10; ++i) EXPECT_EQ(raw[i], 0xEE) << "byte " << i;
}

}  // namespace
