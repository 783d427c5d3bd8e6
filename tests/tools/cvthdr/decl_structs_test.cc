// Structures, unions and enumerations: their copy-file form (members,
// fillers, tables, redefinitions, enumerator constants) and their layout,
// which must equal the C compiler's for the same header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "platform/spawn.h"
#include "tests/tools/cvthdr/copy_file_run.h"
#include "tools/cvthdr/decl_model.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/pp_directives.h"

namespace {

using cvttest::at_columns;
using cvttest::CopyFileTest;
using namespace qx::cvthdr;

// The first tests compare the converted text of small structures, unions and enumerations with
// exact copy-file lines. The layout tests go further: expect_compiler_layout converts a header,
// has a cross compiler work out the same sizes and offsets, and compares these with both the type
// model in cx and the copy file. For the latter, copy_file_items reads the output back into a tree
// of items whose sizes are added up as COBOL would. One header is written by hand, the other
// generated from a fixed seed. The fixture's members are made public because the comparison is a
// free function.
class Structs : public CopyFileTest {
 public:
  // For the layout comparison below.
  using CopyFileTest::convert;
  using CopyFileTest::cx;
  using CopyFileTest::dir;
};

// Alignment is spelled out as filler items. In A the int needs a multiple of 4, so three bytes
// follow c; in B the five bytes used are rounded up to 8, so that the elements of an array of B
// stay aligned.
TEST_F(Structs, PaddingBeforeAMemberAndAtTheEnd) {
  EXPECT_EQ(convert("struct A { char c; int i; };\n"
                    "struct B { int i; char c; };\n"),
            at_columns({"8:01|12:A|30:is typedef.",
                        "9:02|12:c|30:usage char.",
                        "9:02|12:filler|30:pic x(3).",
                        "9:02|12:i|30:usage int.",
                        "",
                        "8:01|12:B|30:is typedef.",
                        "9:02|12:i|30:usage int.",
                        "9:02|12:c|30:usage char.",
                        "9:02|12:filler|30:pic x(3).",
                        ""}));
}

// Each member gets a group padded to the union's full four bytes: 1 + 3 for c, 2 + 2 for s, 4 for
// l. The first group carries a name because the later ones have to redefine it.
TEST_F(Structs, UnionMembersRedefineTheFirst) {
  EXPECT_EQ(convert("union U { char c; short s; long l; };\n"),
            at_columns({"8:01|12:U|30:is typedef.",
                        "9:02|12:1U.",
                        "10:03|14:c|30:usage char.",
                        "10:03|14:filler|30:pic x(3).",
                        "9:02|12:filler redefines 1U.",
                        "10:03|14:s|30:usage short.",
                        "10:03|14:filler|30:pic x(2).",
                        "9:02|12:filler redefines 1U.",
                        "10:03|14:l|30:usage long.",
                        ""}));
}

// A second dimension needs a level of its own, so t becomes a group that occurs 2 around a filler
// that occurs 3. A plain char array turns into one picture, an unsigned char array into a table.
// The group "in" ends at byte 14, and two filler bytes bring t to 16.
TEST_F(Structs, TablesNestedGroupsAndNamedTypes) {
  EXPECT_EQ(convert("struct A { char c; int i; };\n"
                    "struct C { unsigned char b[4]; struct A a; struct { short x; } in;\n"
                    "  long t[2][3]; char name[8]; void *p[2]; long n[2]; };\n"
                    "typedef struct A AT;\n"
                    "typedef struct { int k; } K;\n"),
            at_columns({"8:01|12:A|30:is typedef.",
                        "9:02|12:c|30:usage char.",
                        "9:02|12:filler|30:pic x(3).",
                        "9:02|12:i|30:usage int.",
                        "",
                        "8:01|12:1C|30:is typedef.",  // after the member c of A
                        "9:02|12:b occurs 4|30:usage uns-char.",
                        "9:02|12:1a|30:usage a.",  // "a" meets the tag A
                        "9:02|12:1in.",            // IN is reserved
                        "10:03|14:x|30:usage short.",
                        "9:02|12:filler|30:pic x(2).",
                        "9:02|12:t occurs 2.",
                        "10:03|14:filler occurs 3|30:usage long.",
                        "9:02|12:1name|30:pic x(8).",
                        "9:02|12:p occurs 2|30:usage data-pointer.",
                        "9:02|12:n occurs 2|30:usage long.",
                        "",
                        "8:01|12:1AT|30:is typedef|47:usage a.",  // AT is reserved
                        // The typedef name comes after its member k.
                        "8:01|12:1K|30:is typedef.",
                        "9:02|12:k|30:usage int."}));
}

// Enumerators may use earlier ones: R is 1 << 2 = 4, G follows with 5 and AGAIN is 5 + 1 = 6.
// Values are written unsigned, so -1 appears as 4294967295. An enumeration without a tag has its
// constants written ahead of the typedef's 01 line.
TEST_F(Structs, Enumerations) {
  EXPECT_EQ(convert("enum E { R = 1 << 2, G, NEG = -1, CH = 'A', AGAIN = G + 1 };\n"
                    "typedef enum { X1, X2 } EN;\n"
                    "typedef enum E ET;\n"
                    "struct S { enum E e; };\n"),
            at_columns({"8:01|12:E|30:is typedef usage uns-int.",
                        "8:78|12:r|47:value|53:          4.",
                        "8:78|12:g|47:value|53:          5.",
                        "8:78|12:neg|47:value|53: 4294967295.",
                        "8:78|12:1ch|47:value|53:         65.",  // CH is reserved
                        "8:78|12:again|47:value|53:          6.",
                        "",
                        "8:78|12:x1|47:value|53:          0.",
                        "8:78|12:x2|47:value|53:          1.",
                        "",
                        "8:01|12:EN|30:is typedef usage uns-int.",
                        "8:01|12:ET|30:is typedef|47:usage e.",
                        "8:01|12:S|30:is typedef.",
                        "9:02|12:1e|30:usage e.",  // the member meets the tag E
                        ""}));
}

// Kept in 16 bits, 65536 would become 0 and 70000 would become 4464. As 70000 is a multiple of 4,
// b follows a without filler and the total is 70004.
TEST_F(Structs, SizesAndBoundsPast16Bits) {
  EXPECT_EQ(convert("typedef char Z[65536];\nstruct B { char a[70000]; int b; };\n"),
            at_columns({"8:01|12:Z|30:is typedef|47:pic x(65536).", "8:01|12:B|30:is typedef.",
                        "9:02|12:a|30:pic x(70000).", "9:02|12:1b|30:usage int.", ""}));
  EXPECT_EQ(cx.decl.aggregates.back().size, 70000u + 4u);
  EXPECT_EQ(cx.decl.aggregates.back().members[1].offset, 70000u);
}

// a and b together need 33 bits, so b starts a new unit of 32. c then fits exactly, 30 + 2, and is
// written as a redefinition of b's group, since both occupy the same four bytes.
TEST_F(Structs, BitFieldsShareAUnitOfInt) {
  EXPECT_EQ(convert("struct F { int a : 3; unsigned b : 30; int c : 2; };\n"),
            at_columns({"8:01|12:F|30:is typedef.",
                        "9:02|12:a.",
                        "10:03|14:a|30:usage uns-int.|61:*> 3 bits",
                        "9:02|12:b.",
                        "10:03|14:b|30:usage uns-int.|61:*> 30 bits",
                        "9:02|12:filler redefines b.",
                        "10:03|14:c|30:usage uns-int.|61:*> 2 bits",
                        ""}));
}

// Rows lie just past the limit (9 bits for a char, 17 for a short) as well as far outside it, and
// include a negative width and a named field of width zero. The bad field alone is dropped: b is
// still written, after the message.
TEST_F(Structs, BitFieldWidthsOutsideTheirTypeAreReportedAndDropped) {
  struct Case {
    const char* member;
    const char* width;
  } cases[] = {{"int a : 2147483646;", "2147483646"}, {"int a : 300;", "300"},
               {"char a : 9;", "9"},                {"int a : -5;", "-5"},
               {"short a : 17;", "17"},             {"int a : 0;", "0"}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    EXPECT_EQ(convert(std::string("struct F { ") + c.member + " int b : 2; };\n"),
              at_columns({"", std::string("1:Bit-field width ") + c.width +
                                  " does not fit its type; member dropped",
                          "8:01|12:F|30:is typedef.", "9:02|12:b.",
                          "10:03|14:b|30:usage uns-int.|61:*> 2 bits", ""}))
        << c.member;
  }
  // The widths that fit are kept: a whole int, and an unnamed zero width.
  TearDown();
  SetUp();
  // 32 is the largest width an int takes, and a zero width is allowed here because the field has
  // no name.
  std::vector<std::string> kept = convert("struct G { int a : 32; int : 0; char c : 8; };\n");
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept[0], at_columns("8:01|12:G|30:is typedef."));
  for (const std::string& line : kept) EXPECT_EQ(line.find("Bit-field"), std::string::npos) << line;
}

