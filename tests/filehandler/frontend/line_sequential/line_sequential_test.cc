#include <gtest/gtest.h>

#include "filehandler/frontend/extfh.h"
#include "platform/fault.h"
#include "runtime/cli_service.h"
#include "runtime/run_unit.h"
#include "runtime/switches.h"
#include "tests/support/switch_guard.h"
#include "tests/filehandler/fcd_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using qx::fh::kOpClose;
using qx::fh::kOpOpenExtend;
using qx::fh::kOpOpenInput;
using qx::fh::kOpOpenIo;
using qx::fh::kOpOpenOutput;
using qx::fh::kOpReadNext;
using qx::fh::kOpRewrite;
using qxtest::FcdFile;
using qxtest::read_file;
using qxtest::SwitchGuard;
using qxtest::TempDir;
using qxtest::write_file;

std::string written(const std::vector<std::string>& records, uint16_t length = 100) {
  TempDir dir;
  FcdFile f(dir.file("out.txt"), length);
  EXPECT_EQ(f.op(kOpOpenOutput), "00");
  for (const std::string& r : records) EXPECT_EQ(f.write(r), "00");
  EXPECT_EQ(f.op(kOpClose), "00");
  return read_file(dir.file("out.txt"));
}

TEST(LineSequential, TrailingSpacesGoAndLinesEndInCrLf) {
  EXPECT_EQ(written({"AB"}), "AB\r\n");
  EXPECT_EQ(written({"", "x y", "  lead"}), "\r\nx y\r\n  lead\r\n");
}

TEST(LineSequential, TabCompressionWithSwitchT) {
  SwitchGuard guard;
  qx::rt::apply_switch_text("+T");
  EXPECT_EQ(written({"        X"}), "\tX\r\n");
  EXPECT_EQ(written({"abcdefg h"}), "abcdefg h\r\n") << "one space before a stop stays";
  EXPECT_EQ(written({"ab      cd          e"}), "ab\tcd\t    e\r\n")
      << "a run that does not reach the next stop stays spaces";
}

TEST(LineSequential, NullInsertionWithSwitchNRoundTrips) {
  SwitchGuard guard;
  qx::rt::apply_switch_text("+N");
  TempDir dir;
  {
    FcdFile f(dir.file("n.txt"), 10);
    ASSERT_EQ(f.op(kOpOpenOutput), "00");
    ASSERT_EQ(f.write(std::string(1, '\x07')), "00");
    ASSERT_EQ(f.op(kOpClose), "00");
  }
  EXPECT_EQ(read_file(dir.file("n.txt")), std::string("\x00\x07\r\n", 4));
  FcdFile f(dir.file("n.txt"), 10);
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.record(), std::string("\x07") + std::string(9, ' '));
}

// Many lines with tab stops and control bytes, so that runs of plain bytes,
// inserted nulls and tabs meet the 4 KB buffer's end at every offset; with
// both switches, null insertion alone and neither.
TEST(LineSequential, NullsAndTabsAcrossTheBufferEnd) {
  for (const char* switches : {"+N+T", "+N-T", "-N-T"}) {
    SwitchGuard guard;
    qx::rt::apply_switch_text(switches);
    bool nulls = switches[1] == 'N' && switches[0] == '+';
    bool tabs = switches[2] == '+';
    std::vector<std::string> records;
    std::string expected;
    for (int k = 0; k < 300; ++k) {
      std::string r(100, static_cast<char>('a' + k % 26));
      for (int i = k % 7; i < 100; i += 13) r[static_cast<size_t>(i)] = static_cast<char>(1 + k % 31);
      for (int i = (k * 5) % 90; i < (k * 5) % 90 + 9; ++i) r[static_cast<size_t>(i)] = ' ';
      r.replace(90, 10, std::string(10, ' '));
      records.push_back(r);
      // What the file holds: trailing spaces dropped, a run of spaces that
      // reaches a tab stop (two or more) a tab, a control byte after a null.
      size_t n = r.find_last_not_of(' ') + 1;
      for (size_t i = 0; i < n;) {
        size_t stop = (i / 8 + 1) * 8, j = i;
        while (tabs && r[i] == ' ' && j < n && j < stop && r[j] == ' ') ++j;
        if (tabs && r[i] == ' ' && j == stop && j - i >= 2) {
          expected += '\t';
          i = j;
          continue;
        }
        if (nulls && static_cast<unsigned char>(r[i]) < 0x20) expected += '\0';
        expected += r[i++];
      }
      expected += "\r\n";
    }
    ASSERT_GT(expected.size(), 4u * 4096);
    EXPECT_EQ(written(records), expected) << switches;
  }
}

