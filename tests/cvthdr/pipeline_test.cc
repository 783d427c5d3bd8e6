// How the driver hands lines to the preprocessor and the parser, and the
// options that only pass their arguments on (-D, -R).
#include <gtest/gtest.h>

#include "tests/cvthdr/converter_fixture.h"
#include "tools/cvthdr/driver.h"
#include "tools/cvthdr/file_names.h"
#include "tools/cvthdr/include_search.h"
#include "tools/cvthdr/output_line.h"
#include "tools/cvthdr/pipeline.h"
#include "tools/cvthdr/state.h"
#include "tools/cvthdr/tokenizer.h"

namespace {

using cvttest::ConverterTest;
using cvttest::dump_token;
using namespace qx::cvthdr;

// Checks how the lines of a header are shared out between the callbacks of the global pipeline,
// and how options reach theirs. The fixture installs recorders that append to g_seen in call
// order, square brackets for directives and angle brackets for declarations, while g_skip lets a
// directive switch skipping on and off. As all of this is global, SetUp clears it and TearDown
// puts an empty Pipeline back. The later tests set the macro callbacks and write through the
// externals output.
std::string g_seen;
bool g_skip = false;

void record_directive() {
  // Recorded before next_token, which replaces the token in g.token.
  g_seen += "[" + dump_token() + "]";
  // A directive that reads on within its line: the rest is dropped anyway.
  next_token();
  // SKIP and END are plain words that only this recorder understands, so no real condition has to
  // be evaluated.
  if (std::string(reinterpret_cast<char*>(g.token.text), g.token.length) == "SKIP") g_skip = true;
  if (std::string(reinterpret_cast<char*>(g.token.text), g.token.length) == "END") g_skip = false;
}
bool skipping() { return g_skip; }
void record_declaration() { g_seen += "<" + dump_token() + ">"; }

class Lines : public ConverterTest {
 protected:
  void SetUp() override {
    ConverterTest::SetUp();
    g_seen.clear();
    g_skip = false;
    pipeline.handle_directive = record_directive;
    pipeline.skipping = skipping;
    pipeline.collect_declaration = record_declaration;
  }
  void TearDown() override {
    pipeline = Pipeline{};
    ConverterTest::TearDown();
  }
};

TEST_F(Lines, DirectivesAndDeclarationsGoToTheirPieces) {
  qxtest::write_file(dir.file("l.h"),
                     "int a;\n#if SKIP\nint b;\n  long c;\n#endif END\nchar d; int e;\n");
  ASSERT_EQ(open_with_search(dir.file("l.h"), NameForm::kTopLevel), OpenResult::kOpened);
  convert_open_file();
  // int b and long c lie between SKIP and END and leave no trace. The last line gives only
  // <6:char>: the recorder reads nothing further, and the rest of the line is not offered to it
  // again.
  EXPECT_EQ(g_seen, "<6:int>[3:#if][3:#endif]<6:char>");
  EXPECT_FALSE(stopping());
}

TEST_F(Lines, WithoutThePiecesEveryLineIsDroppedToTheEnd) {
  pipeline = Pipeline{};
  qxtest::write_file(dir.file("l.h"), "#define A 1\nint a;\n");
  ASSERT_EQ(open_with_search(dir.file("l.h"), NameForm::kTopLevel), OpenResult::kOpened);
  convert_open_file();
  // With no callbacks set, the driver must still reach the end of the input.
  EXPECT_EQ(g.token.token_class, kTokenEndOfInput);
}

std::string g_defined;
bool define_macro(const std::string& name, const std::string& value) {
  g_defined += name + "=" + value + ";";
  // True reports the name as defined already, which leads to the message expected in out.
  return name == "OLD";
}
void reserve(const std::string& name) { g_defined += "reserved " + name + ";"; }

TEST_F(Lines, DefineAndReserveArgumentsArePassedOn) {
  g_defined.clear();
  pipeline.define_command_line_macro = define_macro;
  pipeline.reserve_name = reserve;
  // The value may follow -D directly or after a blank, quotes stay part of it, and -DE without an
  // equals sign passes an empty value.
  scan("-DN=10 -D S=\"a b\" -DC='x' -DE -DOLD=name -Rbyte -DH=0x1F a.h");
  EXPECT_EQ(g_defined,
            "N=10;S=\"a b\";C='x';E=;OLD=name;reserved byte;H=0x1F;");
  EXPECT_EQ(out, "Macro OLD is already defined; definition ignored\n");
  EXPECT_EQ(std::string(g.inputs.text, g.inputs.write_position), "a.h ");
}

TEST_F(Lines, TheExternalsFileOpensOnce) {
  set_field(g.names.externals, dir.file("x.ext"));
  EXPECT_TRUE(open_externals_file());
  // A second call with the file already open succeeds as well.
  EXPECT_TRUE(open_externals_file());
  // write_line writes to the output that current points at, so it is set to the externals file
  // first.
  g.output.current = &g.output.externals;
  put_text(8, "01  item");
  write_line();
  close_everything();
  EXPECT_EQ(cvttest::file_lines(dir.file("x.ext")), std::vector<std::string>{"       01  item"});
  // The directory nodir does not exist, so the open fails and must also make the converter stop.
  set_field(g.names.externals, dir.file("nodir/x.ext"));
  EXPECT_FALSE(open_externals_file());
  EXPECT_TRUE(stopping());
}

}  // namespace
