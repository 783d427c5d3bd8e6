// Assigning tunables from "set" line texts, on a private table of records
// so that the run-time's own settings stay untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/tunables.h"

namespace {

using namespace qx::rt;

// Builds one table row. The leading tag and the trailing zero are the same for each row, and count
// stays 1 unless the tunable is an array.
ConfigRecord record(const char* name, void* value, uint32_t type, uint32_t min, uint32_t max,
                    uint32_t step, uint32_t count = 1) {
  return ConfigRecord{{'Q', 'X', 'C', '\0'}, name, value, type, min, max, step, count, 0};
}

class TunableAssignment : public ::testing::Test {
 protected:
  // Each record holds the address of a value member of this same fixture, so an assignment through
  // the table shows up directly in case_sensitivity_, lock_mode_ and the rest. gtest builds a new
  // fixture for each test, so each one starts from the initial values declared below.
  TunableAssignment()
      : records_{
            record("case_sensitivity", &case_sensitivity_, 0x81, 0, 0, 1),
            record("lock_mode", &lock_mode_, 0, 0, 2, 1),
            record("stepped", &stepped_, 0, 10, 50, 5),
            record("long_filenames", &long_filenames_, 0x81, 0, 0, 1),
            record("plain_boolean", &plain_boolean_, 1, 0, 0, 7),
            record("dynamic_debug_cmd_ptrace", &text_, 2, 0, 0, 0),
            record("bits", &bits_, 3, 2, 5, 0),
            record("isam_block_size", &block_, 4, 512, 4096, 2),
            record("powers_of_ten", &powers_, 4, 1, 100000, 10),
            record("cobconfig_error_report", &mask_, 0x85, 0, 0, 0x12),
            record("signal_regime", regime_, 0x40, 0, 2, 1, 22),
        } {
    // The table stores pointers into records_, so records_ must stay in place as long as table_ is
    // used.
    for (const ConfigRecord& r : records_) table_.push_back(&r);
  }

  int set(const char* text) { return assign_tunable(text, table_); }

  std::string text_value() const {
    const char* p;
    std::memcpy(&p, &text_, sizeof p);
    return p ? p : "(none)";
  }

