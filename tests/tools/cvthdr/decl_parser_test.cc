// The declaration parser: basic codes from the type keywords, declarators
// in C order, and the messages of declarations it does not convert.
#include <gtest/gtest.h>

#include "tests/tools/cvthdr/copy_file_run.h"
#include "tools/cvthdr/decl_collector.h"
#include "tools/cvthdr/decl_model.h"
#include "tools/cvthdr/state.h"

namespace {

using cvttest::at_columns;
using cvttest::CopyFileTest;
using namespace qx::cvthdr;

// Each test passes C declarations to convert() and checks the copy-file lines it returns, the
// typedef entries and collector state left in cx, or both. Typedefs serve as probes: a declarator
// gets a name, and typedef_type reads back what the parser stored under it. Other tests fix the
// text and place of messages, and what the listing, comment, trace and expansion options given to
// scan() change. Names pile up in cx during a test, so a table of conflicting headers rebuilds the
// fixture between rows.
class Parser : public CopyFileTest {
 protected:
  // A missing name fails the test but still yields a reference, to a static default descriptor, so
  // the caller's remaining checks run and report their row.
  const TypeDesc& typedef_type(const std::string& name) {
    static const TypeDesc none;
    const TypedefEntry* found = cx.decl.typedefs.find(name);
    EXPECT_NE(found, nullptr) << name;
    return found ? found->type : none;
  }
};

// C lets type keywords come in any order, so "short int" and "int signed short" must give the same
// code. An invalid combination still enters the typedef table, with kClassInvalid and size 0; only
// its output line is missing. The last five of the 25 rows are invalid, hence 20 lines at the end,
// a number that a new valid row raises.
TEST_F(Parser, BasicCodesFromTheTypeKeywords) {
  struct Case {
    const char* keywords;
    uint8_t cls, basic, size;
  } cases[] = {
      {"char", kClassBasic, kBasicChar, 1},
      {"signed char", kClassBasic, kBasicSignedChar, 1},
      {"char unsigned", kClassBasic, kBasicUnsignedChar, 1},
      {"short int", kClassBasic, kBasicShort, 2},
      {"int signed short", kClassBasic, kBasicShort, 2},
      {"unsigned short", kClassBasic, kBasicUnsignedShort, 2},
      {"signed", kClassBasic, kBasicInt, 4},
      {"const volatile int", kClassBasic, kBasicInt, 4},
      {"unsigned", kClassBasic, kBasicUnsignedInt, 4},
      {"long int", kClassBasic, kBasicLong, 4},
      // 64-bit integers are eight bytes.
      {"long long", kClassBasic, kBasicLongLong, 8},
      {"signed long long int", kClassBasic, kBasicLongLong, 8},
      {"unsigned long long", kClassBasic, kBasicUnsignedLongLong, 8},
      {"__int64", kClassBasic, kBasicLongLong, 8},
      {"unsigned __int64", kClassBasic, kBasicUnsignedLongLong, 8},
      {"long unsigned int", kClassBasic, kBasicUnsignedLong, 4},
      {"float", kClassFloating, kBasicFloat, 4},
      {"double", kClassFloating, kBasicDouble, 8},
      {"long double", kClassFloating, kBasicLongDouble, 8},
      {"void", kClassBasic, kBasicVoid, 0},
      {"long float", kClassInvalid, kBasicNone, 0},
      {"short char", kClassInvalid, kBasicNone, 0},
      {"void int", kClassInvalid, kBasicNone, 0},
      {"signed unsigned", kClassInvalid, kBasicNone, 0},
      {"char int", kClassInvalid, kBasicNone, 0},
  };
  std::string header;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    header += "typedef " + std::string(cases[i].keywords) + " T" + std::to_string(i) + ";\n";
  std::vector<std::string> lines = convert(header);
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const TypeDesc& t = typedef_type("T" + std::to_string(i));
    EXPECT_EQ(t.cls, cases[i].cls) << cases[i].keywords;
    EXPECT_EQ(t.basic, cases[i].basic) << cases[i].keywords;
    EXPECT_EQ(t.size, cases[i].size) << cases[i].keywords;
  }
  // Invalid combinations are not written.
  EXPECT_EQ(lines.size(), 20u);
}

