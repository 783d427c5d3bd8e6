// Macro definitions and their constant lines: kinds, redefinition and
// undefinition, -D macros, the constant grammar and the layout of the 78
// and type-alias lines.
#include <gtest/gtest.h>

#include "tests/tools/cvthdr/pp_test_support.h"
#include "tools/cvthdr/pp_constants.h"
#include "tools/cvthdr/pp_macros.h"

namespace {

using cvttest::PreprocessorTest;
using namespace qx::cvthdr;
using Lines = std::vector<std::string>;

// Converts short headers inside the test process and compares the copy-file lines exactly, column
// for column. After the conversion, many tests also look into the macro table left in cx, where
// find_macro gives the stored kind, parameter count and body tokens. The converter state, its
// options and the console text in out belong to the fixture, so a second conversion in the same
// test would see the macros and names of the first. The table-driven test of constant lines
// therefore rebuilds the fixture for each of its cases, while the other tests convert once.
class Macros : public PreprocessorTest {
 protected:
  // A name that is not in the table gives 255, which is none of the kinds expected here, so the
  // comparison fails with a message and no null pointer is followed.
  uint8_t kind(const std::string& name) {
    const Macro* m = find_macro(cx, name);
    return m ? m->kind : 255;
  }
};

// Suffixed and oversized constants are computed in 64 bits, but plain ints stay at 32: 1i64 << 32
// gives 4294967296, while 1 << 31 wraps to -2147483648. The number is right-aligned in 11 places
// after "value "; the 13 digits of 1ULL << 40 and the 20 digits of BIG do not fit there and push
// the period to the right.
TEST_F(Macros, SixtyFourBitConstantsKeepTheirValues) {
  EXPECT_EQ(convert("#define U1 1ULL\n#define L1 1LL\n#define SH (1ULL << 40)\n"
                    "#define I64 (1i64 << 32)\n#define NEG (-1LL)\n#define MIX (0x100000000 + 1)\n"
                    "#define N32 (1 << 31)\n#define BIG 18446744073709551615\n",
                    "-h"),
            (Lines{"       78  U1                value           1.",
                   "       78  L1                value           1.",
                   "       78  SH                value 1099511627776.",
                   "       78  I64               value  4294967296.",
                   "       78  NEG               value          -1.",
                   "       78  MIX               value  4294967297.",
                   "       78  N32               value -2147483648.",
                   "       78  BIG               value 18446744073709551615."}));
}

// Bodies are evaluated with C rules and the target's sizes: -(5 << 2) / 3 is -20 / 3, cut toward
// zero to -6; ~0 ^ 5 is -1 ^ 5, also -6; two 4-byte longs and a 4-byte pointer make 12. A
// hexadecimal literal keeps its digits, padded to an even count, so 0X123UL becomes h"0123"; with
// -h it is written as a decimal number.
TEST_F(Macros, ConstantLinesOfNewMacros) {
  struct Case {
    const char* header;
    const char* options;
    // An empty list means that the header must give no line at all, not even a message.
    Lines lines;
  } cases[] = {
      {"#define A 10\n#define B (A*2+1)\n#define C (A&1)\n", "",
       {"       78  A                 value          10.",
        "       78  B                 value          21."}},
      {"#define H 0x1F\n", "", {"       78  H                 value h\"1f\"."}},
      {"#define H 0x1F\n", "-h", {"       78  H                 value          31."}},
      {"#define H 0X123UL\n", "", {"       78  H                 value h\"0123\"."}},
      {"#define F 1.5\n", "", {}},
      {"#define F 1.5\n#define G 2.5e3f\n", "-f",
       {"       78  F                 value 1.5.", "       78  G                 value 2.5e3."}},
      {"#define O 017\n#define D 4294967295\n#define Q 'a'\n", "",
       {"       78  O                 value          15.",
        "       78  D                 value  4294967295.",
        "       78  Q                 value          97."}},
      {"#define S \"abc\"\n#define W L\"wide\"\n", "",
       {"       78  S                 value \"abc\".", "       78  W                 value \"wide\"."}},
      // Adjacent literals join; an identifier that is no type name is a string.
      {"#define S \"ab\" \"cd\"\n#define I other_name\n", "",
       {"       78  S                 value \"abcd\".",
        "       78  I                 value \"other_name\"."}},
      // Evaluated expressions keep their sign; a chain of names is followed.
      {"#define N -1\n#define M (-(5 << 2) / 3)\n#define X N\n#define Y ~0 ^ 5\n", "",
       {"       78  N                 value          -1.",
        "       78  M                 value          -6.",
        "       78  X                 value          -1.",
        "       78  Y                 value          -6."}},
      {"#define Z (sizeof(long) * 2 + sizeof (char *))\n", "",
       {"       78  Z                 value          12."}},
      // No constant: comparisons, "&", "!", casts, other identifiers, floats,
      // unbalanced parentheses, function-like and empty macros.
      {"#define C1 (1 < 2)\n#define C2 !1\n#define C3 ((long)1)\n#define C4 (X + 1)\n"
       "#define C5 (1.5 * 2)\n#define C6 (1 + 2\n#define C7(x) x\n#define C8\n#define C9 1 2\n"
       "#define CA sizeof(struct s)\n#define CB int\n",
       "", {"       78  CB                value \"int\"."}},
      // Names: underscores become hyphens, case kept unless -c; a long name
      // moves the clause to column 47.
      {"#define my_value_ 1\n#define _hidden 2\n#define A_Rather_Long_Name 3\n", "",
       {"       78  my-value          value           1.",
        "       78  1-hidden          value           2.",
        "       78  A-Rather-Long-Name" + std::string(17, ' ') + "value           3."}},
      {"#define MixedCase 1\n", "-c", {"       78  mixedcase         value           1."}},
  };
  for (const Case& c : cases) {
    // The framework has already run SetUp once and will run TearDown after the body, so tearing
    // down first keeps the calls paired.
    TearDown();  // a fresh run for each case: options scanned once stay set
    SetUp();
    EXPECT_EQ(convert(c.header, c.options), c.lines) << c.header << " " << c.options;
  }
}

// A literal that does not fit behind "value" moves to the next line. It starts under the clause if
// there is room: the 41 characters of S40 run from column 30 to 70. Seventy characters do not fit
// there, so S70 starts in column 8 and is cut to 62; with its quotes it ends in column 71 and the
// period stands in column 72.
TEST_F(Macros, StringsAreCutAndMovedToTheNextLine) {
  std::string seventy(70, 's');
  std::string forty(39, 'f');  // 41 with its quotes
  std::string twenty(20, 't');
  Lines lines = convert("#define S70 \"" + seventy + "\"\n#define S40 \"" + forty +
                        "\"\n#define A_Rather_Long_Name \"" + twenty + "\"\n");
  EXPECT_EQ(lines, (Lines{
                       "       78  S70               value",
                       "       \"" + std::string(62, 's') + "\".",
                       "       78  S40               value",
                       "                             \"" + forty + "\".",
                       "       78  A-Rather-Long-Name" + std::string(17, ' ') + "value",
                       "                                              \"" + twenty + "\".",
                   }));
}

// A quotation mark inside a string is doubled; control characters, which a
// quoted literal cannot hold, make a hexadecimal literal of the bytes.
TEST_F(Macros, QuotesAndControlCharactersInStrings) {
  std::string long_text;
  // Each "\\t" is two characters in the header but one byte in the value, so the string has 70
  // bytes from 105 source characters.
  for (int i = 0; i < 70; ++i) long_text += i % 2 ? "\\t" : "a";
  Lines lines = convert("#define Q \"say \\\"hi\\\"\"\n#define NL \"x\\ny\"\n"
                        "#define W L\"p\\tq\"\n#define LONG_TABS \"" + long_text + "\"\n");
  std::string hex;
  // The expected digits are built a little too long and cut below to 116, which is 58 whole bytes
  // of the 70; an odd count would split a byte.
  for (int i = 0; i < 62; ++i) hex += i % 2 ? "09" : "61";
  EXPECT_EQ(lines, (Lines{
                       "       78  Q                 value \"say \"\"hi\"\"\".",
                       "       78  NL                value x\"780a79\".",
                       "       78  W                 value x\"700971\".",
                       "       78  LONG-TABS         value",
                       "       x\"" + hex.substr(0, 116) + "\".",
                   }));
}

// The space after the name decides between a body and a parameter list: "K11b (1)" and "NOTF (a)
// x" are expressions of kind 11, while "K12b()" is function-like even without parameters.
TEST_F(Macros, KindsOfBodies) {
  convert(
      "#define K7 \"s\"\n#define K8 'c'\n#define K9 12\n#define K10 name\n#define K11 a + b\n"
      "#define K12(a, b) a b\n#define K13\n#define K11b (1)\n#define K12b() x\n#define NOTF (a) x\n");
  struct Case {
    const char* name;
    int kind;
  } cases[] = {{"K7", 7},   {"K8", 8},    {"K9", 9},     {"K10", 10},   {"K11", 11},
               {"K12", 12}, {"K13", 13},  {"K11b", 11},  {"K12b", 12},  {"NOTF", 11}};
  for (const Case& c : cases) EXPECT_EQ(kind(c.name), c.kind) << c.name;
  EXPECT_EQ(macro_count(cx), 10u);
  // Parameters become class-8 tokens holding their position.
  const Macro* m = find_macro(cx, "K12");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->parameter_count, 2);
  // The space between the two parameters is a token of its own, so the second parameter is found
  // at index 2.
  ASSERT_EQ(m->body.size(), 3u);
  EXPECT_EQ(m->body[0].token_class, kTokenParameter);
  // The position is held as one raw byte. For the first parameter that is a zero byte, so the
  // string needs an explicit length; "\0" as a literal would compare as empty.
  EXPECT_EQ(m->body[0].text, std::string(1, '\0'));
  EXPECT_EQ(m->body[2].text, std::string(1, '\1'));
}

