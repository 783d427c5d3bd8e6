// Variable lookup through the snapshot, setting variables, and the
// ENVIRONMENT-NAME / ENVIRONMENT-VALUE entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/process.h"
#include "runtime/big_endian.h"
#include "runtime/current_program_view.h"
#include "runtime/environment.h"
#include "runtime/environment_name_value.h"

namespace {

using namespace qx::rt;

// Setting an empty value takes the variable away. Names outside this list have to be cleared by
// the test that sets them.
class EnvironmentView : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char* n : {"QXENV_A", "QXENV_B", "QXENV_LONG", "QXENV_EMPTY"}) platform::set_env(n, "");
  }
};

TEST_F(EnvironmentView, SnapshotHasUpperCaseNames) {
  platform::set_env("QXENV_A", "one");
  take_environment_snapshot();
  std::vector<std::string> snap = environment_snapshot();
  EXPECT_NE(std::find(snap.begin(), snap.end(), "QXENV_A=one"), snap.end());
  for (const std::string& e : snap) {
    // The search starts at the second character because Windows keeps entries whose names begin
    // with an equals sign; starting at 0 would cut those names to nothing.
    std::string name = e.substr(0, e.find('=', 1));
    EXPECT_EQ(name, upper_ascii(name)) << e;
  }
}

// Each change made through set_env shows at the next lookup with no new snapshot taken in between,
// and the name is found in either case.
TEST_F(EnvironmentView, LookupFollowsTheLiveEnvironment) {
  platform::set_env("QXENV_A", "one");
  const char* first = lookup_variable("qxenv_a");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "one");
  EXPECT_EQ(lookup_variable("QXENV_A"), first);  // the same value reuses the stored copy
  platform::set_env("QXENV_A", "two");
  EXPECT_STREQ(lookup_variable("QXENV_A"), "two");
  platform::set_env("QXENV_A", "");
  EXPECT_EQ(lookup_variable("QXENV_A"), nullptr);
  EXPECT_EQ(lookup_variable(""), nullptr);
  EXPECT_EQ(lookup_variable(nullptr), nullptr);
}

// The value is cut from 1500 characters to 1023, not refused.
TEST_F(EnvironmentView, LookupTakesAtMost1023Characters) {
  platform::set_env("QXENV_LONG", std::string(1500, 'v'));
  EXPECT_EQ(std::string(lookup_variable("QXENV_LONG")), std::string(1023, 'v'));
}

TEST_F(EnvironmentView, SetVariable) {
  EXPECT_EQ(set_variable("QXENV_B=b value"), 0u);
  std::string v;
  ASSERT_TRUE(platform::get_env("QXENV_B", &v));
  EXPECT_EQ(v, "b value");
  EXPECT_EQ(set_variable("QXENV_B="), 0u);  // an empty value removes it
  EXPECT_FALSE(platform::get_env("QXENV_B", nullptr));
  // Refused with a non-zero value are a text without an equals sign, an empty name, and a separate
  // name that itself contains an equals sign.
  EXPECT_NE(set_variable("no equals sign"), 0u);
  EXPECT_NE(set_variable("=x"), 0u);
  EXPECT_NE(set_variable("A=B", "c"), 0u);
}

// ACCEPT FROM ENVIRONMENT-VALUE after DISPLAY UPON ENVIRONMENT-NAME: the
// field, the length field and the exception flag.
struct ValueResult {
  std::string field;
  uint32_t length;
  int32_t returned;
  uint8_t exception;
};

// The name has to be given first, since the second call answers for the name last displayed. The
// asterisks and the 7 are values that reveal whether the field and the exception flag were
// written.
ValueResult accept_value(const std::string& name, size_t size) {
  _qXgF813(reinterpret_cast<const uint8_t*>(name.data()), static_cast<uint32_t>(name.size()));
  std::vector<uint8_t> field(size, '*');
  // Carries the size of the field in and the length of the value out.
  uint8_t length[4];
  qx::store_be32(length, static_cast<uint32_t>(size));
  uint8_t exception = 7;
  int32_t n = _qXgF811(field.data(), length, &exception);
  return {std::string(field.begin(), field.end()), qx::load_be32(length), n, exception};
}

TEST_F(EnvironmentView, EnvironmentValue) {
  platform::set_env("QXENV_A", "abc");
  // The name ends at its first space, so the rest of the text is ignored. Three characters in a
  // field of 6 leave three spaces, while the length is set to 3.
  ValueResult padded = accept_value("QXENV_A and more", 6);
  EXPECT_EQ(padded.field, "abc   ");
  EXPECT_EQ(padded.length, 3u);
  EXPECT_EQ(padded.returned, 3);
  EXPECT_EQ(padded.exception, 0);

  // The field gets only two characters, but the returned 3 is the full length, which tells the
  // caller that the value was cut.
  ValueResult cut = accept_value("QXENV_A", 2);
  EXPECT_EQ(cut.field, "ab");
  EXPECT_EQ(cut.returned, 3);

  // An unknown name, one that begins with a space and an empty one all set the flag to 128 and
  // leave the field untouched.
  for (const std::string& name : {std::string("QXENV_UNSET"), std::string(" QXENV_A"),
                                  std::string()}) {
    ValueResult r = accept_value(name, 4);
    EXPECT_EQ(r.exception, 128) << "[" << name << "]";
    EXPECT_EQ(r.field, "****") << "[" << name << "]";
  }
  // A name longer than the 255-character buffer is cut to it.
  platform::set_env(std::string(255, 'Q'), "long name");
  EXPECT_EQ(accept_value(std::string(255, 'Q') + "XYZ", 9).field, "long name");
  platform::set_env(std::string(255, 'Q'), "");
}

// Stands in for the running program and reports Z as its fill character; true says that there is
// one.
bool program_filled_with_z(CurrentProgramView* view) {
  view->working_storage_fill = 'Z';
  return true;
}

// A name buffer of 255 fill characters is the program's unset item.
TEST_F(EnvironmentView, NameOfFillCharactersIsNoName) {
  platform::set_env(std::string(255, 'Z'), "zzz");
  // With no provider set, 255 times Z is a name like any other and its variable is found.
  EXPECT_EQ(accept_value(std::string(255, 'Z'), 3).exception, 0);
  set_current_program_provider(program_filled_with_z);
  EXPECT_EQ(accept_value(std::string(255, 'Z'), 3).exception, 128);
  EXPECT_EQ(accept_value(std::string(254, 'Z'), 3).exception, 128);  // padded: no such variable
  // The provider is process-wide and the fixture does not reset it.
  set_current_program_provider(nullptr);
  platform::set_env(std::string(255, 'Z'), "");
}

}  // namespace