TEST(LineSequential, ReadingTabsEndMarkerAndLongLines) {
  TempDir dir;
  write_file(dir.file("in.txt"), "a\tb\r\n0123456789ABC\nlast\r\n\x1Agone\r\n");
  FcdFile f(dir.file("in.txt"), 10);
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.record(), "a       b ");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.record(), "0123456789");
  ASSERT_EQ(f.op(kOpReadNext), "00") << "the rest of a long line is the next record";
  EXPECT_EQ(f.record(), "ABC       ");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.record(), "last      ");
  EXPECT_EQ(f.op(kOpReadNext), "10") << "0x1A ends the data";
  EXPECT_EQ(f.op(kOpReadNext), "46");
  EXPECT_EQ(f.op(kOpClose), "00");
}

TEST(LineSequential, ExtendDropsAClosingEndMarker) {
  TempDir dir;
  write_file(dir.file("e.txt"), "one\r\n\x1A");
  FcdFile f(dir.file("e.txt"), 20);
  ASSERT_EQ(f.op(kOpOpenExtend), "00");
  ASSERT_EQ(f.write("two"), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(dir.file("e.txt")), "one\r\ntwo\r\n");
}

TEST(LineSequential, RewriteKeepsTheLineLength) {
  TempDir dir;
  write_file(dir.file("r.txt"), "hello\r\nworld\r\n");
  FcdFile f(dir.file("r.txt"), 10);
  ASSERT_EQ(f.op(kOpOpenIo), "00");
  EXPECT_EQ(f.write("hi", kOpRewrite), "43") << "no read before";
  ASSERT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.write("toolong", kOpRewrite), "44");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.write("hi", kOpRewrite), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(dir.file("r.txt")), "hello\r\nhi   \r\n");
}

TEST(LineSequential, OpenStatuses) {
  TempDir dir;
  const struct {
    std::string name;
    uint16_t op;
    const char* status;
  } cases[] = {
      {dir.file("missing.txt"), kOpOpenInput, "35"},
      {":CI", kOpOpenOutput, "9/037"},
      {":CO", kOpOpenInput, "9/037"},
      {dir.file("x.txt[PRINTER]"), kOpOpenOutput, "9/004"},
      {"", kOpOpenOutput, "9/104"},
      {"NUL", kOpOpenOutput, "00"},
      {dir.file("new.txt"), kOpOpenIo, "05"},
  };
  for (const auto& c : cases) {
    FcdFile f(c.name, 10);
    EXPECT_EQ(f.op(c.op), c.status) << c.name;
    if (f.fcd().open_mode != qx::fh::kClosed) f.op(kOpClose);
  }
  FcdFile twice(dir.file("t.txt"), 10);
  ASSERT_EQ(twice.op(kOpOpenOutput), "00");
  EXPECT_EQ(twice.op(kOpOpenOutput), "41");
  EXPECT_EQ(twice.op(kOpClose), "00");
  EXPECT_EQ(twice.op(kOpClose), "42");
}

TEST(LineSequential, OptionalFileThatIsMissing) {
  TempDir dir;
  FcdFile f(dir.file("none.txt"), 10);
  f.fcd().file_options |= qx::fh::kFileOptional;
  EXPECT_EQ(f.op(kOpOpenInput), "05");
  EXPECT_EQ(f.op(kOpReadNext), "10");
  EXPECT_EQ(f.op(kOpClose), "00");
}

TEST(LineSequential, Ansi74StatusesWhenTheFcdAsksForThem) {
  TempDir dir;
  FcdFile f(dir.file("missing.txt"), 10);
  f.fcd().status_type = 0;
  EXPECT_EQ(f.op(kOpOpenInput), "9/013");
}

TEST(LineSequential, PositionedWrites) {
  TempDir dir;
  FcdFile f(dir.file("p.txt"), 10);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  qx::store_be16(f.fcd().key_or_lines, 2);
  ASSERT_EQ(f.write("a", qx::fh::kOpWriteAfterLines), "00");   // 2 advances, then the line
  ASSERT_EQ(f.write("b", qx::fh::kOpWriteBeforeLines), "00");  // the line, then 2 advances
  ASSERT_EQ(f.write("c", qx::fh::kOpWriteAfterPage), "00");
  ASSERT_EQ(f.write("1d", qx::fh::kOpWriteCarriageControl), "00");  // '1': channel 1
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(dir.file("p.txt")), "\n\na\rb\r\n\n\x0c" "c\r\x0c" "d\r");
}

