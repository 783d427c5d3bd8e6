// The include stack of the reader, the include search and its prompt, the
// message routine's failures, reported messages and the record stores.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "library/byte_stream.h"
#include "library/virtual_file.h"
#include "runtime/big_endian.h"
#include "tests/tools/cvthdr/converter_fixture.h"
#include "tools/cvthdr/file_names.h"
#include "tools/cvthdr/include_list.h"
#include "tools/cvthdr/include_search.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/output_line.h"
#include "tools/cvthdr/reader.h"
#include "tools/cvthdr/record_store.h"
#include "tools/cvthdr/state.h"
#include "tools/cvthdr/tokenizer.h"

namespace {

namespace fs = std::filesystem;
using cvttest::ConverterTest;
using cvttest::dump_token;
using namespace qx::cvthdr;

// Calls the reader, the include search, the message routine and the record stores directly and
// checks their results, console text and return codes. A source file is opened first, then the
// tokenizer is started, and only then are tokens taken; for an include, the current file is pushed
// before the next one is opened, and the push is undone if that open fails. The tests on the
// converter fixture share its state cx, the scripted answers in console_input and the console text
// in out. The record store test needs none of these.
class Reading : public ConverterTest {
 protected:
  std::string path(const std::string& name, const std::string& text) {
    std::string p = dir.file(name);
    qxtest::write_file(p, text);
    return p;
  }
  // `count` tokens from the current position.
  std::string next_tokens(int count) {
    // In the dumps a word is "6:" and its text, 4 is the space the reader puts before a line end,
    // 2 the line end and 1 the end of the input.
    std::string dump;
    for (int i = 0; i < count; ++i) {
      next_token(cx);
      // The dump shows the token now held in cx, so it must be taken before the next call replaces
      // it.
      dump += (i ? " " : "") + dump_token(cx);
    }
    return dump;
  }
};

TEST_F(Reading, AnIncludedFileEndsBackInItsIncluder) {
  // The includer's second line starts after the first 10000-byte block.
  std::string a = path("a.h", "a\n" + std::string(10010, ' ') + "b\n");
  std::string b = path("b.h", "x\n");
  ASSERT_TRUE(open_source_file(cx, a.c_str()));
  start_tokenizer(cx);
  EXPECT_EQ(next_tokens(3), "6:a 4 2");
  ASSERT_TRUE(push_source_file(cx));
  ASSERT_TRUE(open_source_file(cx, b.c_str()));
  EXPECT_EQ(include_depth(cx), 1);
  start_tokenizer(cx);
  // After the three tokens of b.h the reader goes back to a.h by itself. The b there is at offset
  // 10012, so the return must restore the position in the first block and then read the second.
  EXPECT_EQ(next_tokens(7), "6:x 4 2 6:b 4 2 1");
  EXPECT_EQ(include_depth(cx), 0);
  // The included file was closed on the way back; the outermost one stays open at its end until it
  // is closed explicitly.
  EXPECT_EQ(qx::lib::open_byte_stream_count(), 1);
  close_source_file(cx);
  EXPECT_EQ(qx::lib::open_byte_stream_count(), 0);
}

// The failed open must leave nothing behind: after the undo, the next token is the one that would
// have followed without the push.
TEST_F(Reading, AnUndonePushGoesOnWhereItWas) {
  std::string a = path("a.h", "a\nb\n");
  ASSERT_TRUE(open_source_file(cx, a.c_str()));
  start_tokenizer(cx);
  EXPECT_EQ(next_tokens(3), "6:a 4 2");
  ASSERT_TRUE(push_source_file(cx));
  EXPECT_FALSE(open_source_file(cx, dir.file("missing.h").c_str()));
  undo_push_source_file(cx);
  EXPECT_EQ(next_tokens(4), "6:b 4 2 1");
}

// The first file is not an include level, so kIncludeDepth pushes succeed and one more fails. That
// leaves kIncludeDepth + 1 open streams, since the refused push opens nothing.
TEST_F(Reading, ALevelPastTheDepthLimitStopsTheRun) {
  std::string a = path("a.h", "a\n");
  ASSERT_TRUE(open_source_file(cx, a.c_str()));
  for (int level = 1; level <= kIncludeDepth; ++level) {
    ASSERT_TRUE(push_source_file(cx)) << level;
    ASSERT_TRUE(open_source_file(cx, a.c_str()));
  }
  EXPECT_EQ(out, "");
  EXPECT_FALSE(push_source_file(cx));
  EXPECT_EQ(out, "Include files nested more than " + std::to_string(kIncludeDepth) +
                     " deep; conversion stopped\n");
  EXPECT_TRUE(stopping(cx));
  EXPECT_EQ(cx.return_code, kFailedRun);
  EXPECT_EQ(qx::lib::open_byte_stream_count(), kIncludeDepth + 1);
  close_all_source_files(cx);
  EXPECT_EQ(qx::lib::open_byte_stream_count(), 0);
  // Once stopped, the reader gives the end of input.
  EXPECT_EQ(next_raw(cx), kEndOfInput);
}

#ifndef _WIN32
// (Win32 refuses to shorten a file that is open with writers denied.)
TEST_F(Reading, AFileThatShrinksWhileItIsReadIsAReadError) {
  std::string a = path("a.h", std::string(20000, 'x') + "\n");
  ASSERT_TRUE(open_source_file(cx, a.c_str()));
  start_tokenizer(cx);
  fs::resize_file(a, 15000);  // the first block has been read already
  next_token(cx);             // the second comes short
  EXPECT_EQ(out, "Error reading the input file; conversion stopped\n");
  EXPECT_TRUE(stopping(cx));
  EXPECT_EQ(cx.return_code, kFailedRun);
  // The input ends there.
  std::string rest;
  for (int i = 0; i < 3; ++i) {
    next_token(cx);
    rest += cvttest::dump_token(cx) + " ";
  }
  // The broken line is still closed with its space and line end before the end of the input, so
  // code that reads up to a line end does not hang.
  EXPECT_EQ(rest, "4 2 1 ");
}
#endif

class Search : public Reading {
 protected:
  void SetUp() override {
    Reading::SetUp();
    fs::create_directories(fs::path(dir.path()) / "one");
    fs::create_directories(fs::path(dir.path()) / "two" / "sys");
    path("two/sys/t.h", "t\n");
    // Entries already in the list are dropped, so that the search order is exactly "two", then
    // "one".
    cx.includes.count = 0;
    add_include_directory(cx, dir.file("two"));
    add_include_directory(cx, dir.file("one"));
  }
};

// The name has no extension; the search adds ".h" and keeps the "sys" part below the list entry.
TEST_F(Search, AngleNamesSearchTheListWithTheirOwnDirectory) {
  EXPECT_EQ(open_with_search(cx, "sys/t", NameForm::kAngle), OpenResult::kOpened);
  EXPECT_EQ(field_text(cx.names.input), dir.file("two") + "/sys/t.h");
  EXPECT_EQ(out, "");
}

TEST_F(Search, AnIncludeCanBeIgnoredAtThePrompt) {
  console_input = "xI";
  EXPECT_EQ(open_with_search(cx, "none.h", NameForm::kAngle), OpenResult::kIgnored);
  EXPECT_EQ(out,
            "Include file <none.h> not found. I(gnore) R(etry) S(top) E(nter name)? \aI\n"
            "Include directive ignored; conversion goes on after it\n");
  EXPECT_FALSE(stopping(cx));
}

// The prompt offers I(gnore) here too, but the i is passed over like a wrong key and the s
// decides.
TEST_F(Search, ATopLevelFileCannotBeIgnoredAndAStopFailsTheRun) {
  console_input = "is";
  EXPECT_EQ(open_with_search(cx, "none.h", NameForm::kTopLevel), OpenResult::kStopped);
  EXPECT_EQ(out, "Input file \"none.h\" not found. I(gnore) R(etry) S(top) E(nter name)? \as\n");
  EXPECT_EQ(cx.return_code, 1);
}

// With -q nobody is asked, so no console input is prepared; code 2 tells this end from the 1 of a
// stop at the prompt.
TEST_F(Search, QuietIncludesEndWithCodeTwo) {
  scan("-q");
  EXPECT_EQ(open_with_search(cx, "none.h", NameForm::kQuoted), OpenResult::kStopped);
  EXPECT_EQ(out, "");
  EXPECT_EQ(cx.return_code, 2);
}

// The rest of the input up to the line end is the new name. It is opened by its full path,
// although the include was a quoted one.
TEST_F(Search, ANewNameIsTriedAsATopLevelName) {
  scan("-v");  // the banner, off on this system
  console_input = "E" + dir.file("two/sys/t.h") + "\n";
  EXPECT_EQ(open_with_search(cx, "none.h", NameForm::kQuoted), OpenResult::kOpened);
  EXPECT_NE(out.find("E\nNew file name: " + dir.file("two/sys/t.h") + "\n"), std::string::npos)
      << out;
}

class Messages : public ConverterTest {};

TEST_F(Messages, AMessageFileThatCannotBeReadIsFatal) {
  // Exactly eight characters are replaced, without a terminator.
  std::memcpy(cx.message.base, "nosuchms", 8);
  display_message(cx, 31);
  // The second call must add nothing: the fatal text appears once, although two messages were
  // asked for.
  report_message(cx, 17);
  EXPECT_EQ(out, "FATAL ERROR -- Cannot access message file\n");
  EXPECT_TRUE(stopping(cx));
  EXPECT_NE(cx.return_code, 0);
}

// Here the message file itself can be read and only the number is unknown, yet the text is the
// same.
TEST_F(Messages, AMissingMessageIsFatalToo) {
  display_message(cx, 999);
  EXPECT_EQ(out, "FATAL ERROR -- Cannot access message file\n");
  EXPECT_NE(cx.return_code, 0);
}

// The fixed part "Cannot open output file " has 24 characters, which leaves room for 56 of the 100
// in the insert.
TEST_F(Messages, ATextLongerThan80CharactersIsCut) {
  std::string insert(100, 'i');
  display_message(cx, 17, &insert);
  // The text is cut to the 80-character buffer: accepted, and the routine's
  // result (403) is the return code.
  EXPECT_EQ(out, "Cannot open output file " + std::string(56, 'i') + "\n");
  EXPECT_EQ(cx.return_code, 403);
  EXPECT_FALSE(stopping(cx));
}

// A report first ends the current line. With nothing pending, that gives the empty first line;
// with the 77 line pending, it completes that line, and no empty one appears.
TEST_F(Messages, ReportsGoIntoTheOutputFileAfterThePendingLine) {
  std::string copy = dir.file("r.cpy");
  ASSERT_TRUE(open_output_file(&cx.output.main, copy.c_str()));
  report_message(cx, 31);
  put_text(cx, 8, "77  pending");
  report_message(cx, 38);
  close_output_file(&cx.output.main);
  EXPECT_EQ(cvttest::file_lines(copy),
            (std::vector<std::string>{"", "No input file named on the command line",
                                      "       77  pending", "The -e option takes 16 or 32"}));
  EXPECT_EQ(out, "No input file named on the command line\nThe -e option takes 16 or 32\n");
}

TEST_F(Messages, TraceModeShowsAReportedMessageOnce) {
  scan("-ddd");
  report_message(cx, 31);
  EXPECT_EQ(out, "\nNo input file named on the command line\n");
}

// The store is written far out first and near its start afterwards, so neither the order of writes
// nor the gap between them may matter.
TEST(RecordStores, BytesComeBackFromWhereTheyWereWritten) {
  RecordStore store{0, ' '};
  ASSERT_TRUE(create_record_store(&store));
  uint8_t offset[4], length[4];
  qx::store_be32(offset, 300000);
  qx::store_be32(length, 5);
  ASSERT_TRUE(write_record_store(store, offset, length, "hello"));
  qx::store_be32(offset, 7);
  ASSERT_TRUE(write_record_store(store, offset, length, "early"));
  // Five bytes are read into six zeroed ones, so the last stays as the terminator for the string
  // comparison.
  char back[6] = {};
  // The field still holds 7 from the second write and must be set back to find "hello".
  qx::store_be32(offset, 300000);
  ASSERT_TRUE(read_record_store(store, offset, length, back));
  EXPECT_STREQ(back, "hello");
  delete_record_store(&store);
  EXPECT_EQ(store.handle, 0);
  // Deleting clears the handle, and a read through the cleared store fails instead of giving old
  // bytes.
  EXPECT_FALSE(read_record_store(store, offset, length, back));
  qx::lib::close_all_virtual_files();  // as the end of the run frees the pages
}

}  // namespace