// The two long names of F differ only in their 33rd character, so the one in the body still
// matches the parameter.
TEST_F(Macros, ParametersAreComparedOnThirtyTwoCharactersAndTheLimitIsKept) {
  std::string p32(32, 'p');
  // One parameter more than are kept: q0 ... qN, the body "qN qN-1".
  std::string params;
  // The loop includes its upper bound, which makes kMacroParameters + 1 names, numbered from 0.
  for (int i = 0; i <= kMacroParameters; ++i) params += (i ? ",q" : "q") + std::to_string(i);
  convert("#define F(" + p32 + "x, b) " + p32 + "y b\n#define G(" + params + ") q" +
          std::to_string(kMacroParameters) + " q" + std::to_string(kMacroParameters - 1) +
          "\n#define H(a, a) a\n");
  const Macro* f = find_macro(cx, "F");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->body[0].token_class, kTokenParameter);
  const Macro* g = find_macro(cx, "G");
  ASSERT_NE(g, nullptr);
  // The surplus parameter is dropped without making the definition fail: the count stops at the
  // limit and the name stays an ordinary identifier in the body.
  EXPECT_EQ(g->parameter_count, kMacroParameters);
  EXPECT_EQ(g->body[0].token_class, kTokenIdentifier);  // the one past the limit
  EXPECT_EQ(g->body[2].text, std::string(1, static_cast<char>(kMacroParameters - 1)));
  EXPECT_EQ(find_macro(cx, "H")->body[0].text, std::string(1, '\1'));  // the last match wins
}

