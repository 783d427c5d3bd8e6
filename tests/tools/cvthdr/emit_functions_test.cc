// Function declarations: program blocks per calling convention, entries,
// parameter and returning lines, structures passed by value.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/cvthdr/copy_file_run.h"
#include "tools/cvthdr/state.h"

namespace {

using cvttest::at_columns;
using cvttest::CopyFileTest;

class Functions : public CopyFileTest {
 protected:
  // The lines from the "$set constant" line of `name` to its empty line.
  std::vector<std::string> entry_of(const std::vector<std::string>& lines,
                                    const std::string& name) {
    // The blank after the name keeps a search for "f" from matching "f1". If no line matches,
    // start is the end of the lines, the search for the empty line ends there too, and the result
    // is an empty vector.
    auto start = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind("      $set constant " + name + " ", 0) == 0;
    });
    auto end = std::find(start, lines.end(), "");
    return std::vector<std::string>(start, end);
  }
};

TEST_F(Functions, BlocksPerConventionAndBasicParameters) {
  // Each expected string is a list of column:text pieces divided by bars, so "8:entry f
  // default-conv" is that text after seven blanks, and "" is an empty line. The expected lines
  // hold no entry for h, whose parameter list is empty rather than void, and no second one for f,
  // although its parameter type differs. A change of calling convention, from g to w, closes the
  // program block and opens another. In g the pointer to plain char is passed as any, the one to
  // void by value, and the ellipsis becomes a last parameter of type any.
  EXPECT_EQ(convert("int f(void);\n"
                    "long g(int a, char *s, unsigned char *u, signed char *sc, void *v,\n"
                    "       double d, ...);\n"
                    "void h();\n"
                    "int f(long);\n"
                    "int __stdcall w(int);\n"
                    "typedef int I;\n"),
            at_columns({"8:end program|20:\"c_typedefs\".",
                        "8:program-id.|20:\"c_typedefs\"|33:is external.",
                        "8:special-names.",
                        "12:call-convention default-convention-val is default-conv.",
                        "7:$set constant f \"f\"",
                        "8:entry f default-conv",
                        "12:returning|30:int",
                        "12:.",
                        "",
                        "7:$set constant g \"g\"",
                        "8:entry g default-conv using",
                        "16:by value|30:int",
                        "16:by reference|30:any",
                        "16:by reference|30:uns-char",
                        "16:by reference|30:char",
                        "16:by value|30:data-pointer",
                        "16:by value|30:d-float",
                        "16:by value|30:any",
                        "12:returning|30:long",
                        "12:.",
                        "",
                        "8:end program|20:\"c_typedefs\".",
                        "8:program-id.|20:\"c_typedefs\"|33:is external.",
                        "8:special-names.",
                        "12:call-convention std-convention-val is std-conv.",
                        "7:$set constant w \"w\"",
                        "8:entry w std-conv using",
                        "16:by value|30:int",
                        "12:returning|30:int",
                        "12:.",
                        "",
                        // A type after a function entry starts a new block.
                        "8:end program|20:\"c_typedefs\".",
                        "8:program-id.|20:\"c_typedefs\"|33:is external.",
                        "8:special-names.",
                        "12:call-convention std-convention-val is std-conv.",
                        "8:01|12:I|30:is typedef|47:usage int."}));
}

