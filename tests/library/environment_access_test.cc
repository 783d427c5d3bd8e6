// Reading and setting variables through the program-facing entries.
#include <gtest/gtest.h>

#include <string>

#include "library/environment_access.h"

namespace {

// Sets one variable, reads it back into a longer and a shorter field, removes it with an empty
// value, and tries a setting without a name.
TEST(EnvironmentAccess, ReadsSetsAndRemoves) {
  std::string set = "QX_ENV_ACCESS_TEST=some value   ";
  ASSERT_EQ(qX_SET_ENV(set.data(), static_cast<uint32_t>(set.size())), 0);
  char field[16];
  EXPECT_EQ(qX_GET_ENV("qx_env_access_test ", field, sizeof field), 0) << "looked up in upper case";
  // The 10 characters are padded to 16 with blanks, so the value's own trailing blanks cannot be
  // told apart.
  EXPECT_EQ(std::string(field, sizeof field), "some value      ");
  char short_field[4];
  EXPECT_EQ(qX_GET_ENV("QX_ENV_ACCESS_TEST", short_field, sizeof short_field), 0);
  EXPECT_EQ(std::string(short_field, 4), "some");
  std::string unset = "QX_ENV_ACCESS_TEST=";
  ASSERT_EQ(qX_SET_ENV(unset.data(), static_cast<uint32_t>(unset.size())), 0);
  EXPECT_EQ(qX_GET_ENV("QX_ENV_ACCESS_TEST", field, sizeof field), 1);
  // A failed lookup still blanks the field, so the earlier value does not linger.
  EXPECT_EQ(std::string(field, sizeof field), std::string(16, ' '));
  std::string no_name = "=x";
  EXPECT_EQ(qX_SET_ENV(no_name.data(), 2), 1);
}

}  // namespace
