// The reader, character filter and tokenizer on small sources: every token
// class, splices, trigraphs, comments, white space and the end of input.
#include <gtest/gtest.h>

#include "tests/tools/cvthdr/converter_fixture.h"
#include "tools/cvthdr/reader.h"
#include "tools/cvthdr/state.h"
#include "tools/cvthdr/tokenizer.h"

namespace {

using cvttest::ConverterTest;
using namespace qx::cvthdr;

// One row of the table: a source text and the dump of its tokens. A token is written as its class
// number, with a colon and its text where it has one. In "6:int 4 6:a 4 2 1" the 4 is white space,
// 2 the line end and 1 the end of input.
struct LexCase {
  const char* what;
  std::string source;
  std::string tokens;
};

class Tokens : public ConverterTest {};

TEST_F(Tokens, TableOfSources) {
  // Some literals are written in two parts for the sake of the C++ compiler. "?" "?=" keeps it
  // from replacing the trigraph itself, and "a\x01" "b" keeps the b from being read as a further
  // hexadecimal digit. The dumps show a 4 before the line end even where the source has no blank,
  // and one 4 for a whole run of blanks and comments.
  const LexCase cases[] = {
      {"a splice inside an identifier", "int ab\\\ncd;\n", "6:int 4 6:abcd 13:; 4 2 1"},
      {"a splice with a carriage return", "int ab\\\r\ncd;\r\n", "6:int 4 6:abcd 13:; 4 2 1"},
      {"the trigraph for # before define", "?" "?=define X 1\n", "3:#define 6:X 4 7:1 4 2 1"},
      {"the trigraph for backslash splices", "ab?" "?/\ncd\n", "6:abcd 4 2 1"},
      {"line feeds only, with a line comment", "int a; // note\nint b;\nint c;\n",
       "6:int 4 6:a 13:; 4 2 6:int 4 6:b 13:; 4 2 6:int 4 6:c 13:; 4 2 1"},
      {"spaces between # and the name", "   #   define X\n", "3:#define 6:X 4 2 1"},
      {"a directive name in capitals", "#DEFINE X\n", "3:#define 6:X 4 2 1"},
      {"# alone", "# \n", "3:# 2 1"},
      {"a block comment over lines", "int /* a\n b */ x;\n", "6:int 4 6:x 13:; 4 2 1"},
      {"empty lines, tabs and carriage returns", "a\r\n\r\n\t\tb \t c\r\n",
       "6:a 4 2 6:b 4 6:c 4 2 1"},
      {"no line end at the end", "int a", "6:int 4 6:a 4 2 1"},
      {"a space before the end", "int a ", "6:int 4 6:a 4 2 1"},
      {"a comment that never ends", "a /* x", "6:a 4 2 1"},
      {"numbers in lower case", "0x1FUL 017 1.5 1E3 08 .5 1e+5\n",
       "7:0x1ful 4 7:017 4 7:1.5 4 7:1e3 4 7:08 4 7:.5 4 7:1e+5 4 2 1"},
      {"operators", "a<<=b->c-=d...e!=f&&g||h>>i\n",
       "6:a 12:<<= 6:b 12:-> 6:c 12:- 12:= 6:d 13:... 6:e 12:!= 6:f 12:&& 6:g 12:|| 6:h "
       "12:>> 6:i 4 2 1"},
      {"more operators", "~x?y:z&=w|=v++u--t<s>=r.q%=p\n",
       "12:~ 6:x 12:? 6:y 13:: 6:z 12:&= 6:w 12:|= 6:v 12:++ 6:u 12:-- 6:t 12:< 6:s 12:>= 6:r "
       "12:. 6:q 12:%= 6:p 4 2 1"},
      {"two dots", "a..b\n", "6:a 12:. 12:. 6:b 4 2 1"},
      {"punctuators", "f(a[1],{b});\n",
       "6:f 13:( 6:a 13:[ 7:1 13:] 13:, 13:{ 6:b 13:} 13:) 13:; 4 2 1"},
      {"wide literals and an identifier starting with L", "L'a' L\"s\" Lx\n",
       "10:L'a' 4 11:L\"s\" 4 6:Lx 4 2 1"},
      {"escapes in a string", "\"a\\tb\\n\\\\\\?\\\"\"\n", "11:\"a\tb\n\\?\"\" 4 2 1"},
      {"hexadecimal escapes, two digits a byte", "\"\\x4142\" '\\x41\\x42'\n",
       "11:\"AB\" 4 10:'AB' 4 2 1"},
      {"octal escapes of up to three digits", "\"\\1012\"\n", "11:\"A2\" 4 2 1"},
      {"a literal keeps its white space and comment marks", "\"a  /* b */\"\n",
       "11:\"a  /* b */\" 4 2 1"},
      {"an unterminated literal ends at its line end", "\"abc\nint x;\n",
       "11:\"abc\" 4 2 6:int 4 6:x 13:; 4 2 1"},
      {"a control character is dropped", "a\x01" "b\n", "6:ab 4 2 1"},
      // Names and numbers next to the characters that need the filter.
      {"a name before a trigraph", "ab?" "?=c\n", "6:ab 5:# 6:c 4 2 1"},
      {"a name touching a comment", "ab/*x*/cd 12//y\n", "6:ab 4 6:cd 4 7:12 4 2 1"},
      {"a number before a splice", "12\\\n34+5\n", "7:1234 12:+ 7:5 4 2 1"},
      // A directive name ends where a name cannot go on.
      {"a directive name in capitals touching (", "#If(1)\n", "3:#if 13:( 7:1 13:) 4 2 1"},
      {"an include name touching <", "#include<a.h>\n", "3:#include 12:< 6:a 12:. 6:h 12:> 4 2 1"},
      {"a name ending a string's neighbour", "ab\"c d\"ef\n", "6:ab 11:\"c d\" 6:ef 4 2 1"},
  };
  // The description is printed with a failure, and EXPECT lets the remaining rows run.
  for (const LexCase& c : cases) EXPECT_EQ(tokens(c.source), c.tokens) << c.what;
}

TEST_F(Tokens, HashIsAnOperatorUnlessDashA) {
  // By default # and ## are operators of class 5. With -A each # becomes a token of class 0, so ##
  // falls apart into two.
  EXPECT_EQ(tokens("x # y ## z\n"), "6:x 4 5:# 4 6:y 4 5:## 4 6:z 4 2 1");
  scan("-A");
  EXPECT_EQ(tokens("x # y ## z\n"), "6:x 4 0:# 4 6:y 4 0:# 0:# 4 6:z 4 2 1");
  // A directive is still a directive.
  EXPECT_EQ(tokens("#define A\n"), "3:#define 6:A 4 2 1");
}

TEST_F(Tokens, CarriageReturnsOnType140AreLineEnds) {
  // Elsewhere a carriage return is dropped, which joins a and b into one name.
  EXPECT_EQ(tokens("a\rb\r"), "6:ab 4 2 1");
  use_system(140);
  EXPECT_EQ(tokens("a\rb\r"), "6:a 4 2 6:b 4 2 1");
}

TEST_F(Tokens, NextNonSpaceTokenSkipsOneSpace) {
  // The tokens of this line are a, 4, b, 4, 2. The three calls give a, then b, then the line end,
  // each of the last two passing over one 4.
  qxtest::write_file(dir.file("s.h"), "a b\n");
  ASSERT_TRUE(open_source_file(cx, dir.file("s.h").c_str()));
  start_tokenizer(cx);
  next_non_space_token(cx);
  next_non_space_token(cx);
  EXPECT_EQ(cvttest::dump_token(cx), "6:b");
  next_non_space_token(cx);
  EXPECT_EQ(cvttest::dump_token(cx), "2");
}

TEST_F(Tokens, IncludeNamesKeepTheirBackslashes) {
  // Has to be cleared before the source is read. With escapes on, the \t in the name would turn
  // into a tab.
  cx.token.escapes = 0;
  EXPECT_EQ(tokens("\"sys\\types.h\"\n"), "11:\"sys\\types.h\" 4 2 1");
}

TEST_F(Tokens, LongTokensAreCutTo100Characters) {
  std::string name(150, 'n');
  // The 50 characters past the limit are dropped and do not start a second token; the next name is
  // x.
  EXPECT_EQ(tokens(name + " x\n"), "6:" + std::string(100, 'n') + " 4 6:x 4 2 1");
  // Also when the name goes on in the next 10000-byte block.
  std::string source(9950, ' ');
  // A short first line and blanks put the name at offset 9950, so 50 of its characters lie in the
  // first block and 100 in the next. The limit has to count across the boundary.
  source[0] = 'a';
  source[1] = '\n';
  EXPECT_EQ(tokens(source + name + " x\n"),
            "6:a 4 2 6:" + std::string(100, 'n') + " 4 6:x 4 2 1");
}

TEST_F(Tokens, BlocksOfTenThousandBytesJoinSeamlessly) {
  // A name that straddles the first block boundary, and many lines.
  std::string source(9995, ' ');
  // The name starts at offset 9995: abcde ends the first block and fghij begins the second. The
  // 3000 short lines bring the source to nearly 29900 bytes, so the boundary at 20000 is crossed
  // as well.
  source[0] = 'a';
  source[1] = '\n';
  source += "abcdefghij\n";
  for (int i = 0; i < 3000; ++i) source += "x" + std::to_string(i) + ";\n";
  std::string dump = tokens(source);
  EXPECT_EQ(dump.substr(0, 22), "6:a 4 2 6:abcdefghij 4");
  // Finding the last line directly before the end of input shows that reading did not stop at an
  // earlier block.
  EXPECT_NE(dump.find("6:x2999 13:; 4 2 1"), std::string::npos);
}

TEST_F(Tokens, TheEndOfInputSequenceRepeatsWhenAskedAgain) {
  qxtest::write_file(dir.file("e.h"), "a\n");
  ASSERT_TRUE(open_source_file(cx, dir.file("e.h").c_str()));
  start_tokenizer(cx);
  std::string dump;
  // The first four calls use up the file. The other three show that a caller reading on past the
  // end gets the space, line end and end of input again.
  for (int i = 0; i < 7; ++i) {
    next_token(cx);
    dump += cvttest::dump_token(cx) + " ";
  }
  EXPECT_EQ(dump, "6:a 4 2 1 4 2 1 ");
}

}  // namespace
