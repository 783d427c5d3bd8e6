// Macro expansion of a line: the kinds, calls and their arguments, "#" and
// "##", joined strings, the limit of six passes and messages 65 to 68.
#include <gtest/gtest.h>

#include "tests/tools/cvthdr/pp_test_support.h"
#include "tools/cvthdr/pp_expand.h"
#include "tools/cvthdr/pp_macros.h"

namespace {

using cvttest::PreprocessorTest;
using namespace qx::cvthdr;

class Expansion : public PreprocessorTest {
 protected:
  // Defines the macros of `definitions` (one "#define" line each).
  void define(const std::string& definitions) { convert(definitions); }
  // `text` expanded, its tokens as "class:text" separated by "|".
  std::string expanded(const std::string& text) {
    TokenList line = line_tokens(text);
    expand_line(cx, line);
    std::string s;
    for (const PpToken& t : line) {
      if (!s.empty()) s += "|";
      s += t.token_class == kTokenSpace ? std::string("_") : std::to_string(t.token_class) + ":" + t.text;
    }
    return s;
  }
};

TEST_F(Expansion, TableOfLines) {
  define(
      "#define NUM 12\n#define STR \"s\"\n#define CH 'c'\n#define NOTHING\n#define ID target\n"
      "#define SUM NUM + 1\n#define ADD(a, b) ((a)+(b))\n#define STRINGIFY(x) #x\n"
      "#define CAT(a, b) a ## b\n#define CATS(a) a ## \"tail\"\n#define NONE() 0\n"
      "#define TEN(a,b,c,d,e,f,g,h,i,j) j\n#define LIT(x) L\"w\" STR\n");
  struct Case {
    const char* line;
    const char* tokens;
  } cases[] = {
      {"NUM", "7:12"},
      {"STR CH", "11:\"s\"|_|10:'c'"},
      {"a NOTHING b", "6:a|_|_|6:b"},
      {"ID", "6:target"},
      {"SUM * 2", "7:12|_|12:+|_|7:1|_|12:*|_|7:2"},
      {"ADD(1, 2 )", "13:(|13:(|7:1|13:)|12:+|13:(|7:2|13:)|13:)"},
      // Commas inside parentheses stay in their argument.
      {"ADD(f(1,2), 3)", "13:(|13:(|6:f|13:(|7:1|13:,|7:2|13:)|13:)|12:+|13:(|7:3|13:)|13:)"},
      {"ADD (x, y)", "13:(|13:(|6:x|13:)|12:+|13:(|6:y|13:)|13:)"},
      // Without "(" the name stays; an unclosed call (its arguments would
      // go on on the next line) is not expanded.
      {"ADD + 1", "6:ADD|_|12:+|_|7:1"},
      {"ADD(1,", "6:ADD|13:(|7:1|13:,"},
      {"STRINGIFY(a  b)", "11:\"a b\""},
      {"CAT(x, 1)", "6:x1"},
      // Arguments are pasted as written, not expanded first.
      {"CAT(NUM, 3)", "6:NUM3"},
      {"CATS(x)", "11:x\"tail\""},
      {"NONE()", "7:0"},
      {"TEN(1,2,3,4,5,6,7,8,9,10)", "7:10"},
      // Adjacent literals join into one; a leading "L" goes.
      {"\"ab\" \"cd\"", "11:\"abcd\""},
      {"\"ab\"\"cd\" \"ef\"", "11:\"abcdef\""},
      {"LIT(0)", "11:\"ws\""},
      {"\"a\" x \"b\"", "11:\"a\"|_|6:x|_|11:\"b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(expanded(c.line), c.tokens) << c.line;
  EXPECT_EQ(out, "");
}

TEST_F(Expansion, SixPassesAtMost) {
  define("#define SELF SELF\n#define L1 L2\n#define L2 L3\n#define L3 L4\n#define L4 L5\n"
         "#define L5 L6\n#define L6 L7\n#define L7 L8\n");
  EXPECT_EQ(expanded("SELF x"), "6:SELF|_|6:x");
  EXPECT_EQ(expanded("L1"), "6:L7");
  EXPECT_EQ(expanded("L2"), "6:L8");
}

TEST_F(Expansion, ArgumentsAreExpandedBeforeSubstitutionExceptNextToHashes) {
  // As the Win32 headers reckon their version from _WIN32_WINNT.
  define("#define WINNT 0xa00\n#define V2(v) v##0000\n#define V(v) V2(v)\n"
         "#define S(x) #x\n#define XS(x) S(x)\n");
  EXPECT_EQ(expanded("V(WINNT)"), "7:0xa000000");
  EXPECT_EQ(expanded("V2(WINNT)"), "6:WINNT0000");
  EXPECT_EQ(expanded("XS(WINNT)"), "11:\"0xa00\"");
  EXPECT_EQ(expanded("S(WINNT)"), "11:\"WINNT\"");
  // And so the condition the headers test holds.
  EXPECT_EQ(convert("#define WINNT 0xa00\n#define V2(v) v##0000\n#define V(v) V2(v)\n"
                    "#if V(WINNT) > 0x06030000\n#define NEWER 1\n#endif\n"),
            (std::vector<std::string>{cvttest::constant("NEWER", 1)}));
}

TEST_F(Expansion, ACommandLineMacroWithoutValueIsOneEmptyToken) {
  define_command_line_macro(cx, "E", "");
  EXPECT_EQ(expanded("a E"), "6:a|_|0:");
}

TEST_F(Expansion, MessagesOfBadCallsAndBodies) {
  std::string body;
  for (int i = 0; i < kMacroBodyLength / 7 + 1; ++i) body += "xx ";  // 7 bytes a pair
  // A macro of as many parameters as are kept, its body the last one.
  std::string params, call;
  for (int i = 0; i < kMacroParameters; ++i) {
    params += (i ? ",p" : "p") + std::to_string(i);
    call += std::to_string(i) + ",";
  }
  define("#define LONG " + body + "\n#define ALL(" + params + ") p" +
         std::to_string(kMacroParameters - 1) + "\n#define ONE(a) a\n#define BAD(a) + ## a\n");
  out.clear();
  EXPECT_EQ(expanded("LONG"), "6:LONG");
  EXPECT_EQ(out, "Macro LONG is too long to be expanded\n");
  out.clear();
  // Further arguments join the last one kept.
  EXPECT_EQ(expanded("ALL(" + call + "x)"), "7:" + std::to_string(kMacroParameters - 1) + "|13:,|6:x");
  EXPECT_EQ(out, "Macro call with more than " + std::to_string(kMacroParameters) + " arguments\n");
  out.clear();
  EXPECT_EQ(expanded("BAD(x)"), "12:+|6:x");
  EXPECT_EQ(out, "\"##\" after a token that cannot be joined\n");
  out.clear();
  // The bytes of arguments: "ab" takes 4 and a space 3; tokens past the
  // limit are dropped.
  std::string args;
  for (int i = 0; i < kArgumentAreaLength / 7 + 30; ++i) args += "ab ";
  std::string s = expanded("ONE(" + args + ")");
  EXPECT_EQ(out, "Macro arguments too long; token dropped\n");
  size_t count = 0;
  for (size_t at = s.find("6:ab"); at != std::string::npos; at = s.find("6:ab", at + 1)) ++count;
  // n names and the n - 1 spaces between them fit.
  EXPECT_EQ(count, static_cast<size_t>((kArgumentAreaLength + 3) / 7));
}

TEST_F(Expansion, ThePassLimitEndsAnEndlessGrowth) {
  define("#define GROW GROW GROW\n");
  std::string s = expanded("GROW");
  size_t count = 0;
  for (size_t at = s.find("GROW"); at != std::string::npos; at = s.find("GROW", at + 1)) ++count;
  EXPECT_EQ(count, 64u);  // doubled in each of six passes
}

}  // namespace

namespace {

class ExpansionGrowth : public cvttest::PreprocessorTest {};

TEST_F(ExpansionGrowth, ALineThatGrowsPastTheLimitIsLeftUnexpanded) {
  // Twenty copies a pass would give 20^6 tokens: the line stays as written,
  // with one message for each line that would grow so.
  std::string body;
  for (int i = 0; i < 20; ++i) body += " W";
  std::vector<std::string> lines = convert("#define W" + body + "\n#define SMALL 1\n");
  EXPECT_EQ(lines, (std::vector<std::string>{"", "Macro expansion too long; line left unexpanded",
                                             cvttest::constant("SMALL", 1)}));
  TokenList line = line_tokens("W");
  expand_line(cx, line);
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0].text, "W");
}

}  // namespace