// A unit has the size of the fields' declared type, and the fields are
// written with it; a clause that reaches column 61 pushes the comment on.
TEST_F(Structs, BitFieldsOfSmallerTypesHaveSmallerUnits) {
  // lo and hi fill one byte together, and a filler byte aligns the unit of s at 2. The change of
  // type then starts another unit at byte 4, and the last filler rounds the size up to 6. The long
  // name moves its usage clause to columns 47 to 61, so its comment starts at 63.
  EXPECT_EQ(convert("struct C { unsigned char lo : 4; unsigned char hi : 4; short s : 3;\n"
                    "  unsigned char a_rather_long_field_name : 1; };\n"),
            at_columns({"8:01|12:C|30:is typedef.",
                        "9:02|12:lo.",
                        "10:03|14:lo|30:usage uns-char.|61:*> 4 bits",
                        "9:02|12:filler redefines lo.",
                        "10:03|14:hi|30:usage uns-char.|61:*> 4 bits",
                        "9:02|12:filler|30:pic x(1).",
                        "9:02|12:s.",
                        "10:03|14:s|30:usage uns-short.|61:*> 3 bits",
                        "9:02|12:a-rather-long-field-name.",
                        "10:03|14:a-rather-long-field-name|47:usage uns-char.|63:*> 1 bit",
                        "9:02|12:filler|30:pic x(1).",
                        ""}));
}