// An array has no class of its own: cls describes the element, and dimensions says how many bounds
// are kept. The size covers the whole object, so C is 4 * 4 = 16 and D is 2 * 3 * 4 * 4 = 96. PF
// has a pointer's four bytes although the structure behind it is undefined, while FW, which names
// that structure itself, has size 0.
TEST_F(Parser, DeclaratorsInCOrder) {
  convert("typedef int A, *B, C[4];\n"
          "typedef int D[2][3][4];\n"
          "typedef int FN(int);\n"
          "typedef FN *PFN;\n"
          "typedef char *PS[3];\n"
          "typedef char (*PA)[3];\n"
          "typedef int (*FPA[2])(void);\n"
          "typedef char * __near NP;\n"
          "typedef struct Fwd *PF;\n"
          "typedef struct Fwd FW;\n");
  struct Case {
    const char* name;
    uint8_t cls, dimensions;
    // Unused bounds are expected to be 0, so one left over from an earlier typedef would show, for
    // instance in FN, declared right after D.
    uint16_t bound0, bound1, size;
  } cases[] = {
      {"A", kClassBasic, 0, 0, 0, 4},
      {"B", kClassDataPointer, 0, 0, 0, 4},
      {"C", kClassBasic, 1, 4, 0, 16},
      {"D", kClassBasic, 2, 2, 3, 96},  // the third bound is dropped
      {"FN", kClassFunction, 0, 0, 0, 4},  // the size of its result
      {"PFN", kClassProcPointer, 0, 0, 0, 4},
      {"PS", kClassDataPointer, 1, 3, 0, 12},  // an array of pointers
      {"PA", kClassDataPointer, 0, 0, 0, 4},   // a pointer to an array
      {"FPA", kClassProcPointer, 1, 2, 0, 8},
      {"NP", kClassNearPointer, 0, 0, 0, 4},
      {"PF", kClassDataPointer, 0, 0, 0, 4},
      {"FW", kClassNone, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const TypeDesc& t = typedef_type(c.name);
    EXPECT_EQ(t.cls, c.cls) << c.name;
    EXPECT_EQ(t.dimensions, c.dimensions) << c.name;
    EXPECT_EQ(t.bound[0], c.bound0) << c.name;
    EXPECT_EQ(t.bound[1], c.bound1) << c.name;
    EXPECT_EQ(t.size, c.size) << c.name;
  }
}

// Each row holds the complete output, with an empty line ahead of each message. A group is written
// once its declaration is complete, so an error inside the braces comes first: in the row of M the
// message precedes the 01 line, and k still follows. The plain variables of the last row give
// neither item nor message, but the structure defined along with v is written.
TEST_F(Parser, MessagesOfDeclarationsNotConverted) {
  struct Case {
    const char* header;
    std::vector<std::string> lines;
  } cases[] = {
      {"foo bar;\n", {"", "Unknown type name foo; declaration not converted"}},
      {"123;\n", {"", "Declaration not converted"}},
      {"typedef unknown_t;\n",
       {"", "Unknown name unknown_t", at_columns("8:01|12:unknown-t|30:is typedef|47:usage int.")}},
      {"typedef int;\n", {"", "Typedef without a name"}},
      {"typedef int T; typedef long T;\n",
       {at_columns("8:01|12:T|30:is typedef|47:usage int."), "", "Name T is already declared"}},
      {"struct A { int a; }; struct A { int b; };\n",
       {at_columns("8:01|12:A|30:is typedef."), at_columns("9:02|12:1a|30:usage int."), "", "",
        "Tag already defined; new definition ignored"}},
      {"enum Nope e;\n", {"", "Enumeration tag Nope is not defined"}},
      {"struct M { int; char k; };\n",
       {"", "Member without a name", at_columns("8:01|12:M|30:is typedef."),
        at_columns("9:02|12:k|30:usage char."), ""}},  // "int;" takes no room
      {"struct X; union X { int a; };\n",
       {"", "Name X is already used for another kind of tag or function"}},
      {"struct Q { char q; }; int Q(void);\n",
       {at_columns("8:01|12:Q|30:is typedef."), at_columns("9:02|12:1q|30:usage char."), "", "",
        "Name Q is already used for another kind of tag or function"}},
      {"int fn(void); struct fn { int a; };\n",
       {at_columns("8:end program|20:\"c_typedefs\"."),
        at_columns("8:program-id.|20:\"c_typedefs\"|33:is external."),
        at_columns("8:special-names."),
        at_columns("12:call-convention default-convention-val is default-conv."),
        at_columns("7:$set constant fn \"fn\""), at_columns("8:entry fn default-conv"),
        at_columns("12:returning|30:int"), at_columns("12:."), "", "",
        "Tag already defined; new definition ignored"}},
      {"struct O { typedef int X; };\n",
       {"", "Typedef inside a structure, union or parameter list",
        at_columns("8:01|12:X|30:is typedef|47:usage int."), "", "Declaration not converted"}},
      {"int x # y;\n", {"", "Directive or \"#\" inside a declaration: #"}},
      {"int a; static int b; struct S2 { int m; } v;\n",
       {at_columns("8:01|12:S2|30:is typedef."), at_columns("9:02|12:m|30:usage int."), ""}},
  };
  for (const Case& c : cases) {
    // Rows reuse names such as X, which would collide in one converter. The framework has already
    // called SetUp, hence TearDown first; its own final TearDown matches the last SetUp here.
    TearDown();
    SetUp();
    EXPECT_EQ(convert(c.header), c.lines) << c.header;
    // After an error the collector must be back between declarations with nothing open, or the
    // next declaration would be read as part of the bad one.
    EXPECT_EQ(collector_state(cx), kStateOther) << c.header;
    EXPECT_EQ(collector_depth(cx), 0) << c.header;
  }
}

// Each call costs one message, whether the keyword that ends it stands on the next line (typedef)
// or on the same one (struct).
TEST_F(Parser, ACallWithoutItsSemicolonLosesOnlyItself) {
  // A declaration keyword after the call's ")" starts a declaration of its own.
  EXPECT_EQ(convert("UNKNOWN(x)\ntypedef int A;\nHIDDEN(y) struct S { int m; };\n"),
            (std::vector<std::string>{"", "Declaration not converted",
                                      at_columns("8:01|12:A|30:is typedef|47:usage int."), "",
                                      "Declaration not converted",
                                      at_columns("8:01|12:S|30:is typedef."),
                                      at_columns("9:02|12:m|30:usage int."), ""}));
}

// Source lines come back as comments without their indentation, and the message follows the last
// line of its declaration, so the structure's three lines stay together.
TEST_F(Parser, ListingModeEchoesAndConvertsNothing) {
  scan("-P");
  EXPECT_EQ(convert("typedef int L;\nstruct S {\n  int a;\n};\n"),
            (std::vector<std::string>{"* typedef int L;", "", "Declaration not converted",
                                      "* struct S {", "* int a;", "* };", "",
                                      "Declaration not converted"}));
}

// The declaration is 115 characters long, so it cannot fit one line of 80 and must break between
// tokens. Two echo lines hold it, which puts the first converted item at index 2.
TEST_F(Parser, CommentEchoKeepsLinesTo80Columns) {
  scan("-C");
  std::string many = "typedef int";
  for (int i = 0; i < 12; ++i) many += " name_" + std::to_string(i) + ",";
  many += " last;\n";
  std::vector<std::string> lines = convert(many);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 14), "* typedef int ");
  EXPECT_LE(lines[0].size(), 80u);
  EXPECT_EQ(lines[1].substr(0, 3), "* n");  // the token that would pass column 80
  EXPECT_EQ(lines[2], at_columns("8:01|12:name-0|30:is typedef|47:usage int."));
}

}  // namespace