TEST_F(Functions, StructuresAndPointers) {
  // The sizes are chosen around the 4-byte limit for one value: 12, 8 and 5 bytes need further
  // pieces, 4 bytes need none, and Nodef has no definition to take a size from.
  std::vector<std::string> lines =
      convert("struct S12 { int a, b, c; };\n"
              "struct S8 { int a, b; };\n"
              "struct S5 { char a[5]; };\n"
              "struct S4 { int a; };\n"
              "typedef struct S8 T8;\n"
              "enum E { E0 };\n"
              "void bv(struct S12 a, struct S8 b, struct S5 c, struct S4 d, struct Nodef n);\n"
              "T8 *rp(T8 *p, struct S8 *q, int **pp, int (*fp)(int), enum E e, long a[4]);\n"
              "struct S8 rs(void);\n"
              "struct Nodef rn(enum E *e);\n"
              "int (*rf(int))(int);\n");
  // The messages come after an empty line, and entry_of stops at that line, so this sees the entry
  // up to its first parameter. The rest is picked up from the message text below.
  EXPECT_EQ(entry_of(lines, "bv"),
            at_columns({"7:$set constant bv \"bv\"",
                        "8:entry bv default-conv using",
                        "16:by value|30:s12"}));  // then messages 44 and 45
  // Starts at the last message line, which is then removed, leaving the parameter lines that
  // follow it.
  std::vector<std::string> after_messages(
      std::find(lines.begin(), lines.end(),
                "the bytes after the first 4 are passed as 4-byte pieces"),
      lines.end());
  // Erasing the first element of an empty vector is undefined, so a missing message has to end the
  // test at this point.
  ASSERT_FALSE(after_messages.empty());
  after_messages.erase(after_messages.begin());
  // Cuts the lines at the next empty one. Without one, find gives the end and the size stays as it
  // is.
  after_messages.resize(std::find(after_messages.begin(), after_messages.end(), "") -
                        after_messages.begin());
  // The first piece of a structure carries its type name and the rest follow as any. S12 leaves 12
  // - 4 = 8 bytes, two pieces of 4; S8 leaves one of 4; S5 leaves one of 1; S4 leaves nothing. The
  // undefined Nodef is passed as any. The messages are not repeated for S8 and S5, and a void
  // result has no returning line.
  EXPECT_EQ(after_messages, at_columns({"16:by value any *> Length must be 4 bytes",
                                        "16:by value any *> Length must be 4 bytes",
                                        "16:by value|30:s8",
                                        "16:by value any *> Length must be 4 bytes",
                                        "16:by value|30:s5",
                                        "16:by value any *> Length must be 1 bytes",
                                        "16:by value|30:s4",
                                        "16:by value|30:any",
                                        "12:."}));
  // A pointer to a typedef name (T8 *) goes by reference with that type, while a pointer to a
  // structure tag (struct S8 *) goes by value as a plain data-pointer. The result is a
  // data-pointer although T8 is a known type.
  EXPECT_EQ(entry_of(lines, "rp"),
            at_columns({"7:$set constant rp \"rp\"",
                        "8:entry rp default-conv using",
                        "16:by reference|30:t8",
                        "16:by value|30:data-pointer",
                        "16:by reference|30:data-pointer",
                        "16:by value|30:proc-pointer",
                        "16:by value|30:e",
                        "16:by reference|30:long",  // an array parameter is a pointer
                        "12:returning|30:data-pointer",
                        "12:."}));
  // A returned structure keeps its type name and is not split into pieces, though S8 is longer
  // than 4 bytes.
  EXPECT_EQ(entry_of(lines, "rs"), at_columns({"7:$set constant rs \"rs\"",
                                               "8:entry rs default-conv",
                                               "12:returning|30:s8", "12:."}));
  // An undefined structure as the result becomes any, as it does for a parameter. A pointer to an
  // enum tag is passed like one to a structure tag.
  EXPECT_EQ(entry_of(lines, "rn"),
            at_columns({"7:$set constant rn \"rn\"", "8:entry rn default-conv using",
                        "16:by value|30:data-pointer", "12:returning|30:any", "12:."}));
  EXPECT_TRUE(entry_of(lines, "rf").empty());  // the name and list inside parentheses
}

TEST_F(Functions, DefinitionsAndOldStyleDefinitionsConvertNothing) {
  // The first body has nested braces, and the second function declares its parameters between the
  // list and the body. The typedef after them shows that both were skipped to their real end, and
  // the missing program block lines show that neither counted as an entry.
  EXPECT_EQ(convert("int body(int a) { int x; if (a) { return 1; } return 0; }\n"
                    "int old(a, b) int a; char *b; { return a; }\n"
                    "typedef int Stays;\n"),
            at_columns({"8:01|12:Stays|30:is typedef|47:usage int."}));
}

}  // namespace

namespace {

class FunctionForms : public cvttest::CopyFileTest {};

TEST_F(FunctionForms, FirstDeclaratorOnlyAndStaticFunctions) {
  std::vector<std::string> lines = convert("int f1(int), f2(long);\nstatic char s1(void);\n");
  // Keeps just the line that opens each entry, so the test does not depend on the block and
  // parameter lines. f2 must be missing, while static makes no difference to s1.
  std::vector<std::string> sets;
  for (const std::string& l : lines)
    if (l.rfind("      $set constant ", 0) == 0) sets.push_back(l);
  EXPECT_EQ(sets, (std::vector<std::string>{"      $set constant f1 \"f1\"",
                                            "      $set constant s1 \"s1\""}));
}

TEST_F(FunctionForms, ANameInParenthesesIsAFunction) {
  // As headers write their entries so that no macro of that name applies.
  std::vector<std::string> lines =
      convert("int (gettop)(void *L);\nint (*pointer)(int);\nvoid (settop) (void *L, int i);\n");
  std::vector<std::string> entries;
  // Entry and by-value lines are enough to show which declarations became functions. In (*pointer)
  // the star makes the name a variable, so it must add neither kind of line.
  for (const std::string& l : lines)
    if (l.find("entry ") != std::string::npos || l.find("by value") != std::string::npos)
      entries.push_back(l);
  EXPECT_EQ(entries, at_columns({"8:entry gettop default-conv using", "16:by value|30:data-pointer",
                                 "8:entry settop default-conv using", "16:by value|30:data-pointer",
                                 "16:by value|30:int"}));
}

}  // namespace