// --- The layout against the C compiler of the 32-bit table's target.

const char kLayoutHeader[] =
    "struct L1 { char c; int i; };\n"
    "struct L2 { int i; char c; };\n"
    "struct L3 { char c; double d; };\n"
    "struct L4 { char c; struct L1 s; char e; };\n"
    "struct L5 { short h; char c[3]; long double x; };\n"
    "union L6 { char c; short s; long l; };\n"
    "struct L7 { char a; union L6 u; char b; struct { char x; short y; } in; };\n"
    "struct L8 { int a : 3; int b : 30; int c : 2; char d; int e : 4; };\n"
    "struct L9 { char a; void *p; char b[5]; int (*f)(int); float g; };\n"
    "typedef char TC;\n"
    "struct L10 { double d; TC t; };\n"
    "struct L11 { char c; long t[2][3]; unsigned short u; };\n"
    "enum L12e { A1, A2 };\n"
    "struct L12 { char c; enum L12e e; };\n"
    "struct L13 { char a; int : 5; char c; int : 0; short d; };\n"
    "typedef short A3[3];\n"
    "struct L14 { char a; A3 t[2]; A3 u; char b; };\n"
    // Bit-fields in units of their declared types.
    "struct L15 { char a : 3; char b : 4; };\n"
    "struct L16 { char a : 3; int b : 4; char c; };\n"
    "struct L17 { short a : 3; short b : 14; char c; };\n"
    "struct L18 { int a : 3; short b : 4; int c : 5; char d; };\n"
    "struct L19 { unsigned char a : 4; unsigned char b : 4; unsigned char c : 1; short s; };\n"
    "union L20 { char a : 3; short b : 9; };\n"
    "struct L21 { char x; short a : 3; char : 2; short b : 2; char y; };\n"
    "typedef unsigned short WORD;\n"
    "struct L22 { WORD a : 1; WORD b : 15; WORD c : 1; char z; long l : 3; };\n"
    "typedef struct LT LT;\n"
    "typedef union LU LUT;\n"
    "struct LT { int a; double d; };\n"
    "union LU { char c[5]; short s; };\n"
    "struct LH { LT t; char c; LUT u; };\n"
    "struct Q1 { char c; long long q; unsigned __int64 u; short s; };\n"
    "typedef unsigned long long QWORD;\n"
    "union Q2 { char c; QWORD q; };\n"
    "struct Q3 { int i; union Q2 u; long long a[2]; };\n"
    "typedef unsigned long DWORD;\n"
    "typedef double REAL;\n"
    "typedef struct L3 L3T;\n"
    "#pragma pack(1)\n"
    "struct T1 { char c; DWORD d; REAL r; L3T l; };\n"
    "struct P1 { char c; int i; short s; };\n"
    "#pragma pack(2)\n"
    "struct P2 { char c; int i; double d; };\n"
    "struct T2 { WORD type; DWORD size; WORD r1; WORD r2; DWORD bits; };\n"
    "struct Q4 { char c; QWORD q; long long l; };\n"
    "struct F1 { char c; short len; int data[]; };\n"
    "struct F2 { char c; REAL tail[]; };\n"
    "#pragma pack(push, 8)\n"
    "struct T8 { char c; REAL r; };\n"
    "#pragma pack(pop)\n"
    "#pragma pack(4)\n"
    "struct P4 { char c; short s; double d; };\n"
    "struct P4b { char c; struct L3 l; };\n"
    "#pragma pack()\n"
    "struct P0 { char c; struct P1 p; double d; };\n";