// A body that is too long is cut and marked by its kind instead of being refused, so the macro can
// still be found.
TEST_F(Macros, ABodyOverTheLimitIsKindFourteen) {
  // Tokens "xx" and spaces: 4 + 3 bytes each, some pairs past the limit.
  std::string body;
  // The division rounds down, so the eight extra pairs make sure that the text passes the limit
  // whatever its remainder by 7.
  for (int i = 0; i < kMacroBodyLength / 7 + 8; ++i) body += "xx ";
  convert("#define LONG " + body + "\n#define NEXT 1\n");
  const Macro* m = find_macro(cx, "LONG");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->kind, kMacroTooLong);
  EXPECT_LE(body_bytes(m->body), kMacroBodyLength);
  EXPECT_GT(body_bytes(m->body) + 7, kMacroBodyLength);  // filled to within one pair
  EXPECT_EQ(kind("NEXT"), kMacroNumber);  // the rest of the long line was skipped
}

// Six definitions give one message. F(y) y counts as the same as F(x) x because both bodies hold
// parameter position 0, not the parameter's name.
TEST_F(Macros, RedefinitionKeepsTheFirstDefinition) {
  EXPECT_EQ(convert("#define A 1\n#define A 1\n#define A\n#define A 2\n#define F(x) x\n#define F(y) y\n"),
            (Lines{"       78  A                 value           1.", "",
                   "Macro A redefined differently; first definition kept"}));
  EXPECT_EQ(find_macro(cx, "A")->body[0].text, "1");
  EXPECT_EQ(macro_count(cx), 2u);
}

