// Composing error reports and looking up their messages, without raising:
// the report text, its limits, the error codes of I/O errors, the message
// file and its reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/error_hooks.h"
#include "runtime/error_messages.h"
#include "runtime/error_report.h"
#include "runtime/message_file.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace qx::rt;

// Stops at the first NUL, so the number stored behind the text is not part of the comparison.
std::string text_of(const std::unique_ptr<char[]>& report) { return report.get(); }

// Segment and offset keep their defaults, which appear in the expected texts as seg=0 and pc=0.
ReportParts parts(int kind, int32_t number, std::string extra = "") {
  ReportParts p;
  p.kind = kind;
  p.file = "PROG.EXE";
  p.code = std::to_string(number);
  p.number = number;
  p.extra = std::move(extra);
  return p;
}

// The text source is process-wide, so it is removed both before and after each test.
class ReportComposition : public ::testing::Test {
 protected:
  void SetUp() override { set_error_text_source(nullptr); }
  void TearDown() override { set_error_text_source(nullptr); }
};

TEST_F(ReportComposition, HeadWithoutTextLosesItsLastLineFeed) {
  auto r = compose_report(parts(kErrorKindExecution, 173));
  EXPECT_EQ(text_of(r), "\nExecution error : file 'PROG.EXE'\nerror code: 173, pc=0, call=1, seg=0");
  EXPECT_EQ(report_number(r.get()), 173);
}

// The offset is printed in hexadecimal without a prefix, 0xABC as ABC. The line feed that ends the
// head stays when a text follows.
TEST_F(ReportComposition, ExtraTextFollowsTheHead) {
  ReportParts p = parts(kErrorKindObjectCode, 114, "(Signal 11)");
  p.segment_given = true;
  p.segment = 2;
  p.offset = 0xABC;
  EXPECT_EQ(text_of(compose_report(p)),
            "\nObject Code error : file 'PROG.EXE'\nerror code: 114, pc=ABC, call=1, seg=2\n(Signal 11)");
}

// The error number takes the two bytes after the terminating NUL. Copying a report as an ordinary
// string would therefore lose it.
TEST_F(ReportComposition, NumberBehindTheNulIsHighByteFirst) {
  auto r = compose_report(parts(kErrorKindLoad, 0x1234));
  size_t n = std::strlen(r.get());
  EXPECT_EQ(static_cast<uint8_t>(r[n + 1]), 0x12);
  EXPECT_EQ(static_cast<uint8_t>(r[n + 2]), 0x34);
}

// File name and extra text together far exceed the limit. The text must end exactly there, with
// the number still readable behind it.
TEST_F(ReportComposition, TextIsCutToFitTheReportBuffer) {
  ReportParts p = parts(kErrorKindExecution, 5, std::string(400, 'x'));
  p.file = std::string(260, 'f');
  auto r = compose_report(p);
  EXPECT_EQ(std::strlen(r.get()), kReportTextLimit);
  EXPECT_EQ(report_number(r.get()), 5);
}

// Knows number 7 alone; null means that there is no text for a number.
const char* source(int32_t number) { return number == 7 ? "Explained" : nullptr; }

// The source's text comes before the extra text, with a space between them. That space is there
// even when the extra text is empty, so the fallback line for number 8 ends in one.
TEST_F(ReportComposition, ErrorTextSourceTexts) {
  set_error_text_source(source);
  EXPECT_EQ(text_of(compose_report(parts(kErrorKindExecution, 7, "(x)"))),
            "\nExecution error : file 'PROG.EXE'\nerror code: 7, pc=0, call=1, seg=0\nExplained (x)");
  EXPECT_EQ(text_of(compose_report(parts(kErrorKindExecution, 8))),
            "\nExecution error : file 'PROG.EXE'\nerror code: 8, pc=0, call=1, seg=0\n"
            "8      error message text not found ");
  // Number 0 asks for no text.
  EXPECT_EQ(text_of(compose_report(parts(kErrorKindExecution, 0))),
            "\nExecution error : file 'PROG.EXE'\nerror code: 0, pc=0, call=1, seg=0");
}

