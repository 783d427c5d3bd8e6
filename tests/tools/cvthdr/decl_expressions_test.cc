// Constant expressions inside declarations (array bounds, bit-field widths,
// enumerator values) and sizeof of the parser's own type names, in
// declarations and in macro constants; the messages of expressions that are
// too long, of unfinished declarations and of a tag defined twice over.
#include <gtest/gtest.h>

#include "tests/tools/cvthdr/copy_file_run.h"
#include "tools/cvthdr/decl_model.h"
#include "tools/cvthdr/pp_directives.h"
#include "tools/cvthdr/pp_expression.h"

namespace {

using cvttest::at_columns;
using cvttest::CopyFileTest;
using namespace qx::cvthdr;

class DeclExpressions : public CopyFileTest {
 protected:
  // A reported message (after its empty line), then `lines`; the copy file
  // ends with the empty line after an enumeration.
  static std::vector<std::string> with_message(const std::string& message,
                                               std::initializer_list<const char*> lines) {
    // Messages stand in the copy file itself, ahead of the converted lines, which is why they are
    // compared together with them.
    std::vector<std::string> v{"", message};
    for (const char* l : lines) v.push_back(at_columns(l));
    v.push_back("");
    return v;
  }
  // The size of typedef `name` after converting `header`.
  int typedef_size(const std::string& name) {
    const TypedefEntry* found = cx.decl.typedefs.find(name);
    // -1 is no valid size, so a typedef that was not recorded fails the comparison with its name
    // instead of crashing the test.
    return found ? found->type.size : -1;
  }
};

TEST_F(DeclExpressions, ArrayBoundsUseSizeofOfTheParsersTypes) {
  // The lines returned are not needed; the sizes are read from the typedef table that the
  // conversion leaves in cx.
  convert(
      "struct S { int a; char b; };\n"
      "typedef struct { double d; char c; } T;\n"
      "typedef T *PT;\n"
      "typedef char A[sizeof(int) * 2];\n"
      "typedef char B[sizeof(struct S)];\n"
      "typedef char C[sizeof(T) + sizeof (PT)];\n"
      "typedef char D[sizeof(T[3])];\n"
      "typedef char E[sizeof(const char *) << 1];\n"
      "typedef char F[(unsigned char)5 + (T *)0 - 0];\n"  // casts are skipped
      "typedef char G[sizeof(int (*)(void))];\n"
      "enum { E1 = 3, E2 = E1 * 2, E3 };\n"
      "typedef char H[E3];\n"
      "typedef char I[1 ? 2 : 3];\n");  // a conditional has its condition's value
  // Structures are padded to their alignment: S is 4 + 1, rounded to 8, and T is 8 + 1, rounded to
  // 16. Pointers take 4 bytes, so C is 16 + 4 = 20, E is 4 << 1 = 8 and G is 4. D is 3 * 16 = 48,
  // and H is E3 = 3 * 2 + 1 = 7.
  struct Case {
    const char* name;
    int size;
  } cases[] = {{"A", 8}, {"B", 8},  {"C", 20}, {"D", 48}, {"E", 8},
               {"F", 5}, {"G", 4},  {"H", 7},  {"I", 1}};
  for (const Case& c : cases) EXPECT_EQ(typedef_size(c.name), c.size) << c.name;
}

// Results are shown as unsigned 32-bit numbers, so -2147483648 / -1 comes out as 2147483648 and
// the remainder as 0. A zero divisor leaves the left operand, 7, in both cases. Shifting by 40
// gives 0, and -5 >> 1 gives -2 (4294967294), rounded towards zero. 1.5 counts as 0, so FLOAT is 0
// + 2.
TEST_F(DeclExpressions, EnumeratorValuesWrapAndNeverDivideByZero) {
  EXPECT_EQ(convert("enum V { MIN_OVER_MINUS_ONE = (-2147483647 - 1) / -1,\n"
                    "  REM = (-2147483647 - 1) % -1, BY_ZERO = 7 / 0, MOD_ZERO = 7 % 0,\n"
                    "  SHIFTED = 1 << 40, HALVED = -5 >> 1, FLOAT = 1.5 + 2 };\n"),
            with_message("Floating constant in a constant expression counts as 0",
                         {"8:01|12:V|30:is typedef usage uns-int.",
                        "8:78|12:min-over-minus-one|47:value  2147483648.",
                        "8:78|12:rem|47:value           0.",
                        "8:78|12:by-zero|47:value           7.",
                        "8:78|12:mod-zero|47:value           7.",
                        "8:78|12:shifted|47:value           0.",
                        "8:78|12:halved|47:value  4294967294.",
                        "8:78|12:float|47:value           2."}));
}

TEST_F(DeclExpressions, BitFieldWidthsAreConstantExpressions) {
  convert("struct F { unsigned a : sizeof(short) * 4; unsigned b : 32 - 8; unsigned c : 1; };\n");
  // The tag table maps a name to an index into aggregates, so the entry is looked up in two steps.
  const int* found = cx.decl.tags.find("F");
  ASSERT_NE(found, nullptr);
  const Aggregate& f = cx.decl.aggregates[*found];
  ASSERT_EQ(f.members.size(), 3u);
  // For a bit-field, dimensions holds the width: sizeof(short) * 4 = 8 here and 32 - 8 = 24 for
  // the next member.
  EXPECT_EQ(f.members[0].type.dimensions, 8);
  EXPECT_EQ(f.members[1].type.dimensions, 24);
  // 8 + 24 fill the first int exactly, so b still shares it with a. The single bit of c needs
  // another int, which makes the size 2 * 4 = 8.
  EXPECT_TRUE(f.members[1].shares_unit);
  EXPECT_FALSE(f.members[2].shares_unit);  // 8 + 24 + 1 opens a second int
  EXPECT_EQ(f.size, 8);
}

// sizeof in a macro uses the types converted before it. T is 8 + 1 + 7 bytes of filler = 16, S is
// 2 + 1 + 1 = 4 and gives 8 when doubled, and a pointer is 4. The macro on an unknown name
// produces no line and no message.
TEST_F(DeclExpressions, MacroConstantsTakeSizeofOfTypedefsAndTags) {
  EXPECT_EQ(convert("typedef struct { double d; char c; } T;\n"
                    "struct S { short a; char b; };\n"
                    "#define SIZE_T_REC sizeof(T)\n"
                    "#define SIZE_S (sizeof(struct S) * 2)\n"
                    "#define SIZE_PTR sizeof(T *)\n"
                    "#define NOT_A_TYPE sizeof(unknown_t)\n"),
            at_columns({"8:01|12:T|30:is typedef.", "9:02|12:d|30:usage d-float.",
                        "9:02|12:c|30:usage char.", "9:02|12:filler|30:pic x(7).",
                        "8:01|12:S|30:is typedef.", "9:02|12:a|30:usage short.",
                        "9:02|12:b|30:usage char.", "9:02|12:filler|30:pic x(1).", "",
                        "8:78|12:SIZE-T-REC|30:value          16.",
                        "8:78|12:SIZE-S|30:value           8.",
                        "8:78|12:SIZE-PTR|30:value           4."}));
}

TEST_F(DeclExpressions, MessagesOfLongExpressionsUnfinishedDeclarationsAndSecondDefinitions) {
  std::string long_bound = "typedef char L[1";
  // Dividing by 6 and adding one gives terms that together take more than kExpressionBytes,
  // whatever its value, so the test follows a change of the limit. The bound then counts as 0,
  // hence the x(0) expected below.
  for (int i = 0; i < kExpressionBytes / 6 + 1; ++i) long_bound += " + 1";  // 6 bytes a term
  long_bound += "];\n";
  // For U, cut off before its closing brace, the members read so far still get their padding: 4 +
  // 1 + 3 = 8 bytes. The two tag cases differ in what is compared: N's definitions have the same
  // size of member types but 1 against 2 members, while M's both have 2 members and differ in
  // size.
  struct Case {
    std::string header;
    std::vector<std::string> lines;
  } cases[] = {
      {long_bound,
       {"", "Constant expression too long", at_columns("8:01|12:L|30:is typedef|47:pic x(0).")}},
      // What was read of an unfinished declaration is still converted.
      {"struct U { int a;\n  char b;\n",
       {"", "Unexpected end of declaration", at_columns("8:01|12:U|30:is typedef."),
        at_columns("9:02|12:a|30:usage int."), at_columns("9:02|12:b|30:usage char."),
        at_columns("9:02|12:filler|30:pic x(3)."), ""}},
      {"typedef int (*P)(int a, char b\n",
       {"", "Unexpected end of declaration",
        at_columns("8:01|12:P|30:is typedef|47:usage proc-pointer.")}},
      // The inner definition of a tag that its own definition encloses
      // finishes first and stays; the outer one is the second definition.
      {"struct N { struct N { int x; } in; int y; };\n",
       {at_columns("8:01|12:N|30:is typedef."), at_columns("9:02|12:x|30:usage int."), "", "",
        "Tag N defined again with a different number of members"}},
      {"struct M { struct M { char x; char z; } in; double d; };\n",
       {at_columns("8:01|12:M|30:is typedef."), at_columns("9:02|12:x|30:usage char."),
        at_columns("9:02|12:z|30:usage char."), "", "", "Tag M defined again with a different size"}},
  };
  for (const Case& c : cases) {
    // Each header needs a converter without the tags and typedefs of the case before. SetUp also
    // sets g_reserved again, so convert() reloads the reserved words for the new state.
    TearDown();
    SetUp();
    EXPECT_EQ(convert(c.header), c.lines) << c.header;
  }
}

TEST_F(DeclExpressions, AConstantAfterAFunctionStartsANewBlock) {
  // The function's entry ends the first program block. A constant that comes later cannot be added
  // to it, so the end program and program-id lines appear a second time before LATER, with the
  // same name and call convention as the first block.
  EXPECT_EQ(convert("int f(int a);\n#define LATER 1\n"),
            at_columns({"8:end program|20:\"c_typedefs\".",
                        "8:program-id.|20:\"c_typedefs\"|33:is external.", "8:special-names.",
                        "12:call-convention default-convention-val is default-conv.",
                        "7:$set constant f \"f\"", "8:entry f default-conv using",
                        "16:by value|30:int", "12:returning|30:int", "12:.", "",
                        "8:end program|20:\"c_typedefs\".",
                        "8:program-id.|20:\"c_typedefs\"|33:is external.", "8:special-names.",
                        "12:call-convention default-convention-val is default-conv.",
                        "8:78|12:LATER|30:value           1."}));
}

}  // namespace
