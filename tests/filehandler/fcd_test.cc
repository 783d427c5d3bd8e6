/*
 * Checks helpers that work on an FCD or a status in memory, without opening a file: the ANSI'74
 * form of statuses, the byte positions of named fields and the reading of the file name. The tests
 * are independent and each builds its own values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filehandler/fcd.h"
#include "runtime/big_endian.h"

namespace {

using qx::fh::FileStatus;
using qx::fh::status;
using qx::fh::status9;

// The successes 04, 05 and 07 fold into 00, several failures become 9/nnn, and the rest, including
// one already in the 9/nnn form, pass through unchanged.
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

TEST(Fcd, NamedFieldsSitAtTheirOffsets) {
  qx::fh::Fcd fcd{};
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&fcd);
  // The five values differ, so two fields that changed places would be caught.
  fcd.error_options = 1;
  fcd.access_options = 0x40;
  fcd.node_caches = 2;
  fcd.handler_flags = 0x80;
  fcd.os_slot = 7;
  EXPECT_EQ(bytes[89], 1);
  EXPECT_EQ(bytes[93], 0x40);
  EXPECT_EQ(bytes[97], 2);
  EXPECT_EQ(bytes[32], 0x80);
  EXPECT_EQ(bytes[42], 7);
}

TEST(Fcd, TheFileNameReaderHasOneRule) {
  const struct {
    const char* area;
    uint16_t length;
    const char* name;
  } cases[] = {
      {"data.txt  ", 10, "data.txt"},   // ends at the first space
      {"a b", 3, "a"},
      {"abcdef", 3, "abc"},             // the length counts
      {"ab\0cd", 5, "ab"},              // a NUL ends it too
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    // Copying by length keeps the embedded NUL. The added space lies beyond name_length and gives
    // the zero-length case a real address.
    std::vector<char> area(c.area, c.area + c.length);
    area.push_back(' ');
    qx::fh::Fcd fcd{};
    fcd.file_name = area.data();
    qx::store_be16(fcd.name_length, c.length);
    EXPECT_EQ(qx::fh::fcd_file_name(fcd), c.name) << c.area;
  }
  std::string long_name(300, 'x');
  qx::fh::Fcd fcd{};
  fcd.file_name = long_name.data();
  // 300 is 0x012C, so both length bytes count.
  qx::store_be16(fcd.name_length, 300);
  EXPECT_EQ(qx::fh::fcd_file_name(fcd), long_name) << "a longer name is never cut to another";
  // The length is still 300 here, so a null pointer alone must yield an empty name.
  fcd.file_name = nullptr;
  EXPECT_EQ(qx::fh::fcd_file_name(fcd), "");
}

}  // namespace