TEST(ErrorKindWord, ByKind) {
  EXPECT_STREQ(error_kind_word(kErrorKindLoad, false), "Load");
  EXPECT_STREQ(error_kind_word(kErrorKindRuntime, false), "Runtime");
  EXPECT_STREQ(error_kind_word(kErrorKindExecution, false), "Execution");
  EXPECT_STREQ(error_kind_word(kErrorKindIo, false), "I/O");
  EXPECT_STREQ(error_kind_word(kErrorKindObjectCode, true), "Object Code");
  // An object code error is named as such only when the second argument is true; otherwise it is
  // called an execution error.
  EXPECT_STREQ(error_kind_word(kErrorKindObjectCode, false), "Execution");
  EXPECT_STREQ(error_kind_word(0, false), "UNKNOWN");
  EXPECT_STREQ(error_kind_word(6, false), "UNKNOWN");
}

// With a first key of 9 and no extended form, the second key is a binary number: it is printed
// with three digits and becomes the error number, whatever the ans85 flag says. In the other cases
// it is printed as a character, so 65 gives A, and the number is the 99 passed in as the last
// argument.
TEST(IoErrorCode, FormsAndNumbers) {
  struct Case {
    uint8_t key1, key2;
    bool extended, ans85;
    const char* text;
    int32_t number;
  } cases[] = {
      {'3', '5', false, true, "3/5 (ANS85)", 99},
      {'3', '5', false, false, "3/5 (Alternate)", 99},
      {'9', 65, false, true, "9/065 (ANS74)", 65},
      {'9', 65, false, false, "9/065 (ANS74)", 65},
      {'9', 7, false, false, "9/007 (ANS74)", 7},
      {'9', 65, true, false, "9/A (Alternate)", 99},
      {'9', 65, true, true, "9/A (ANS85)", 99},
  };
  for (const Case& c : cases) {
    IoErrorCode code = io_error_code(c.key1, c.key2, c.extended, c.ans85, 99);
    EXPECT_EQ(code.text, c.text);
    EXPECT_EQ(code.number, c.number) << c.text;
  }
}

// Valid numbers run from 0 to kMessageCount - 1; both neighbours of that range give null.
TEST(Messages, BuiltInTable) {
  EXPECT_EQ(builtin_message(-1), nullptr);
  EXPECT_EQ(builtin_message(kMessageCount), nullptr);
  EXPECT_STREQ(message_text(34), "");
  EXPECT_STREQ(builtin_message(0), "%c%d.%d revision %d build %d");
  EXPECT_STREQ(builtin_message(33), "(%s API error %d)...");
}

// Messages serve as format strings, so a replacement must take the same arguments in the same
// order. Width and flags may differ and a doubled percent sign does not count. %n and a starred
// width are refused even if both sides have them, and so is a lone percent sign at the end.
TEST(Messages, ConversionsMustMatch) {
  EXPECT_TRUE(same_conversions("Fehler %s in '%s' %s %X %d %d",
                               builtin_message(kMsgReportHead)));
  EXPECT_TRUE(same_conversions("100%% sure: %-5d", "%d"));
  EXPECT_FALSE(same_conversions("%s", "%d"));
  EXPECT_FALSE(same_conversions("%d %d", "%d"));
  EXPECT_FALSE(same_conversions("%n", "%n"));
  EXPECT_FALSE(same_conversions("%*d", "%d"));
  EXPECT_FALSE(same_conversions("trailing %", "trailing "));
}