// The printer line number and the handler flags are separate FCD bytes:
// counting lines never makes a disk file look like a pipe or a member.
TEST(LineSequential, LineNumberLeavesTheHandlerFlagsAlone) {
  TempDir dir;
  FcdFile f(dir.file("n.txt"), 10);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  EXPECT_EQ(f.fcd().handler_flags, 0);
  EXPECT_EQ(qx::load_be16(f.fcd().ls_line_number), 1);
  qx::store_be16(f.fcd().key_or_lines, 3);
  ASSERT_EQ(f.write("a", qx::fh::kOpWriteAfterLines), "00");
  EXPECT_EQ(qx::load_be16(f.fcd().ls_line_number), 4);
  EXPECT_EQ(f.fcd().handler_flags, 0);
  ASSERT_EQ(f.op(kOpClose), "00");
}

// A WRITE that fails leaves nothing of its record behind, however much of
// the full buffer the failing write took: the earlier records all reach
// the file, the failed one not at all.
TEST(LineSequential, AFailedWriteLeavesNothingOfItsRecord) {
  const std::string old_line = std::string(98, 'o');  // 100 bytes with CR LF
  for (size_t taken : {size_t{0}, size_t{3000}, size_t{4050}}) {
    TempDir dir;
    FcdFile f(dir.file("w.txt"), 100);
    ASSERT_EQ(f.op(kOpOpenOutput), "00");
    std::string expected;
    for (int i = 0; i < 40; ++i) {  // 4000 bytes waiting
      ASSERT_EQ(f.write(old_line), "00");
      expected += old_line + "\r\n";
    }
    {
      platform::ScopedFault full(platform::FaultPoint::kWrite,
                                 platform::Fault{platform::kErrorDiskFull, 0, 1, taken});
      EXPECT_EQ(f.write(std::string(98, 'F')), "9/007") << taken;
    }
    ASSERT_EQ(f.write("next"), "00");
    ASSERT_EQ(f.op(kOpClose), "00");
    EXPECT_EQ(read_file(dir.file("w.txt")), expected + "next\r\n") << "fault after " << taken;
  }
}

TEST(LineSequential, VariableRecordLongerThanTheMaximumIsRefused) {
  TempDir dir;
  FcdFile f(dir.file("v.txt"), 8);
  f.fcd().recording_mode = 1;
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  qx::store_be16(f.fcd().record_length, 28);
  EXPECT_EQ(f.op(qx::fh::kOpWrite), "44");
  qx::store_be16(f.fcd().record_length, 8);
  EXPECT_EQ(f.write("12345678"), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(dir.file("v.txt")), "12345678\r\n");
}

// REWRITE puts the record in the file as WRITE does: with null insertion a
// record holding a line feed stays one line, and a record whose encoded
// form no longer fits the old line is refused with the file unchanged.
TEST(LineSequential, RewriteEncodesAsWriteDoes) {
  SwitchGuard guard;
  qx::rt::apply_switch_text("+N");
  TempDir dir;
  const std::string content("a\x00\x0A" "b\r\nnext\r\n", 11);
  write_file(dir.file("n.txt"), content);
  FcdFile f(dir.file("n.txt"), 6);
  ASSERT_EQ(f.op(kOpOpenIo), "00");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.record(), "a\nb   ");
  EXPECT_EQ(f.op(kOpRewrite), "00") << "the record read, unchanged";
  ASSERT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.write("\x01\x02\x03", kOpRewrite), "44") << "six bytes encoded, four in the line";
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(dir.file("n.txt")), content);
}

// A name longer than 255 characters is never cut to another file's name.
TEST(LineSequential, OverlongNameIsRefusedNotCut) {
  TempDir dir;
  std::string name = dir.path() + "/" + std::string(256 - dir.path().size() - 1, 'n');
  ASSERT_EQ(name.size(), 256u);
  std::string cut = name.substr(0, 255);
  write_file(cut, "victim\r\n");
  for (uint16_t op : {kOpOpenInput, kOpOpenOutput, kOpOpenExtend, qx::fh::kOpDeleteFile}) {
    FcdFile f(name, 10);
    EXPECT_EQ(f.op(op), "9/188") << std::hex << op;
    if (f.fcd().open_mode != qx::fh::kClosed) f.op(kOpClose);
  }
  EXPECT_EQ(read_file(cut), "victim\r\n");
}

