// COBOL names from C names: the conversion steps, the clash rules of the
// name table and the reserved words; the column rules of data lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/cvthdr/converter_fixture.h"
#include "tools/cvthdr/emit_columns.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/state.h"

namespace {

using cvttest::ConverterTest;
using namespace qx::cvthdr;

class Names : public ConverterTest {
 protected:
  void SetUp() override {
    ConverterTest::SetUp();
    reset_name_table(cx);
  }
  void TearDown() override {
    reset_name_table(cx);
    ConverterTest::TearDown();
  }
};

TEST_F(Names, SpellingStepsOnAnEmptyTable) {
  struct Case {
    const char* c_name;
    const char* cobol;
  } cases[] = {
      {"plain", "plain"},
      {"a__b", "a--b"},
      {"trail__", "trail"},
      {"_x_", "1-x"},  // a leading hyphen always gets a prefix
      {"Mixed_Case", "Mixed-Case"},
      {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz012"},
      {"abcdefghijklmnopqrstuvwxyz012", "1abcdefghijklmnopqrstuvwxyz012"},  // same 29 characters
      {"abcdefghijklmnopqrstuvwxyz01", "abcdefghijklmnopqrstuvwxyz01"},     // 28: not cut
      {"zyxwvutsrqponmlkjihgfedcba01_xyz", "zyxwvutsrqponmlkjihgfedcba01"},  // no hyphen at the end
  };
  for (const Case& c : cases)
    EXPECT_EQ(convert_name(cx, c.c_name, NameRole::kTypeLevel), c.cobol) << c.c_name;
}

TEST_F(Names, RepeatedNamesCountIgnoringCase) {
  EXPECT_EQ(convert_name(cx, "Foo", NameRole::kTypeLevel), "Foo");
  EXPECT_EQ(convert_name(cx, "foo", NameRole::kTypeLevel), "1foo");
  EXPECT_EQ(convert_name(cx, "FOO", NameRole::kTypeLevel), "2FOO");
  EXPECT_EQ(name_use_count(cx, "foo"), 2);
  // A second leading-underscore name continues from the prefix already given.
  EXPECT_EQ(convert_name(cx, "_y", NameRole::kTypeLevel), "1-y");
  EXPECT_EQ(convert_name(cx, "_y", NameRole::kTypeLevel), "2-y");
  // Converting a converted name once more gives the next prefix (the inner
  // group of a union).
  EXPECT_EQ(convert_name(cx, "U", NameRole::kTypeLevel), "U");
  EXPECT_EQ(convert_name(cx, "U", NameRole::kTypeLevel), "1U");
}

TEST_F(Names, CaseByRoleAndOption) {
  EXPECT_EQ(convert_name(cx, "TypeName", NameRole::kTypeLevel), "TypeName");
  EXPECT_EQ(convert_name(cx, "Member", NameRole::kMember, 1), "member");
  EXPECT_EQ(convert_name(cx, "RED", NameRole::kEnumerator), "red");
  EXPECT_EQ(lower_name("2FOO"), "2foo");
  scan("-c");
  EXPECT_EQ(convert_name(cx, "Other_Type", NameRole::kTypeLevel), "other-type");
}

TEST_F(Names, MembersOfDifferentStructuresShareAName) {
  load_reserved_words(cx);
  EXPECT_EQ(convert_name(cx, "q", NameRole::kMember, 1), "q");
  EXPECT_EQ(convert_name(cx, "q", NameRole::kMember, 2), "q");  // another structure: unchanged
  EXPECT_EQ(name_use_count(cx, "q"), 0);
  EXPECT_EQ(convert_name(cx, "q", NameRole::kMember, 1), "1q");  // again in the first structure
  EXPECT_EQ(convert_name(cx, "q", NameRole::kTypeLevel), "2q");  // a type-level name after them
  EXPECT_EQ(convert_name(cx, "name", NameRole::kMember, 3), "1name");  // NAME is reserved
  convert_name(cx, "T", NameRole::kTypeLevel);
  EXPECT_EQ(convert_name(cx, "t", NameRole::kMember, 4), "1t");  // a member meeting a type name
}

TEST_F(Names, ReservedWords) {
  load_reserved_words(cx);
  // 612 entries, COL twice: 611 different words.
  EXPECT_EQ(name_table_size(cx), kReservedWordCount - 1);
  struct Case {
    const char* word;
    int count;
  } cases[] = {
      {"o-fill", 0},   {"COL", 1},      {"end-set", 1}, {"recover", 1},
      {"recovery", 1}, {"FH--FCD", 0},  {"into", 0},    {"not-a-word", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(name_use_count(cx, c.word), c.count) << c.word;
  // A C name meets a reserved word through the same conversion.
  EXPECT_EQ(convert_name(cx, "end_set", NameRole::kTypeLevel), "2end-set");
  EXPECT_EQ(convert_name(cx, "name", NameRole::kTypeLevel), "1name");
  EXPECT_EQ(convert_name(cx, "Value", NameRole::kTypeLevel), "1Value");
  reserve_name(cx, "my_word");  // -R
  EXPECT_EQ(convert_name(cx, "MY_WORD", NameRole::kTypeLevel), "1MY-WORD");
}

TEST(Columns, LevelsNamesAndClauses) {
  struct Case {
    int level, level_col, name_col;
  } cases[] = {{1, 8, 12}, {2, 9, 12}, {3, 10, 14}, {4, 11, 14}, {5, 12, 16},
               {6, 13, 16}, {7, 14, 17}, {39, 46, 49}, {40, 46, 49}};
  for (const Case& c : cases) {
    EXPECT_EQ(level_column(c.level), c.level_col) << c.level;
    EXPECT_EQ(name_column(c.level), c.name_col) << c.level;
  }
  EXPECT_EQ(first_clause_column(20), 30);
  EXPECT_EQ(first_clause_column(29), 30);
  EXPECT_EQ(first_clause_column(30), 47);  // a name ending in column 29 would touch column 30
  EXPECT_EQ(first_clause_column(46), 47);
  EXPECT_EQ(first_clause_column(47), 0);
}

}  // namespace