// A message file read through read_message_from_path.
class MessageFileReading : public ::testing::Test {
 protected:
  std::string write(const std::string& content) {
    std::string path = dir_.file("rts.msg");
    qxtest::write_file(path, content);
    return path;
  }
  // The buffer is refilled with # before every read, so text left by an earlier read cannot pass
  // for a new result. The size must not exceed the 200 bytes of the buffer.
  int read(const std::string& path, int number, size_t size = 81) {
    std::memset(buffer_, '#', sizeof buffer_);
    return read_message_from_path(path, number, buffer_, size);
  }
  qxtest::TempDir dir_;
  char buffer_[200];
};

// Result 0 means found, 3 that the message is missing or does not fit, and 2 that there is no such
// file.
TEST_F(MessageFileReading, NumberedLines) {
  // The numbers need not be in order, and the first of two equal ones wins, so 6 is "Laden"
  // without its carriage return. The escapes for line feed, tab and backslash are replaced, while
  // an unknown one such as \q stays as written. Message 10 has 90 characters and does not fit in
  // 81.
  std::string path = write(
      "# comment 6 Commented\n\n6 Laden\r\n7\tE/A with tab\n14 \\nKopf\\t%s\\\\x\\q\n6 Second\n"
      "007 Leading zeros\n8 \nno number\n10 " + std::string(90, 'L') + "\n9 Last line");
  struct Case {
    int number;
    int result;
    const char* text;
  } cases[] = {
      {6, 0, "Laden"},          {7, 0, "E/A with tab"}, {14, 0, "\nKopf\t%s\\x\\q"},
      {8, 0, ""},               {9, 0, "Last line"},    {10, 3, nullptr},
      {11, 3, nullptr},         {0, 3, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(path, c.number), c.result) << c.number;
    if (c.text) {
      EXPECT_STREQ(buffer_, c.text) << c.number;
    }
  }
  EXPECT_EQ(read(path, 6, 5), 3);  // "Laden" and its NUL do not fit in 5
  EXPECT_EQ(read(dir_.file("absent.msg"), 6), 2);
}

TEST_F(MessageFileReading, GarbageIsNoMessage) {
  // The length of 10 is given because the text contains a NUL, where the string would otherwise
  // end. That NUL spoils message 6, but neither it nor the 10000 bytes without a line feed may
  // keep message 7 from being found.
  std::string path = write(std::string("6 \0hidden\n", 10) + std::string(10000, '\xFF') + "\n7 ok\n");
  EXPECT_EQ(read(path, 6), 3);
  EXPECT_EQ(read(path, 7), 0);
  EXPECT_STREQ(buffer_, "ok");
}

int calls = 0;
// The file numbers messages one higher than the table, so 7 answers for message 6. The text for 14
// comes out as a single %s, which does not match the conversions of the report head.
int counting_reader(const char*, int number, char* buffer, size_t size) {
  ++calls;
  if (number == 7) std::snprintf(buffer, size, "Chargement");  // message 6
  if (number == 14) std::snprintf(buffer, size, "%%s");         // message 13: wrong conversions
  return number == 7 || number == 14 ? 0 : 3;
}

TEST(MessageLookup, ReaderTextsAreCachedAndChecked) {
  calls = 0;
  set_message_file_reader(counting_reader);
  EXPECT_STREQ(message_text(kMsgLoad), "Chargement");
  EXPECT_STREQ(message_text(kMsgLoad), "Chargement");
  // The second lookup was answered from the stored text without calling the reader.
  EXPECT_EQ(calls, 1);
  // A text with the wrong conversions is dropped in favour of the built-in one, as is a number the
  // reader does not know.
  EXPECT_STREQ(message_text(kMsgReportHead), builtin_message(kMsgReportHead));
  EXPECT_STREQ(message_text(kMsgIo), "I/O");
  // With the flag off, the built-in text is used even though a text from the reader is already
  // stored.
  set_message_file_flag(false);
  EXPECT_STREQ(message_text(kMsgLoad), "Load");
  set_message_file_flag(true);
  set_message_file_reader(nullptr);
  // With the flag on again but the reader removed, the stored text must not come back.
  EXPECT_STREQ(message_text(kMsgLoad), "Load");
}

}  // namespace
