// The error-trap path: an activation with the error-trap flag gets a value
// at its trap point instead of a report. The trap here throws, so the test
// regains control; nothing is printed and the run does not end.
#include <gtest/gtest.h>

#include <string>

#include "filehandler/file_error.h"
#include "runtime/current_program_view.h"
#include "runtime/error_hooks.h"
#include "runtime/error_procedures.h"
#include "runtime/rt_error.h"
#include "runtime/run_unit.h"
#include "runtime/switches.h"

namespace {

using namespace qx::rt;

struct Trapped {
  int32_t value;
};

bool g_extended = false;
std::string g_observed;

void trap(int32_t value) { throw Trapped{value}; }

bool trapping_program(CurrentProgramView* view) {
  view->file_name = "TRAPPER";
  view->extended_statuses = g_extended;
  view->error_trap = trap;
  return true;
}

void observer(int32_t event, int32_t number, const char* text) {
  g_observed = std::to_string(event) + " " + std::to_string(number) + " " + text;
}

class ErrorTrap : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_state_ = error_reporting_state();
    saved_q_ = switches().upper['Q' - 'A'];
    set_error_reporting_state(ErrorReporting::kDuringRun);
    set_current_program_provider(trapping_program);
    set_error_observer(observer);
    g_extended = false;
    g_observed.clear();
  }
  void TearDown() override {
    set_current_program_provider(nullptr);
    set_error_observer(nullptr);
    set_error_reporting_state(saved_state_);
    switches().upper['Q' - 'A'] = saved_q_;
    set_file_error_status(0);
  }

  template <typename Raise>
  int32_t trapped_value(Raise raise) {
    try {
      raise();
    } catch (const Trapped& t) {
      EXPECT_EQ(error_in_progress(), 0);  // the guard is cleared for the trap point
      return t.value;
    }
    ADD_FAILURE() << "the trap did not take control";
    return -12345;
  }

  ErrorReporting saved_state_;
  uint8_t saved_q_;
};

qx::fh::Fcd fcd_with(uint8_t key1, uint8_t key2) {
  qx::fh::Fcd fcd = {};
  fcd.status[0] = key1;
  fcd.status[1] = key2;
  return fcd;
}

TEST_F(ErrorTrap, PlainErrorsPassTheirNumber) {
  EXPECT_EQ(trapped_value([] { raise_error_text(114, "(Signal %d)", 11); }), 114);
  EXPECT_EQ(g_observed, "521 114 (Signal 11)");
  EXPECT_EQ(last_error_number(), 114);
  EXPECT_EQ(trapped_value([] { raise_api_error(1004, nullptr); }), 14);
}

TEST_F(ErrorTrap, IoErrorValues) {
  set_file_error_status(321);
  qx::fh::Fcd nine = fcd_with('9', 65), three = fcd_with('3', '5');
  EXPECT_EQ(trapped_value([&] { CBL_FILE_ERROR(&nine); }), 65);
  EXPECT_EQ(trapped_value([&] { CBL_FILE_ERROR(&three); }), 100);
  g_extended = true;  // the program asks for extended statuses
  EXPECT_EQ(trapped_value([&] { CBL_FILE_ERROR(&three); }), 321);
  g_extended = false;
  apply_switch_text("+Q");
  EXPECT_EQ(trapped_value([&] { CBL_FILE_ERROR(&nine); }), 321);
}

int32_t never_called(const char*, uintptr_t) { return -1; }

TEST(ErrorProcedureInstall, ResultsByFlag) {
  EXPECT_EQ(install_error_procedure(0, never_called), 0);
  EXPECT_EQ(install_error_procedure(0, never_called), 0);  // already there
  EXPECT_EQ(install_error_procedure(1, never_called), 0);
  EXPECT_EQ(install_error_procedure(1, never_called), 1);  // nothing to remove
  EXPECT_EQ(install_error_procedure(2, never_called), -1);
  PriorityNode* posted = post_error_procedure(300, never_called);
  ASSERT_NE(posted, nullptr);
  EXPECT_EQ(posted->order, 0);  // priorities above 255 count as 255
  EXPECT_EQ(post_error_procedure(10, never_called), posted);  // stays where it is
  EXPECT_EQ(install_error_procedure(1, never_called), 0);
}

}  // namespace