// Two handles on one file: a rewrite through one reaches what the other
// reads next, although the other had read the line ahead already.
TEST(LineSequential, RewriteReachesAnotherHandlesReadAhead) {
  TempDir dir;
  write_file(dir.file("s.txt"), "aaa\r\nbbb\r\n");
  FcdFile reader(dir.file("s.txt"), 3);
  ASSERT_EQ(reader.op(kOpOpenInput), "00");
  ASSERT_EQ(reader.op(kOpReadNext), "00");
  EXPECT_EQ(reader.record(), "aaa");
  FcdFile writer(dir.file("s.txt"), 3);
  writer.fcd().lock_mode = qx::fh::kLockManual;  // shared
  ASSERT_EQ(writer.op(kOpOpenIo), "00");
  ASSERT_EQ(writer.op(kOpReadNext), "00");
  ASSERT_EQ(writer.op(kOpReadNext), "00");
  ASSERT_EQ(writer.write("BBB", kOpRewrite), "00");
  ASSERT_EQ(reader.op(kOpReadNext), "00");
  EXPECT_EQ(reader.record(), "BBB");
  EXPECT_EQ(writer.op(kOpClose), "00");
  EXPECT_EQ(reader.op(kOpClose), "00");
}

// The date-and-time function of the command-line service asks whether the
// file is a library member; many line advances do not make it look like one.
TEST(LineSequential, ManyLineAdvancesDoNotMakeTheFileAMember) {
  qx::rt::ensure_initialised();  // the service's file functions join at start-up
  TempDir dir;
  FcdFile f(dir.file("adv.txt"), 10);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  qx::store_be16(f.fcd().key_or_lines, 1);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(f.write("x", qx::fh::kOpWriteBeforeLines), "00");
  uint8_t result[8] = {};
  EXPECT_EQ(qx::rt::cli_service(result, 23, reinterpret_cast<uint8_t*>(&f.fcd())), 0);
  EXPECT_EQ(f.op(kOpClose), "00");
}

TEST(LineSequential, ExtendEndsWhenTheFileSizeCannotBeHad) {
  TempDir dir;
  write_file(dir.file("x.txt"), "abc\r\n");
  FcdFile f(dir.file("x.txt"), 10);
  {
    platform::ScopedFault fault(platform::FaultPoint::kSize, platform::Fault{platform::kErrorAccessDenied});
    EXPECT_EQ(f.op(kOpOpenExtend), "9/037");
  }
  EXPECT_EQ(f.fcd().open_mode, qx::fh::kClosed);
  EXPECT_EQ(f.write("d"), "48") << "not open";
  ASSERT_EQ(f.op(kOpOpenExtend), "00");
  ASSERT_EQ(f.write("d"), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(dir.file("x.txt")), "abc\r\nd\r\n");
}

// Commit and rollback send the unlock operation to the files open I-O: the
// I-O file's status shows the answer, the input file's stays as it was.
TEST(LineSequential, CommitAndRollbackReachTheFilesOpenInputOutput) {
  for (uint16_t request : {qx::fh::kOpCommit, qx::fh::kOpRollback}) {
    TempDir dir;
    write_file(dir.file("io.txt"), "x\r\n");
    write_file(dir.file("in.txt"), "y\r\n");
    FcdFile io(dir.file("io.txt"), 4), in(dir.file("in.txt"), 4), any("", 4);
    ASSERT_EQ(io.op(kOpOpenIo), "00");
    ASSERT_EQ(in.op(kOpOpenInput), "00");
    for (FcdFile* f : {&io, &in}) {
      ASSERT_EQ(f->op(kOpReadNext), "00");
      ASSERT_EQ(f->op(kOpReadNext), "10");
    }
    any.op(request);
    EXPECT_EQ(io.status(), "00") << std::hex << request;
    EXPECT_EQ(in.status(), "10");
    EXPECT_EQ(io.op(kOpClose), "00");
    EXPECT_EQ(in.op(kOpClose), "00");
  }
}

}  // namespace