#ifndef _WIN32
struct Layout {
  std::map<std::string, unsigned> values;  // "S" size, "S.m" offset
};

// The compiler's sizes and offsets, read from its assembly output.
bool compiler_layout(const qxtest::TempDir& dir, const std::vector<std::string>& probes,
                     const std::set<std::string>& unions, Layout* out) {
  // l.c includes l.h by name, so the caller must have written that file into the same directory
  // first.
  std::string c = "#include <stddef.h>\n#include \"l.h\"\n";
  for (size_t i = 0; i < probes.size(); ++i) {
    const std::string& p = probes[i];
    size_t dot = p.find('.');
    std::string tag = p.substr(0, dot);
    std::string kw = unions.count(tag) ? "union " : "struct ";
    // "L1" turns into sizeof(struct L1) and "L1.i" into offsetof(struct L1, i). The keyword has to
    // match the tag's kind, or the compiler rejects the probe.
    std::string expr = dot == std::string::npos
                           ? "sizeof(" + kw + tag + ")"
                           : "offsetof(" + kw + tag + ", " + p.substr(dot + 1) + ")";
    // The probe's index is part of the constant's name, which leads from the assembly label back
    // to the probe. A file-scope const in C has external linkage, so the compiler must emit it
    // although nothing uses it.
    c += "const unsigned q" + std::to_string(i) + " = " + expr + ";\n";
  }
  qxtest::write_file(dir.file("l.c"), c);
  int code = -1;
  platform::SpawnOptions options;
  options.directory = dir.path();
  options.stderr_path = dir.file("l.err");
  // With -S the compiler stops at assembly text, so the numbers are read without linking or
  // running a Windows program. -mlong-double-64 makes long double eight bytes, the size the
  // converter gives it.
  std::vector<std::string> argv{"i686-w64-mingw32-gcc", "-mlong-double-64", "-S", "-o", "l.s",
                                "l.c"};
  if (platform::spawn_and_wait("i686-w64-mingw32-gcc", argv, true, &code, options) !=
          platform::kOk ||
      code != 0) {
    ADD_FAILURE() << qxtest::read_file(dir.file("l.err"));
    return false;
  }
  std::istringstream s(qxtest::read_file(dir.file("l.s")));
  std::string line, label;
  while (std::getline(s, line)) {
    // This target puts an underscore before C names, so q12 appears as "_q12:" and the substr
    // leaves "12". The label is kept until the directive with its value arrives and then cleared,
    // so later data cannot overwrite the result.
    if (line.size() > 3 && line[0] == '_' && line[1] == 'q' && line.back() == ':') {
      label = line.substr(2, line.size() - 3);
    } else if (!label.empty() && line.find(".long") != std::string::npos) {
      out->values[probes[std::stoul(label)]] =
          static_cast<unsigned>(std::stoul(line.substr(line.find(".long") + 5)));
      label.clear();
    } else if (!label.empty() && (line.find(".space") != std::string::npos ||
                                  line.find(".zero") != std::string::npos)) {
      out->values[probes[std::stoul(label)]] = 0;  // a zero constant
      label.clear();
    }
  }
  // A probe whose value was not found leaves the map short, so a partial result is not taken for a
  // complete one.
  return out->values.size() == probes.size();
}
#endif


