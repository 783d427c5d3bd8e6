#include <gtest/gtest.h>

#include "filehandler/fcd.h"

namespace {

using qx::fh::FileStatus;
using qx::fh::status;
using qx::fh::status9;

TEST(Fcd, Ansi74FormOfTheStatuses) {
  const struct {
    FileStatus from;
    FileStatus to;
  } cases[] = {
      {status('0', '4'), status('0', '0')}, {status('0', '5'), status('0', '0')},
      {status('0', '7'), status('0', '0')}, {status('3', '5'), status9(13)},
      {status('3', '8'), status9(210)},     {status('3', '9'), status9(139)},
      {status('4', '1'), status9(141)},     {status('4', '9'), status9(149)},
      {status('4', '5'), status('4', '5')}, {status('1', '0'), status('1', '0')},
      {status('2', '3'), status('2', '3')}, {status9(65), status9(65)},
  };
  for (const auto& c : cases) {
    FileStatus got = qx::fh::ansi74_status(c.from);
    EXPECT_EQ(got.key1, c.to.key1) << c.from.key1 << c.from.key2;
    EXPECT_EQ(got.key2, c.to.key2) << c.from.key1 << c.from.key2;
  }
}

TEST(Fcd, OptionBytesAreAddressedByTheirOffset) {
  qx::fh::Fcd fcd{};
  qx::fh::option_byte(fcd, 93) = 0x40;
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&fcd)[93], 0x40);
  qx::fh::option_byte(fcd, 89) = 1;
  qx::fh::option_byte(fcd, 97) = 2;
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&fcd)[89], 1);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&fcd)[97], 2);
}

}  // namespace
