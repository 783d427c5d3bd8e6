// How the driver hands lines to the preprocessor and the parser, and the
// options that pass their arguments on to them (-D, -R).
#include <gtest/gtest.h>

#include "tests/tools/cvthdr/converter_fixture.h"
#include "tools/cvthdr/driver.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/file_names.h"
#include "tools/cvthdr/include_search.h"
#include "tools/cvthdr/keyword_table.h"
#include "tools/cvthdr/output_line.h"
#include "tools/cvthdr/pp_macros.h"
#include "tools/cvthdr/tokenizer.h"

namespace {

using cvttest::ConverterTest;
using namespace qx::cvthdr;

class Lines : public ConverterTest {
 protected:
  void SetUp() override {
    ConverterTest::SetUp();
    build_keyword_table(cx);  // as start-up does before the first input
  }
};

TEST_F(Lines, DirectivesAndDeclarationsGoToTheirPieces) {
  // The rest of a directive's line is dropped; skipped lines reach no piece.
  qxtest::write_file(dir.file("l.h"),
                     "typedef int A;\n#if 0\ntypedef int B;\n  typedef long C;\n#endif END\n"
                     "typedef char D; typedef int E;\n");
  ASSERT_EQ(open_with_search(cx, dir.file("l.h"), NameForm::kTopLevel), OpenResult::kOpened);
  convert_open_file(cx);
  // The end-of-input token shows that the whole file was read, and stopping() that no error ended
  // the run early.
  EXPECT_EQ(cx.token.token_class, kTokenEndOfInput);
  EXPECT_FALSE(stopping(cx));
  // D and E stand on the line after "#endif END", so finding both shows that dropping the rest of
  // a directive's line leaves the next line whole.
  for (const char* name : {"A", "D", "E"}) EXPECT_NE(cx.decl.typedefs.find(name), nullptr) << name;
  for (const char* name : {"B", "C", "END"})
    EXPECT_EQ(cx.decl.typedefs.find(name), nullptr) << name;
}

// Joins the body's tokens with nothing between them. An undefined macro gives "(none)", which
// keeps it apart from one with an empty body, as -DE makes.
std::string body_text(Context& cx, const char* name) {
  const Macro* m = find_macro(cx, name);
  if (!m) return "(none)";
  std::string text;
  for (const PpToken& t : m->body) text += t.text;
  return text;
}

TEST_F(Lines, DefineAndReserveArgumentsArePassedOn) {
  scan("-DN=10 -D S=\"a b\" -DC='x' -DE -DOLD=first -DOLD=name -Rbyte -DH=0x1F a.h");
  EXPECT_EQ(body_text(cx, "N"), "10");
  EXPECT_EQ(body_text(cx, "S"), "\"a b\"");
  EXPECT_EQ(body_text(cx, "C"), "'x'");
  EXPECT_EQ(body_text(cx, "E"), "");
  EXPECT_EQ(body_text(cx, "OLD"), "first");
  EXPECT_EQ(body_text(cx, "H"), "0x1f");  // a number in lower case
  // A count of 0 means reserved but not yet used; an unknown name would give -1. The lookup
  // ignores case.
  EXPECT_EQ(name_use_count(cx, "BYTE"), 0);
  EXPECT_EQ(out, "Macro OLD is already defined; definition ignored\n");
  // What is no option is collected as input, each name followed by a space.
  EXPECT_EQ(std::string(cx.inputs.text, cx.inputs.write_position), "a.h ");
}

TEST_F(Lines, TheExternalsFileOpensOnce) {
  set_field(cx.names.externals, dir.file("x.ext"));
  EXPECT_TRUE(open_externals_file(cx));
  EXPECT_TRUE(open_externals_file(cx));
  cx.output.current = &cx.output.externals;
  put_text(cx, 8, "01  item");
  write_line(cx);
  // The file has to be closed before it is read back, or the line might still be in a buffer.
  close_everything(cx);
  EXPECT_EQ(cvttest::file_lines(dir.file("x.ext")), std::vector<std::string>{"       01  item"});
  // The directory nodir does not exist, so opening fails, and the failure also puts the converter
  // into its stopping state.
  set_field(cx.names.externals, dir.file("nodir/x.ext"));
  EXPECT_FALSE(open_externals_file(cx));
  EXPECT_TRUE(stopping(cx));
}

}  // namespace