#ifndef _WIN32
// Sizes and offsets as a COBOL compiler would lay out the copy file's
// items: the usage words of the prologue, pictures, tables, groups and
// redefinitions (which add nothing).
struct CopyItem {
  int level = 0;
  std::string name;
  bool redefines = false;
  unsigned occurs = 1;
  unsigned element = 0;  // an elementary item's size
  bool group = false;
  std::vector<CopyItem> children;
  // A group adds up its children, then multiplies by its own occurs: two rows of three longs give
  // 3 * 4 = 12, times 2 = 24. A union counts as its first group alone, which works because each
  // group is padded to the full size.
  unsigned size() const {
    unsigned one = element;
    if (group) {
      one = 0;
      for (const CopyItem& c : children)
        if (!c.redefines) one += c.size();
    }
    return one * occurs;
  }
};

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream s(line.substr(0, line.find("*>")));  // no comment
  std::vector<std::string> w;
  for (std::string x; s >> x;) w.push_back(x);
  return w;
}

// The level-01 items of `lines` by name.
std::map<std::string, CopyItem> copy_file_items(const std::vector<std::string>& lines) {
  // Byte sizes of the elementary usage names. A usage that is not listed here has to name a
  // level-01 item read earlier.
  static const std::map<std::string, unsigned> kUsage = {
      {"char", 1},  {"uns-char", 1}, {"short", 2},        {"uns-short", 2},
      {"int", 4},   {"uns-int", 4},  {"long", 4},         {"uns-long", 4},
      {"float", 4}, {"d-float", 8},  {"d-l-float", 8},    {"data-pointer", 4},
      {"proc-pointer", 4}, {"void", 1}};
  std::map<std::string, CopyItem> tops;
  // The enclosing groups, innermost last, as pointers into `tops` and into `children` vectors.
  // Adding a child may move its siblings, so groups of the same or a deeper level must be popped
  // before the new item is pushed; otherwise a pointer here would dangle.
  std::vector<CopyItem*> open;
  std::string pending_usage_for;  // "usage" ended the line: the next line names the type
  CopyItem* last = nullptr;
  for (const std::string& line : lines) {
    std::vector<std::string> w = words_of(line);
    if (w.empty()) continue;
    // Usage clauses give type names in lower case, so tag A is found from "usage a." by lowering
    // the item names before comparing.
    auto type_size = [&](std::string name) {
      if (!name.empty() && name.back() == '.') name.pop_back();
      auto u = kUsage.find(name);
      if (u != kUsage.end()) return u->second;
      for (auto& t : tops)
        if (qx::cvthdr::lower_name(t.first) == name) return t.second.size();
      ADD_FAILURE() << "unknown type " << name;
      return 0u;
    };
    if (!pending_usage_for.empty() && last) {
      last->element = type_size(w[0]);
      pending_usage_for.clear();
      continue;
    }
    // Only lines that start with a two-digit level describe storage. Messages and echoed text fall
    // out here, as do the 78 levels, which are enumerator constants.
    if (w[0].size() != 2 || !isdigit(static_cast<unsigned char>(w[0][0])) || w[0] == "78" ||
        w[0] == "77")
      continue;
    CopyItem item;
    item.level = std::stoi(w[0]);
    size_t i = 1;
    item.name = w[i++];
    if (item.name == "filler" && i < w.size() && w[i] == "redefines") {
      item.redefines = true;
      // Skips the word "redefines" and the name after it.
      i += 2;
    }
    if (!item.name.empty() && item.name.back() == '.') item.name.pop_back();
    bool has_clause = false;
    for (; i < w.size(); ++i) {
      if (w[i] == "occurs") {
        std::string n = w[++i];
        if (n.back() == '.') n.pop_back();
        item.occurs = static_cast<unsigned>(std::stoul(n));
      } else if (w[i] == "usage") {
        has_clause = true;
        if (i + 1 < w.size()) item.element = type_size(w[++i]);
        else pending_usage_for = item.name;
      } else if (w[i] == "pic") {
        has_clause = true;
        std::string p = w[++i];  // x(n), or s9(18) and 9(18) of comp-5: eight bytes
        // stoul stops at the closing parenthesis, so "x(70000)." gives 70000.
        item.element = p.rfind("x(", 0) == 0 ? static_cast<unsigned>(std::stoul(p.substr(2)))
                       : p == "s9(18)" || p == "9(18)" ? 8u
                                                      : 0u;
        EXPECT_NE(item.element, 0u) << line;
      }
    }
    // An item with neither usage nor picture is a group. occurs alone does not count as a clause,
    // so "t occurs 2." still collects the items below it.
    item.group = !has_clause;
    while (!open.empty() && open.back()->level >= item.level) open.pop_back();
    if (item.level == 1) {
      tops[item.name] = item;
      last = &tops[item.name];
    } else if (!open.empty()) {
      open.back()->children.push_back(item);
      last = &open.back()->children.back();
    } else {
      continue;
    }
    if (item.group) open.push_back(last);
  }
  return tops;
}
#endif

