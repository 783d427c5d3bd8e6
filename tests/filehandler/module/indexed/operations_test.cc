/*
 * Writes 500 records in scattered key order, then reopens the file and checks that sequential
 * reads return them ascending and end with "10".
 */
#include <gtest/gtest.h>

#include "tests/filehandler/module/indexed/engine_fixture.h"

namespace {

using qxtest::Engine;
using qxtest::KeySpec;

TEST(IndexedOperations, WriteReadBackInKeyOrder) {
  qxtest::TempDir dir;
  Engine e(dir.file("f.dat"), 20, {KeySpec{{{0, 5}}}});
  ASSERT_EQ(e.open(qx::fh::kOpOpenOutput), "00");
  for (int i = 0; i < 500; ++i) {
    char buf[32];
    // 7919 and 500 share no factor, so each key from 0 to 499 occurs once: 0, 419, 338 and so on.
    std::snprintf(buf, sizeof buf, "%05d-record", (i * 7919) % 500);
    ASSERT_EQ(e.write(buf), "00") << i;
  }
  ASSERT_EQ(e.close(), "00");
  ASSERT_EQ(e.open(qx::fh::kOpOpenInput), "00");
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(e.op(qx::fh::kOpReadNext), "00") << i;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%05d", i);
    ASSERT_EQ(e.record().substr(0, 5), buf);
  }
  EXPECT_EQ(e.op(qx::fh::kOpReadNext), "10");
}

}  // namespace