namespace {

class LongNames : public cvttest::CopyFileTest {};

TEST_F(LongNames, CutNamesAndLinesThatMoveOn) {
  std::vector<std::string> lines =
      convert("struct a_rather_long_tag_name { int m; };\n"
              "struct Holder { struct a_rather_long_tag_name member; };\n"
              "typedef struct a_rather_long_tag_name a_typedef_name_of_22ch;\n"
              "int a_function_name_of_more_than_thirty_characters(int);\n");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 7),
            at_columns({"8:01|12:Holder|30:is typedef.", "9:02|12:member|30:usage",
                        "12:a-rather-long-tag-name.", ""}));
  // The name has 22 characters and fills columns 12 to 33. That is past column 30, where the first
  // clause normally starts, so "is typedef" moves to column 47.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.begin() + 10),
            at_columns({"8:01|12:a-typedef-name-of-22ch|47:is typedef", "30:usage",
                        "12:a-rather-long-tag-name."}));
  // Counted from the end, the entry has seven lines; the last four are the parameter, the
  // returning line, the period and the empty line. The name is cut to 29 characters,
  // "a_function_name_of_more_than_", and loses its last one, which leaves 28. The quoted C name
  // stays whole, since it is the one the linker knows.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 7, lines.end() - 4),
            // The cut name loses the underscore it would end in.
            at_columns({"7:$set constant a-function-name-of-more-than "
                        "\"a_function_name_of_more_than_thirty_characters\"",
                        "8:entry a-function-name-of-more-than",
                        "30:default-conv using"}));
}

}  // namespace

namespace {

class FunctionOptions : public cvttest::CopyFileTest {};

TEST_F(FunctionOptions, VarargsNoteAndUnsignedPlainChar) {
  // Without options an ellipsis gives just "by value any", as in the entry of g above; with these
  // two it also gets the "repeated" line. Plain char becomes uns-char both as parameter and as
  // result, but char * is still passed as any.
  scan("-V -J");
  std::vector<std::string> lines = convert("char pr(char c, char *s, ...);\n");
  std::vector<std::string> entry(std::find(lines.begin(), lines.end(),
                                           "      $set constant pr \"pr\""),
                                 lines.end());
  EXPECT_EQ(entry, at_columns({"7:$set constant pr \"pr\"", "8:entry pr default-conv using",
                               "16:by value|30:uns-char", "16:by reference|30:any",
                               "16:by value|30:any", "30:repeated 0 to 50",
                               "12:returning|30:uns-char", "12:.", ""}));
}

}  // namespace

namespace {

class PointerTypedefs : public cvttest::CopyFileTest {};

TEST_F(PointerTypedefs, AParameterOfAPointerTypedefIsWrittenAsThePointer) {
  // What decides is the type the typedef points to. PPT is declared beside the structure and so
  // points to the tag _PT, which gives a data-pointer by value; PPT2 is made from the name PT and
  // gives pt by reference. One more star, as in PPT *pp, makes either a reference to a
  // data-pointer.
  std::vector<std::string> lines =
      convert("typedef char *LPSTR;\n"
              "typedef struct _PT { long x; } PT, *PPT;\n"
              "typedef PT *PPT2;\n"
              "LPSTR cp(LPSTR s, LPSTR *ps, PPT p, PPT *pp, PPT2 q, PT *r);\n");
  // This entry is the last output, so it runs to the end of the lines. If it were missing, the
  // vector would be empty and the comparison would fail.
  std::vector<std::string> entry(std::find(lines.begin(), lines.end(),
                                           "      $set constant cp \"cp\""),
                                 lines.end());
  EXPECT_EQ(entry, at_columns({"7:$set constant cp \"cp\"", "8:entry cp default-conv using",
                               "16:by reference|30:any",           // as char *
                               "16:by reference|30:data-pointer",  // as char **
                               "16:by value|30:data-pointer",      // as struct _PT *
                               "16:by reference|30:data-pointer",
                               "16:by reference|30:pt",            // as PT *
                               "16:by reference|30:pt",
                               "12:returning|30:data-pointer", "12:.", ""}));
}

}  // namespace