#ifndef _WIN32
// Converts `header` and compares every tagged structure's and union's
// size and every named member's offset with the compiler's, in the type
// model and in the copy file (each item's offset from the sizes of the
// items before it).
void expect_compiler_layout(Structs& t, const std::string& header, const std::string& last_tag) {
  // The compiler and the converter must read the same text, or the comparison would mean nothing.
  qxtest::write_file(t.dir.file("l.h"), header);
  std::vector<std::string> lines = t.convert(header);
  std::vector<std::string> probes;
  std::set<std::string> unions;
  Layout mine;
  for (const Aggregate& a : t.cx.decl.aggregates) {
    // A probe needs a tag to name its type in C, so untagged aggregates are checked only through
    // the structures that contain them.
    if (a.tag.empty() || a.cls == kClassEnum) continue;
    if (a.cls == kClassUnion) unions.insert(a.tag);
    probes.push_back(a.tag);
    mine.values[a.tag] = a.size;
    for (const Member& m : a.members) {
      if (m.type.cls == kClassBitField) continue;  // offsetof does not take them
      probes.push_back(a.tag + "." + m.c_name);
      mine.values[a.tag + "." + m.c_name] = m.offset;
    }
  }
  ASSERT_EQ(mine.values.count(last_tag), 1u);  // the whole header was read
  Layout theirs;
  if (!compiler_layout(t.dir, probes, unions, &theirs)) GTEST_SKIP() << "i686-w64-mingw32-gcc not usable";
  for (const std::string& p : probes) EXPECT_EQ(mine.values[p], theirs.values[p]) << p;
  std::map<std::string, CopyItem> items = copy_file_items(lines);
  for (const Aggregate& a : t.cx.decl.aggregates) {
    if (a.tag.empty() || a.cls == kClassEnum) continue;
    // Items are looked up by the COBOL name, which can differ from the C tag, as 1C does for C.
    auto found = items.find(a.cobol_tag);
    ASSERT_NE(found, items.end()) << a.tag;
    EXPECT_EQ(found->second.size(), theirs.values[a.tag]) << a.tag;
    // A union's members all start at 0, so only its size is worth comparing.
    if (a.cls != kClassStruct) continue;
    // The running sum of the items so far is the next item's offset. In L1, c is checked at 0,
    // then c and its filler add 1 + 3, and i is checked at 4. Fillers and bit-field units match no
    // member but still advance the sum; redefinitions do not.
    unsigned offset = 0;
    for (const CopyItem& c : found->second.children) {
      if (c.redefines) continue;
      for (const Member& m : a.members) {
        if (m.cobol_name == c.name && m.type.cls != kClassBitField) {
          EXPECT_EQ(offset, theirs.values[a.tag + "." + m.c_name]) << a.tag << "." << m.c_name;
        }
      }
      offset += c.size();
    }
  }
}

