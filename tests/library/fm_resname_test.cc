// CBL_RESNAME: single names and indexed pairs.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "library/os_error_map.h"
#include "library/resname.h"
#include "runtime/tunables.h"

namespace {

using qx::lib::status9;

// What one call gave back. The data name stays empty unless the status is 0, and the index name is
// also empty for a single name, so failed cases compare against empty strings.
struct Result {
  int32_t status;
  uint8_t device;
  std::string data;
  std::string index;
};

// The text of a returned field up to its space.
std::string field_text(const char* field) {
  // Needs a space somewhere in the field, since strchr would otherwise run on; resname() plants
  // one in the last byte of each buffer.
  return std::string(field, std::strchr(field, ' ') - field);
}

// Makes one call with prefilled output fields and gathers what came back. The name gets a trailing
// space because the routine reads it as a space-ended field.
Result resname(uint8_t flags, uint8_t mode, const std::string& name) {
  char data[300], index[300];
  std::memset(data, '#', sizeof data);
  std::memset(index, '#', sizeof index);
  data[299] = index[299] = ' ';
  // Values the routine would not leave by chance: 0xEE shows a device byte that was not set, and
  // the two 7s make the clearing of the work field visible.
  uint8_t device = 0xEE, work[2] = {7, 7};
  std::string field = name + " ";
  Result r;
  r.status = CBL_RESNAME(&flags, &mode, &device, field.c_str(), data, index, work);
  r.device = device;
  if (r.status == 0) {
    r.data = field_text(data);
    // The top bit is masked off, so a value in the low seven bits is what asks for a data and
    // index pair. In the cases below 1 leaves the data name as it is and 2 adds .dat when it has
    // no extension.
    if (flags & 0x7F) {
      r.index = field_text(index);
      EXPECT_EQ(work[0] | work[1], 0) << "the work field is cleared";
    }
  }
  return r;
}

// One call and its expected outcome. The device is compared even when the call fails, and is 10 in
// those rows; data and index are compared only for status 0.
struct ResnameCase {
  const char* what;
  uint8_t flags;
  uint8_t mode;
  std::string name;
  int32_t status;
  uint8_t device;
  std::string data;
  std::string index;
};

class Resname : public ::testing::TestWithParam<ResnameCase> {};

TEST_P(Resname, GivesTheNamesAndDevice) {
  const ResnameCase& c = GetParam();
  Result r = resname(c.flags, c.mode, c.name);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.device, c.device);
  if (c.status == 0) {
    EXPECT_EQ(r.data, c.data);
    EXPECT_EQ(r.index, c.index);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Resname,
    ::testing::Values(
        ResnameCase{"pair with .dat", 2, 0, "ORDERS", 0, 10, "ORDERS.dat", "ORDERS.idx"},
        ResnameCase{"pair keeps an extension", 2, 0, "ORDERS.X", 0, 10, "ORDERS.X", "ORDERS.idx"},
        ResnameCase{"pair without .dat", 1, 0, "ORDERS", 0, 10, "ORDERS", "ORDERS.idx"},
        ResnameCase{"pair in a directory", 2, 2, "dir.d\\ORDERS", 0, 10, "dir.d\\ORDERS.dat",
                    "dir.d\\ORDERS.idx"},
        ResnameCase{"pair with a long base name", 2, 0, "CUSTOMERS2024", 0, 10,
                    "CUSTOMERS2024.dat", "CUSTOMERS2024.idx"},
        ResnameCase{"pair of a device", 2, 0, "NUL", status9(4), 10, "", ""},
        ResnameCase{"single name", 0, 0, "ORDERS.DAT", 0, 10, "ORDERS.DAT", ""},
        ResnameCase{"leading hyphen dropped", 0, 1, "-ORDERS", 0, 10, "ORDERS", ""},
        ResnameCase{"character device", 0, 0, "NUL", 0, 1, "NUL", ""},
        ResnameCase{"standard input for input", 0, 0, ":CI:", 0, 2, ":CI:", ""},
        ResnameCase{"standard input for output", 0, 1, ":CI:", status9(182), 10, "", ""},
        ResnameCase{"standard output for output", 0, 1, ":CO:", 0, 3, ":CO:", ""},
        ResnameCase{"standard output for input", 0, 0, ":CO:", status9(182), 10, "", ""},
        ResnameCase{"standard error for output", 0, 1, ":CE:", 0, 4, ":CE:", ""},
        ResnameCase{"standard error for I-O", 0, 2, ":CE:", status9(182), 10, "", ""},
        ResnameCase{"unset variable", 0, 0, "$QXRES_NOT_SET", status9(13), 10, "", ""}),
    [](const ::testing::TestParamInfo<ResnameCase>& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so every other
      // character becomes an underscore: "pair with .dat" turns into "pair_with__dat". The
      // descriptions must stay distinct after this change, or the suite has duplicate test names.
      std::string n;
      for (char ch : std::string(info.param.what))
        n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST(ResnameLongNames, TheComponentRuleFollowsLongFilenames) {
  const std::string long_component = "ABCDEFGHIJKLMN";  // 14 characters
  ASSERT_EQ(qx::rt::assign_tunable("long_filenames=FALSE"), 0);
  // The same overlong component gives 9/188 as a single name, but 9/075 when it is the directory
  // of a pair.
  EXPECT_EQ(resname(0, 0, long_component).status, status9(188));
  EXPECT_EQ(resname(2, 0, long_component + "\\ORDERS").status, status9(75));
  // The limit counts the dot as well: 8 + 1 + 3 = 12 characters.
  EXPECT_EQ(resname(0, 0, "ABCDEFGH.IJK").status, 0) << "12 characters fit";
  // The tunable keeps its value after the test, so the TRUE half comes last and leaves long names
  // allowed for the tests that follow.
  ASSERT_EQ(qx::rt::assign_tunable("long_filenames=TRUE"), 0);
  EXPECT_EQ(resname(0, 0, long_component).status, 0);
  Result pair = resname(2, 0, long_component + "\\ORDERS");
  EXPECT_EQ(pair.status, 0);
  EXPECT_EQ(pair.data, long_component + "\\ORDERS.dat");
  EXPECT_EQ(pair.index, long_component + "\\ORDERS.idx");
}

}  // namespace