// The message is only a warning: the text after the name is still taken as the body, and the
// constant follows the message in the copy file.
TEST_F(Macros, ANameWithoutParenthesisOrSpaceGivesMessageSeventy) {
  EXPECT_EQ(convert("#define Q\"x\"\n"),
            (Lines{"", "Macro name Q not followed by \"(\" or a space",
                   "       78  Q                 value \"x\"."}));
}

// The header has no line end after the name, so the definition must be completed by the end of the
// input.
TEST_F(Macros, ANameAtTheEndOfTheInputIsAnEmptyMacro) {
  EXPECT_EQ(convert("#define LAST"), Lines{});
  EXPECT_EQ(kind("LAST"), kMacroEmpty);
  EXPECT_EQ(out, "");
}

// #undef removes the macro but not the data name it gave. The later A finds that name taken and
// becomes 1A; undefining an unknown name is silent.
TEST_F(Macros, UndefineRemovesTheMacro) {
  EXPECT_EQ(convert("#define A 1\n#undef A\n#ifdef A\n#define B 1\n#endif\n#define A 2\n#undef NONE\n"),
            (Lines{"       78  A                 value           1.",
                   "       78  1A                value           2."}));
  EXPECT_EQ(macro_count(cx), 1u);
}

// FLAG has no value: it counts as defined for #ifdef but as false in #if, so F is made and NO is
// not.
TEST_F(Macros, CommandLineMacrosAreVisibleButGiveNoConstant) {
  EXPECT_EQ(convert("#if DV == 5\n#define OK 1\n#endif\n#ifdef FLAG\n#define F 2\n#endif\n"
                    "#if FLAG\n#define NO 3\n#endif\n#define DV 6\n",
                    "-DDV=5 -DFLAG -DS=\"t\" -DI=name -DC='c' -DH=0X1F"),
            (Lines{"       78  OK                value           1.",
                   "       78  F                 value           2.", "",
                   "Macro DV redefined differently; first definition kept"}));
  EXPECT_EQ(kind("DV"), kMacroNumber);
  EXPECT_EQ(kind("FLAG"), kMacroCommandLineEmpty);
  EXPECT_EQ(kind("S"), kMacroString);
  EXPECT_EQ(kind("I"), kMacroIdentifier);
  EXPECT_EQ(kind("C"), kMacroCharacter);
  EXPECT_EQ(find_macro(cx, "H")->body[0].text, "0x1f");
  EXPECT_EQ(find_macro(cx, "DV")->body[0].text, "5");  // the #define was a redefinition
  EXPECT_EQ(out, "Macro DV redefined differently; first definition kept\n");
  // A second -D of a name is refused (the driver reports it).
  EXPECT_TRUE(define_command_line_macro(cx, "DV", "7"));
}

// The copy file must stay empty, so the constant is moved and not written twice.
TEST_F(Macros, WithSTheConstantsGoToTheConstantsFile) {
  EXPECT_EQ(convert("#define A 1\n", "-S"), Lines{});
  EXPECT_EQ(cvttest::file_lines(dir.file("in.78")),
            Lines{"       78  A                 value           1."});
}

// The comment is rebuilt from tokens: runs of spaces shrink to one, but the space inside the
// string is kept. F gives no constant and is copied all the same.
TEST_F(Macros, WithCTheDefinitionIsCopiedAsAComment) {
  EXPECT_EQ(convert("#define  F(a,b)  a  +  b\n#define S \"x y\"\n", "-C"),
            (Lines{"* #define F(a,b) a + b", "* #define S \"x y\"",
                   "       78  S                 value \"x y\"."}));
}

}  // namespace