// Structures and unions made up from a fixed seed: basic members, arrays,
// pointers, earlier structures and unions, bit-fields of every integer
// type (named and not, zero widths among them) and pack values.
std::string generated_layout_header() {
  // The standard fixes the output of mt19937 for a given seed, and pick uses a plain remainder
  // instead of a library distribution, so the header is the same with each standard library. An
  // added or removed pick changes everything generated after it.
  std::mt19937 random(20261218);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  static const char* const kBasic[] = {"char", "unsigned char", "short", "unsigned short", "int",
                                       "unsigned", "long", "float", "double", "long double",
                                       "void *", "int (*)"};
  static const struct {
    const char* type;
    int bits;
  } kBitTypes[] = {{"char", 8}, {"unsigned char", 8}, {"short", 16}, {"unsigned short", 16},
                   {"int", 32}, {"unsigned", 32}, {"long", 32}};
  std::string h = "enum GE { GE0, GE1 };\n";
  // A tag is entered after its closing brace, so a member taken from here has a complete type.
  std::vector<std::string> done;  // "struct R3", "union U5"
  for (int n = 0; n < 60; ++n) {
    if (pick(6) == 0) {
      static const char* const kPacks[] = {"#pragma pack(1)", "#pragma pack(2)", "#pragma pack(4)",
                                           "#pragma pack()", "#pragma pack(push, 1)",
                                           "#pragma pack(pop)"};
      h += std::string(kPacks[pick(6)]) + "\n";
    }
    bool is_union = pick(4) == 0;
    std::string tag = (is_union ? "U" : "R") + std::to_string(n);
    h += std::string(is_union ? "union " : "struct ") + tag + " {";
    int members = 1 + pick(7);
    for (int m = 0; m < members; ++m) {
      std::string name = " m" + std::to_string(m);
      // 0 to 2 give a bit-field, 3 an earlier structure or union, 4 the enumeration, 5 an array
      // and 6 a two-dimensional one. The rest are plain members, and so is 3 while `done` is
      // empty.
      int kind = pick(10);
      if (kind <= 2) {
        const auto& b = kBitTypes[pick(7)];
        // One field in six gets width 0; the others range from 1 to the full width of the type. C
        // allows a zero width only without a name, so the name is cleared below.
        int width = pick(6) == 0 ? 0 : 1 + pick(b.bits);
        if (width == 0 || pick(5) == 0) name = "";  // unnamed
        h += std::string(" ") + b.type + name + " : " + std::to_string(width) + ";";
      } else if (kind == 3 && !done.empty()) {
        h += " " + done[static_cast<size_t>(pick(static_cast<int>(done.size())))] + name + ";";
      } else if (kind == 4) {
        h += " enum GE" + name + ";";
      } else {
        std::string type = kBasic[pick(12)];
        // A function pointer has its name inside the parentheses, so it is put together here,
        // without the name's leading space and without bounds.
        if (type == "int (*)") {
          h += " int (*" + name.substr(1) + ")(int);";
          continue;
        }
        std::string bounds = kind == 5 ? "[" + std::to_string(1 + pick(5)) + "]" : "";
        if (kind == 6) bounds += "[" + std::to_string(1 + pick(3)) + "][2]";
        if (bounds.size() > 6 && type == "char") type = "short";  // no two-dimensional char
        h += " " + type + name + bounds + ";";
      }
    }
    h += " };\n";
    done.push_back(std::string(is_union ? "union " : "struct ") + tag);
  }
  // The closing structure lets the caller see that the converter reached the end of the header.
  return h + "#pragma pack()\nstruct LAST { char c; };\n";
}
#endif

TEST_F(Structs, LayoutEqualsTheCompilers) {
#ifdef _WIN32
  GTEST_SKIP() << "the cross compiler is run from the Linux build";
#else
  // P0 is the last tag of the header and has to be replaced here when a structure is added after
  // it. It also shows packing carried inward: P1 was packed to 1 + 4 + 2 = 7 bytes and may start
  // at offset 1, so d lands on 8 without filler and the size is 16.
  expect_compiler_layout(*this, kLayoutHeader, "P0");
#endif
}

TEST_F(Structs, LayoutOfMadeUpStructuresEqualsTheCompilers) {
#ifdef _WIN32
  GTEST_SKIP() << "the cross compiler is run from the Linux build";
#else
  // Covers mixtures of packing, nesting and bit-fields that the header written by hand does not
  // spell out; LAST is the tag the generator adds at the end.
  expect_compiler_layout(*this, generated_layout_header(), "LAST");
#endif
}

}  // namespace
