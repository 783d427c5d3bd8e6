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

// Each case registers the block afresh and forgets it at its end, so that
// it runs alike however often the binary repeats it.
class RunUnitData : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&g_block, 0x55, sizeof g_block);
    qx::rt::register_run_unit_block({&g_block, sizeof g_block, construct, destruct});
    g_log.clear();  // a block registered after start-up is set up at once
  }
  void TearDown() override {
    qx::rt::unregister_run_unit_block(&g_block);
    g_log.clear();
  }
};

TEST_F(RunUnitData, ResetTearsDownThenStartsZeroedAndConstructed) {
  qx::rt::reset_run_unit_blocks();
  EXPECT_EQ(g_log.back(), 'c');
  EXPECT_EQ(g_block.value, 0);
  EXPECT_EQ(g_block.constructed, 1);
  g_block.value = 5;
  g_log.clear();
  qx::rt::reset_run_unit_blocks();
  EXPECT_EQ(g_log, "d5c");
  EXPECT_EQ(g_block.value, 0);
  EXPECT_EQ(g_block.constructed, 1);
}

TEST_F(RunUnitData, AForgottenBlockIsLeftAlone) {
  qx::rt::unregister_run_unit_block(&g_block);
  g_block.value = 7;
  qx::rt::reset_run_unit_blocks();
  EXPECT_EQ(g_log, "");
  EXPECT_EQ(g_block.value, 7);
}

}  // namespace
