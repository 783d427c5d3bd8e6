#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/run_unit_data.h"

namespace {

struct Counter {
  int value;
  int constructed;
};

Counter g_block;
std::string g_log;

void construct(void* area) {
  static_cast<Counter*>(area)->constructed = 1;
  g_log += "c";
}
void destruct(void* area) {
  g_log += static_cast<Counter*>(area)->value == 5 ? "d5" : "d";
}

TEST(RunUnitData, ResetTearsDownThenStartsZeroedAndConstructed) {
  std::memset(&g_block, 0x55, sizeof g_block);
  qx::rt::register_run_unit_block({&g_block, sizeof g_block, construct, destruct});
  qx::rt::reset_run_unit_blocks();  // nothing was set up yet: no destructor
  EXPECT_EQ(g_log, "c");
  EXPECT_EQ(g_block.value, 0);
  EXPECT_EQ(g_block.constructed, 1);
  g_block.value = 5;
  qx::rt::reset_run_unit_blocks();
  EXPECT_EQ(g_log, "cd5c");
  EXPECT_EQ(g_block.value, 0);
}

}  // namespace
