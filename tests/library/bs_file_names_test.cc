// The name checks and name expansion of the byte-stream open.
#include <gtest/gtest.h>

#include <string>

#include "library/file_name_check.h"
#include "library/name_resolution.h"
#include "runtime/environment.h"

namespace {

using qx::lib::expand_name;
using qx::lib::is_device_name;
using qx::lib::is_legal_file_name;

// Holds literal names against the two name predicates and against variable expansion. The
// predicates are plain table checks: a legal name need not be a device, and LPT4 is legal yet no
// device. Expansion reads QXEXP_V from the environment, so the variable is set before each call
// and emptied at the end, where other tests would otherwise see it.
TEST(FileNameCheck, LegalAndIllegalNames) {
  const struct {
    const char* name;
    bool legal;
  } cases[] = {
      {"file.dat", true},
      {"dir\\sub/file", true},
      {"C:\\dir\\file", true},
      {"\\\\server\\share\\f", true},
      {"//server/share", true},
      {"C:file", true},
      {"CON", true},
      {"con", true},
      {"LPT1:", true},
      {"C:nul", true},
      {":CI", true},
      {"lst:", true},
      {"", false},
      {"C:", false},
      {"dir\\", false},
      {"dir/", false},
      {"a\\\\b", false},
      {"a//b", false},
      {"a b", false},
      {"a+b", false},
      {"a,b", false},
      {"a;b", false},
      {"ab:c", false},
      {"x[1]", false},
      {"a|b", false},
      {"a<b", false},
      {"a\"b", false},
      {"C:\\\\x", true},
      {"LPT4", true},
      {"CONSOLE", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_legal_file_name(c.name), c.legal) << c.name;
}

TEST(FileNameCheck, DeviceTable) {
  // Case does not matter and one trailing colon is accepted, as in lpt3:, but CON:: with two is
  // refused.
  for (const char* d : {":BB", ":ci", ":CO", "rdr", ":LP", "CON", "LPT", "ERR", "PRN", "LST", "NUL",
                        "PUN", "LPT1", "LPT2", "lpt3:", ":CE"})
    EXPECT_TRUE(is_device_name(d)) << d;
  for (const char* d : {"LPT4", "COM1", "CON::", "AUX", "", ":", "CONX"})
    EXPECT_FALSE(is_device_name(d)) << d;
}

struct ExpandCase {
  const char* value;  // of QXEXP_V, null for unset
  const char* name;
  // Counts from 1: in "/a;/b  ;c\" element 2 is /b without its trailing blanks, and element 3
  // joins \f without doubling the backslash. An element past the last counts as empty, which
  // leaves \f.
  size_t element;
  bool expanded;
  std::string out;
};

TEST(NameExpansion, ElementsReplaceTheVariable) {
  const ExpandCase cases[] = {
      {"/a;/b  ;c\\", "$QXEXP_V\\f", 1, true, "/a\\f"},
      {"/a;/b  ;c\\", "$QXEXP_V\\f", 2, true, "/b\\f"},
      {"/a;/b  ;c\\", "$QXEXP_V\\f", 3, true, "c\\f"},
      {"/a;/b  ;c\\", "$QXEXP_V/f", 3, true, "c\\f"},
      {"/a;;/c", "$QXEXP_V\\f", 2, true, "\\f"},
      {"/a", "$QXEXP_V\\f", 2, true, "\\f"},
      {"/a", "$QXEXP_V", 1, false, "$QXEXP_V"},
      {nullptr, "$QXEXP_V\\f", 1, false, "$QXEXP_V\\f"},
      {"", "$QXEXP_V\\f", 1, false, "$QXEXP_V\\f"},
      {"/a", "plain\\f", 1, false, "plain\\f"},
  };
  for (const ExpandCase& c : cases) {
    qx::rt::set_variable("QXEXP_V", c.value ? c.value : "");
    std::string out;
    size_t elements = 99;
    EXPECT_EQ(expand_name(c.name, c.element, &out, &elements), c.expanded) << c.name;
    EXPECT_EQ(out, c.out) << c.name << " element " << c.element;
  }
  qx::rt::set_variable("QXEXP_V", std::string(250, 'd'));
  std::string out;
  size_t elements;
  // The result would take 250 + 1 + 20 = 271 characters. The call still returns true, so a caller
  // learns of the overflow only from the empty text.
  EXPECT_TRUE(expand_name("$QXEXP_V\\" + std::string(20, 'f'), 1, &out, &elements));
  EXPECT_EQ(out, "") << "a result that does not fit becomes empty";
  qx::rt::set_variable("QXEXP_V", "");
}

}  // namespace