namespace {

class ParserModes : public cvttest::CopyFileTest {};

// Seven declarations, one of each kind, face seven labels. Only presence is checked, not order,
// and the line end in each label keeps a longer label from matching by its beginning.
TEST_F(ParserModes, TraceModeShowsEachDeclarationsKind) {
  scan("-ddd");
  convert("int f(int);\ntypedef int T;\nunion U { int a; };\nstruct S { int b; };\n"
          "enum E { X };\nint v;\nint g(void) { return 0; }\n");
  for (const char* label : {"____Function declaration\n", "____Type definition\n", "____Union\n",
                            "____Structure\n", "____Enumeration\n",
                            "____Other declaration - Ignored\n", "____Function definition\n"})
    EXPECT_NE(out.find(label), std::string::npos) << label;
}

// Named types are written out instead of being referred to by a usage clause: TI repeats the
// member s, and i becomes a group with s one level down. s ends at byte 2 and c needs a multiple
// of 4, hence the filler of two.
TEST_F(ParserModes, ExpansionWritesNamedTypesAsGroups) {
  scan("-E");
  EXPECT_EQ(convert("struct Inner { short s; };\n"
                    "enum Hue { RED };\n"
                    "typedef struct Inner TI;\n"
                    "struct Out { struct Inner i; enum Hue c; };\n"),
            at_columns({"8:01|12:Inner|30:is typedef.",
                        "9:02|12:s|30:usage short.",
                        "",
                        "8:01|12:Hue|30:is typedef usage uns-int.",
                        "8:78|12:red|47:value|53:          0.",
                        "",
                        "8:01|12:TI|30:is typedef.",
                        "9:02|12:s|30:usage short.",
                        "8:01|12:Out|30:is typedef.",
                        "9:02|12:i.",
                        "10:03|14:s|30:usage short.",
                        "9:02|12:filler|30:pic x(2).",
                        "9:02|12:c usage uns-int.",
                        ""}));
}

}  // namespace