  uint32_t case_sensitivity_ = 1, lock_mode_ = 1, stepped_ = 10, long_filenames_ = 1,
           plain_boolean_ = 0, text_ = 0, bits_ = 0, block_ = 0, powers_ = 1, mask_ = 0x01;
  // One element more than the record's count of 22, because index 22 is itself accepted: elements
  // 0 to 22 can be written.
  uint32_t regime_[23] = {};
  ConfigRecord records_[11];
  TunableTable table_;
};

// The range of lock_mode is 0 to 2 with step 1. Hexadecimal and leading zeros are read, blanks
// around the value are allowed, and other trailing characters are refused.
TEST_F(TunableAssignment, IntegersWithinLimitsAndSteps) {
  struct Case {
    const char* text;
    int result;
    uint32_t value;
  } cases[] = {
      {"lock_mode=2", 0, 2},    {"lock_mode=3", 79, 2},   {"  lock_mode=  0", 0, 0},
      {"lock_mode=0x2", 0, 2},  {"lock_mode=02", 0, 2},   {"lock_mode=08", 79, 2},
      {"lock_mode=", 79, 2},    {"lock_mode=-1", 79, 2},  {"lock_mode=1 ", 0, 1},
      {"lock_mode=1;", 79, 1},  {"lock_mode=0x", 79, 1},  {"lock_mode=99999999999", 79, 1},
  };
  // The cases run in order on one variable, so the value expected with a 79 is what the last
  // accepted text left. "lock_mode=3" must still show the 2 stored by the case before it.
  for (const Case& c : cases) {
    EXPECT_EQ(set(c.text), c.result) << c.text;
    EXPECT_EQ(lock_mode_, c.value) << c.text;
  }
  // Steps count from the minimum, not from zero: 25 - 10 = 15 is three steps of 5.
  EXPECT_EQ(set("stepped=25"), 0);
  EXPECT_EQ(stepped_, 25u);
  EXPECT_EQ(set("stepped=27"), 79);  // (27 - 10) is no multiple of 5
  EXPECT_EQ(set("stepped=5"), 79);   // below the minimum
  EXPECT_EQ(stepped_, 25u);
}

TEST_F(TunableAssignment, TrueAndFalse) {
  EXPECT_EQ(set("long_filenames=false"), 0);  // type bit 7: the value is upper-cased
  EXPECT_EQ(long_filenames_, 0u);
  EXPECT_EQ(set("long_filenames=TRUE"), 0);
  EXPECT_EQ(long_filenames_, 1u);
  EXPECT_EQ(set("long_filenames=yes"), 79);
  EXPECT_EQ(set("plain_boolean=TRUE"), 0);  // TRUE stores the step
  EXPECT_EQ(plain_boolean_, 7u);
  EXPECT_EQ(set("plain_boolean=false"), 79);  // no bit 7: the value is taken as written
  EXPECT_EQ(plain_boolean_, 7u);
}

TEST_F(TunableAssignment, FlagMaskSetsAndClearsTheStepBits) {
  // TRUE ors the step into the value, 0x01 | 0x12 = 0x13, and FALSE clears just those bits again.
  // Bit 0 lies outside the step and must survive both.
  EXPECT_EQ(set("cobconfig_error_report=TRUE"), 0);
  EXPECT_EQ(mask_, 0x13u);
  EXPECT_EQ(set("cobconfig_error_report=FALSE"), 0);
  EXPECT_EQ(mask_, 0x01u);
}

// For this kind the minimum and maximum limit the bit number, here 2 to 5, and not the stored
// value. Bits 3 and 5 give 0x08 + 0x20 = 0x28, and clearing bit 3 leaves 0x20.
TEST_F(TunableAssignment, BitsByNumber) {
  EXPECT_EQ(set("bits:3=TRUE"), 0);
  EXPECT_EQ(set("bits:5=TRUE"), 0);
  EXPECT_EQ(bits_, 0x28u);
  EXPECT_EQ(set("bits:3=FALSE"), 0);
  EXPECT_EQ(bits_, 0x20u);
  EXPECT_EQ(set("bits:6=TRUE"), 79);  // above the maximum bit
  EXPECT_EQ(set("bits=TRUE"), 79);    // no bit number
  EXPECT_EQ(set("bits:=TRUE"), 79);
  EXPECT_EQ(set("lock_mode:1=1"), 79);  // a bit number for a tunable of another kind
}

// For type 4 the step is the base and the value must be a power of it within the limits. 1000 lies
// within 512 to 4096 but is no power of 2; 8192 and 256 are powers of 2 but out of range.
TEST_F(TunableAssignment, Powers) {
  const char* accepted[] = {"isam_block_size=1024", "isam_block_size=512", "isam_block_size=4096"};
  for (const char* t : accepted) EXPECT_EQ(set(t), 0) << t;
  const char* rejected[] = {"isam_block_size=1000", "isam_block_size=8192", "isam_block_size=256",
                            "isam_block_size=0"};
  for (const char* t : rejected) EXPECT_EQ(set(t), 79) << t;
  // 4096 was the last accepted text, so this shows that none of the rejected ones stored anything.
  EXPECT_EQ(block_, 4096u);
  EXPECT_EQ(set("powers_of_ten=1000"), 0);
  EXPECT_EQ(set("powers_of_ten=1024"), 79);
}

TEST_F(TunableAssignment, TextIsACopyUpToTheLastQuote) {
  // The value runs from the first quote to the last one on the line, so inner quotes are kept and
  // the text after the last quote is dropped without an error.
  EXPECT_EQ(set("dynamic_debug_cmd_ptrace=\"gdb \"-p\"\" tail"), 0);
  EXPECT_EQ(text_value(), "gdb \"-p\"");
  // 254 characters is the longest text accepted. The line is a temporary that is gone after this
  // statement, so the comparison that follows works only if the value was copied.
  EXPECT_EQ(set(("dynamic_debug_cmd_ptrace=\"" + std::string(254, 'a') + "\"").c_str()), 0);
  EXPECT_EQ(text_value(), std::string(254, 'a'));
  EXPECT_EQ(set(("dynamic_debug_cmd_ptrace=\"" + std::string(255, 'b') + "\"").c_str()), 79);
  EXPECT_EQ(set("dynamic_debug_cmd_ptrace=\"open"), 79);
  EXPECT_EQ(set("dynamic_debug_cmd_ptrace=bare"), 79);
  // The three failures (too long, no closing quote, no quotes) must leave the earlier text in
  // place.
  EXPECT_EQ(text_value(), std::string(254, 'a'));
}

TEST_F(TunableAssignment, ArrayElements) {
  EXPECT_EQ(set("signal_regime(11)=1"), 0);
  EXPECT_EQ(set("signal_regime(22)=2"), 0);
  EXPECT_EQ(set("signal_regime=2"), 0);  // no index: element 0
  EXPECT_EQ(regime_[0], 2u);
  EXPECT_EQ(regime_[11], 1u);
  EXPECT_EQ(regime_[22], 2u);
  // Covers an index past the last element, an empty, unclosed or non-numeric index, an index on a
  // tunable that is no array, and a good index with a value above the maximum of 2.
  const char* rejected[] = {"signal_regime(23)=1", "signal_regime()=1", "signal_regime(1=1",
                            "signal_regime(x)=1", "lock_mode(0)=1", "signal_regime(11)=3"};
  for (const char* t : rejected) EXPECT_EQ(set(t), 79) << t;
  EXPECT_EQ(regime_[11], 1u);
}

TEST_F(TunableAssignment, NamesAndSyntax) {
  EXPECT_EQ(set("no_such_tunable=5"), 0);      // ignored
  EXPECT_EQ(set("no_such_tunable(99)=x"), 0);  // ignored, the index is not checked
  EXPECT_EQ(set("no_such_tunable"), 79);       // "=" is required first
  EXPECT_EQ(set("LOCK_MODE=0"), 0);            // case_sensitivity TRUE folds the name
  EXPECT_EQ(lock_mode_, 0u);
  // The assignment looks up case_sensitivity in the table it is given, so changing the member
  // takes effect on the next call.
  case_sensitivity_ = 0;
  EXPECT_EQ(set("LOCK_MODE=2"), 0);  // now an unknown name
  EXPECT_EQ(lock_mode_, 0u);
  // The blank becomes part of the name, which is then unknown. Unknown names return 0 like a
  // success, so only the unchanged value shows that nothing was assigned.
  EXPECT_EQ(set("lock_mode =2"), 0);  // the name ends only at "(", ":" or "="
  EXPECT_EQ(lock_mode_, 0u);
}

// Uses the run-time's own table instead of the private one, and checks that the types and the
// count copied into the private records agree with it.
TEST(TunableLookup, FindsTheRunTimeRecords) {
  const char* names[] = {"case_sensitivity", "signal_regime", "lock_mode", "isam_block_size",
                         "max_file_handles", "cobconfig_error_report", "dynamic_debug_cmd_ptrace"};
  for (const char* n : names) EXPECT_NE(find_tunable(n), nullptr) << n;
  EXPECT_EQ(find_tunable("no_such_tunable"), nullptr);
  EXPECT_EQ(find_tunable("isam_block_size")->type, 4u);
  EXPECT_EQ(find_tunable("cobconfig_error_report")->type, 0x85u);
  EXPECT_EQ(find_tunable("signal_regime")->count, 22u);
}

}  // namespace
