// The built-in record-sequential handler through EXTFH: file images
// compared whole, reversed reads, short records, printer files and their
// suffixes, reel and unit closes, the buffer and REWRITE, steps, locks
// between two opens, and multiple-unit volumes.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "filehandler/frontend/extfh.h"
#include "filehandler/frontend/record_sequential/rs_file.h"
#include "platform/file_system.h"
#include "runtime/big_endian.h"
#include "tests/filehandler/fcd_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace qx::fh;
using qxtest::FcdFile;
using qxtest::read_file;
using qxtest::TempDir;
using qxtest::write_file;

// Drives the handler through a file control block held by Seq and compares the status text that op
// and write return. make_file builds input through the handler itself, while read_file and
// write_file go straight to the disk, so layout and behaviour are tested apart. Order matters
// within a test: the position, the last read and the open state carry over from one call to the
// next, even across a close and reopen of one Seq. The MultiUnit tests also share the global queue
// g_answers, from which next_answer supplies the handler with volume names.
constexpr uint16_t kOpReadNextLocked = 0xFAD8;
constexpr uint16_t kOpReadDirect = 0xFAC9;
constexpr uint16_t kOpStepNext = 0xFACA;
constexpr uint16_t kOpStepPrevious = 0xFACB;
constexpr uint16_t kOpStepFirst = 0xFACC;
constexpr uint16_t kOpStepLast = 0xFACD;
constexpr uint16_t kOpCloseReel = 0xFA84;

class Seq : public FcdFile {
 public:
  explicit Seq(const std::string& name, uint16_t length = 10)
      : FcdFile(name, length, kRecordSequential) {}
  // Gives the first n bytes of the record area. The area is as long as the record, so callers that
  // pass the length of the expected text leave the padding out of the comparison.
  std::string text(size_t n = 10) { return record().substr(0, n); }
};

// Builds the expected file image by padding each text with spaces to the record length and joining
// them with no separator. A longer text would be cut, so {"A", "B"} with length 10 gives 20 bytes.
std::string records(const std::vector<std::string>& texts, size_t length = 10) {
  std::string image;
  // Taken by value because resize changes the string.
  for (std::string t : texts) {
    t.resize(length, ' ');
    image += t;
  }
  return image;
}

// ASSERT_EQ returns from this helper alone, so after a failure here the calling test carries on
// and its own checks run against an incomplete file.
void make_file(const std::string& path, const std::vector<std::string>& texts) {
  Seq f(path);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  for (const std::string& t : texts) ASSERT_EQ(f.write(t), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
}

TEST(RecordSequentialBuiltin, RecordsBackToBackAndReadReversed) {
  TempDir dir;
  make_file(dir.file("s.dat"), {"ONE", "TWO", "THREE"});
  EXPECT_EQ(read_file(dir.file("s.dat")), records({"ONE", "TWO", "THREE"}));
  Seq f(dir.file("s.dat"));
  ASSERT_EQ(f.op(kOpOpenInputReversed), "00");
  for (const char* want : {"THREE", "TWO", "ONE"}) {
    EXPECT_EQ(f.op(kOpReadNext), "00");
    EXPECT_EQ(f.text(std::strlen(want)), want);
  }
  // Past the first record, a reversed read reports the same end of file as a forward read past the
  // last one.
  EXPECT_EQ(f.op(kOpReadNext), "10");
  ASSERT_EQ(f.op(kOpClose), "00");
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  for (const char* want : {"ONE", "TWO", "THREE"}) {
    EXPECT_EQ(f.op(kOpReadNext), "00");
    EXPECT_EQ(f.text(std::strlen(want)), want);
  }
  EXPECT_EQ(f.op(kOpReadNext), "10");
  // The first read past the end gives "10" and uses up the position; a further read has no valid
  // next record and gives "46".
  EXPECT_EQ(f.op(kOpReadNext), "46");
  ASSERT_EQ(f.op(kOpClose), "00");
}

TEST(RecordSequentialBuiltin, AFileThatEndsInsideARecord) {
  TempDir dir;
  // With 10-byte records, 25 bytes are two whole records and 5 bytes over. The forward open
  // accepts that, and the error appears at the third read, which finds just half a record.
  write_file(dir.file("s.dat"), std::string(25, 'x'));
  Seq f(dir.file("s.dat"));
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  EXPECT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.op(kOpReadNext), "9/018");
  ASSERT_EQ(f.op(kOpClose), "00");
  // A reversed read starts from the end and needs whole records to find their starts. As 25 % 10
  // is 5, the open itself fails and the control block stays closed.
  EXPECT_EQ(f.op(kOpOpenInputReversed), "9/185") << "25 bytes are no whole number of records";
  EXPECT_EQ(f.fcd().open_mode, kClosed);
}

TEST(RecordSequentialBuiltin, ExtendAppends) {
  TempDir dir;
  make_file(dir.file("s.dat"), {"A"});
  Seq f(dir.file("s.dat"));
  ASSERT_EQ(f.op(kOpOpenExtend), "00");
  ASSERT_EQ(f.write("B"), "00");
  // The record address is the byte offset of the record just written: "A" fills bytes 0 to 9, so
  // "B" starts at 10.
  EXPECT_EQ(qx::load_be32(f.fcd().record_address), 10u);
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(dir.file("s.dat")), records({"A", "B"}));
}

// Each image starts with the carriage return written at OPEN. A plain WRITE then adds a line feed,
// the text and a carriage return; AFTER 2 lines puts two line feeds before the text, and BEFORE 3
// lines puts three after its carriage return. The record is 10 bytes long, yet no padding follows
// ABC in the file.
TEST(RecordSequentialBuiltin, PrinterFiles) {
  struct Case {
    const char* suffix;
    uint16_t code;
    uint16_t lines;
    const char* image;
  } cases[] = {
      {"[PRINTER]", kOpWrite, 0, "\r\nABC\r"},
      {"(p)", kOpWrite, 0, "\r\nABC\r"},
      {"[]", kOpWrite, 0, "\r\nABC\r"},
      {"(PRINT)", kOpWriteAfterLines, 2, "\r\n\nABC\r"},
      {"[PRINTER]", kOpWriteBeforeLines, 3, "\rABC\r\n\n\n"},
      {"[PRINTER]", kOpWriteAfterPage, 0, "\r\fABC\r"},
      {"[PRINTER]", kOpWriteBeforePage, 0, "\rABC\r\f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.suffix) + " " + std::to_string(c.code));
    TempDir dir;
    // The suffix belongs to the name given to the handler, not to the name on disk, which is why
    // the checks below read plain p.txt.
    Seq f(dir.file("p.txt") + c.suffix);
    ASSERT_EQ(f.op(kOpOpenOutput), "00");
#ifndef _WIN32  // the open file denies other readers there
    EXPECT_EQ(read_file(dir.file("p.txt")), "\r") << "a carriage return at once";
#endif
    // The line count travels in the control block and must be stored before the write. The page
    // and plain writes have 0 here.
    qx::store_be16(f.fcd().key_or_lines, c.lines);
    EXPECT_EQ(f.write("ABC", c.code), "00");
    ASSERT_EQ(f.op(kOpClose), "00");
    EXPECT_EQ(read_file(dir.file("p.txt")), c.image);
  }
  TempDir dir;
  // A bracketed suffix that the handler does not know is an error at OPEN, not part of the file
  // name.
  Seq bad(dir.file("p.txt[PAPER]"));
  EXPECT_EQ(bad.op(kOpOpenOutput), "9/004");
}

TEST(RecordSequentialBuiltin, ReelAndUnitClosesOnAnOrdinaryFile) {
  TempDir dir;
  make_file(dir.file("s.dat"), {"A"});
  Seq f(dir.file("s.dat"));
  // Status "07" is a success: the file has no reel to act on, but the open takes effect, as the
  // later read shows.
  EXPECT_EQ(f.op(kOpOpenInputNoRewind), "07");
  EXPECT_EQ(f.op(kOpCloseReel), "07");
  EXPECT_EQ(f.op(kOpReadNext), "00") << "a reel close leaves the file open";
  // The no-rewind close also answers "07" but really closes the file, unlike the reel close above,
  // so the plain CLOSE that follows finds nothing open.
  EXPECT_EQ(f.op(kOpCloseNoRewind), "07");
  EXPECT_EQ(f.fcd().open_mode, kClosed);
  EXPECT_EQ(f.op(kOpClose), "42");
}

// REWRITE must reach the buffered copy of the record as well as the file.
TEST(RecordSequentialBuiltin, RewriteIsSeenByTheNextReadOfTheRecord) {
  TempDir dir;
  make_file(dir.file("s.dat"), {"ONE", "TWO", "THREE"});
  Seq f(dir.file("s.dat"));
  ASSERT_EQ(f.op(kOpOpenIo), "00");
  EXPECT_EQ(f.op(kOpRewrite), "43") << "no record read yet";
  ASSERT_EQ(f.op(kOpReadNext), "00");
  // Two reads make record 2 the current one, which the REWRITE then replaces. Record 1 was read
  // before it and record 3 lies after it, so a rewrite at the wrong offset would show in the final
  // image.
  ASSERT_EQ(f.op(kOpReadNext), "00");
  ASSERT_EQ(f.write("NEW", kOpRewrite), "00");
  EXPECT_EQ(f.op(kOpRewrite), "43") << "only right after a read";
  // The direct read returns record 2 again, and the steps then reach it from the first record.
  // Both ways must show the new text before CLOSE.
  ASSERT_EQ(f.op(kOpReadDirect), "00");
  EXPECT_EQ(f.text(3), "NEW");
  ASSERT_EQ(f.op(kOpStepFirst), "00");
  EXPECT_EQ(f.text(3), "ONE");
  ASSERT_EQ(f.op(kOpStepNext), "00");
  EXPECT_EQ(f.text(3), "NEW");
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(dir.file("s.dat")), records({"ONE", "NEW", "THREE"}));
}

TEST(RecordSequentialBuiltin, StepsAndPosition) {
  TempDir dir;
  make_file(dir.file("s.dat"), {"R1", "R2", "R3"});
  Seq f(dir.file("s.dat"));
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  EXPECT_EQ(f.op(kOpStepLast), "00");
  EXPECT_EQ(f.text(2), "R3");
  EXPECT_EQ(f.op(kOpStepPrevious), "00");
  EXPECT_EQ(f.text(2), "R2");
  EXPECT_EQ(f.op(kOpStepPrevious), "00");
  EXPECT_EQ(f.text(2), "R1");
  EXPECT_EQ(f.op(kOpStepPrevious), "10");
  // Closing and reopening discards the position that the backward steps left behind, so the second
  // half starts afresh.
  ASSERT_EQ(f.op(kOpClose), "00");
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  EXPECT_EQ(f.op(kOpStepFirst), "00");
  EXPECT_EQ(f.text(2), "R1");
  EXPECT_EQ(f.op(kOpStepNext), "00");
  EXPECT_EQ(f.text(2), "R2");
  // A step does update the record address: it now points at R2, at offset 10, although the next
  // sequential read still starts with R1.
  EXPECT_EQ(qx::load_be32(f.fcd().record_address), 10u);
  EXPECT_EQ(f.op(kOpReadNext), "00") << "steps leave the record number alone";
  EXPECT_EQ(f.text(2), "R1");
  EXPECT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.text(2), "R2");
  // The position reported is the offset of the record last read, R2 at 10, not the offset of the
  // record that would come next at 20.
  EXPECT_EQ(f.op(kOpGetPosition), "00");
  EXPECT_EQ(qx::load_be32(f.fcd().record_address), 10u);
  ASSERT_EQ(f.op(kOpClose), "00");
}

TEST(RecordSequentialBuiltin, ModeAndStateErrors) {
  TempDir dir;
  make_file(dir.file("s.dat"), {"A"});
  Seq f(dir.file("s.dat"));
  EXPECT_EQ(f.op(kOpReadNext), "47");
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  EXPECT_EQ(f.op(kOpOpenInput), "41");
  EXPECT_EQ(f.write("X"), "48");
  // In input mode WRITE and REWRITE are refused with different statuses, "48" and "49", so the
  // mode check has to know which operation was asked for.
  EXPECT_EQ(f.op(kOpRewrite), "49");
  EXPECT_EQ(f.op(kOpReadRandom), "9/161") << "only in record-address mode";
  EXPECT_EQ(f.op(0xFAF0), "9/161");
  ASSERT_EQ(f.op(kOpCloseWithLock), "00");
  // The lock set by the close outlasts it: the same control block can no longer open the file.
  EXPECT_EQ(f.op(kOpOpenInput), "38");

  Seq w(dir.file("w.dat"));
  ASSERT_EQ(w.op(kOpOpenOutput), "00");
  EXPECT_EQ(w.op(kOpReadNext), "47");
  ASSERT_EQ(w.op(kOpClose), "00");
  Seq missing(dir.file("none.dat"));
  EXPECT_EQ(missing.op(kOpOpenInput), "35");
  // The optional flag turns the failed open into "05". The file then counts as open and empty, so
  // the first read gives "10" and CLOSE succeeds.
  missing.fcd().file_options |= kFileOptional;
  EXPECT_EQ(missing.op(kOpOpenInput), "05");
  EXPECT_EQ(missing.op(kOpReadNext), "10");
  EXPECT_EQ(missing.op(kOpClose), "00");
  Seq made(dir.file("new.dat"));
  EXPECT_EQ(made.op(kOpOpenIo), "05") << "I-O creates a missing file";
  ASSERT_EQ(made.op(kOpClose), "00");
  // A fresh control block that was never opened deletes the file by name; the "35" afterwards
  // proves that it is gone.
  Seq deleted(dir.file("new.dat"));
  EXPECT_EQ(deleted.op(kOpDeleteFile), "00");
  EXPECT_EQ(deleted.op(kOpOpenInput), "35");
}

// Device names are matched without regard to case, as :bb and :BB show. A device opened in a
// direction it does not support gives "9/037".
TEST(RecordSequentialBuiltin, DeviceNamesAndTheModesTheyAllow) {
  struct Case {
    const char* name;
    uint16_t open;
    const char* status;
  } cases[] = {
      {":CI", kOpOpenOutput, "9/037"}, {":CO", kOpOpenInput, "9/037"},
      {"lpt1", kOpOpenInput, "9/037"}, {":bb", kOpOpenOutput, "00"},
      {"NUL:", kOpOpenInput, "00"},    {":BB", kOpOpenIo, "00"},
  };
  for (const Case& c : cases) {
    Seq f(c.name);
    EXPECT_EQ(f.op(c.open), c.status) << c.name;
    // The refused opens leave the control block closed, so they skip the transfers. The I-O case
    // is just opened and closed.
    if (f.fcd().open_mode != kClosed) {
      if (c.open == kOpOpenOutput) {
        EXPECT_EQ(f.write("X"), "00");
      }
      if (c.open == kOpOpenInput) {
        EXPECT_EQ(f.op(kOpReadNext), "10") << "the null device is empty";
      }
      EXPECT_EQ(f.op(kOpClose), "00");
    }
  }
}

// Record length 0: refused at OPEN instead of reads that never reach the end.
TEST(RecordSequentialBuiltin, ZeroRecordLengthIsRefusedAtOpen) {
  TempDir dir;
  write_file(dir.file("s.dat"), "abc");
  Seq f(dir.file("s.dat"), 0);
  EXPECT_EQ(f.op(kOpOpenInput), "39");
  // A second refusal with "39", not "41", also shows that the first failed open left nothing open.
  EXPECT_EQ(f.op(kOpOpenInputReversed), "39");
  EXPECT_EQ(f.fcd().open_mode, kClosed);
}

TEST(RecordSequentialBuiltin, RecordLocksBetweenTwoOpens) {
  TempDir dir;
  make_file(dir.file("s.dat"), {"R1", "R2", "R3"});
  Seq a(dir.file("s.dat")), b(dir.file("s.dat"));
  // The lock mode must be in the control block before OPEN. In manual mode a plain READ NEXT takes
  // no lock, which is why b can read R1 after a has read it.
  a.fcd().lock_mode = kLockManual;
  b.fcd().lock_mode = kLockManual;
  ASSERT_EQ(a.op(kOpOpenIo), "00");
  ASSERT_EQ(b.op(kOpOpenIo), "00");
  ASSERT_EQ(a.op(kOpReadNext), "00");
  ASSERT_EQ(a.op(kOpReadNextLocked), "00");
  EXPECT_EQ(b.op(kOpReadNext), "00");
  EXPECT_EQ(b.op(kOpReadNext), "9/068");
  EXPECT_EQ(b.op(kOpReadNext), "9/068") << "the position stays before the locked record";
  // A read refused because of a lock does not count as a read, so there is no current record to
  // rewrite.
  EXPECT_EQ(b.write("X", kOpRewrite), "43");
  EXPECT_EQ(a.op(kOpUnlock), "00");
  EXPECT_EQ(b.op(kOpReadNext), "00");
  EXPECT_EQ(b.text(2), "R2");
  ASSERT_EQ(b.op(kOpClose), "00");
  ASSERT_EQ(a.op(kOpReadNextLocked), "00");
  // Reopening puts b back at the first record, so it reads R1 and R2 before it meets R3, which a
  // has locked by now.
  ASSERT_EQ(b.op(kOpOpenIo), "00");
  ASSERT_EQ(b.op(kOpReadNext), "00");
  ASSERT_EQ(b.op(kOpReadNext), "00");
  EXPECT_EQ(b.op(kOpReadNext), "9/068");
  ASSERT_EQ(a.op(kOpClose), "00");
  EXPECT_EQ(b.op(kOpReadNext), "00") << "CLOSE releases the lock";
  EXPECT_EQ(b.text(2), "R3");
  ASSERT_EQ(b.op(kOpClose), "00");
}

// ---- multiple-unit files

std::deque<std::string> g_answers;
// Hands out the queued answers in order and returns false once none are left, so a request for one
// volume too many gets no answer.
bool next_answer(std::string* line) {
  if (g_answers.empty()) return false;
  *line = g_answers.front();
  g_answers.pop_front();
  return true;
}

// Runs a test in `dir` with volume answers from g_answers.
class MultiUnit : public testing::Test {
 protected:
  void SetUp() override {
    // The tests use relative file names, so they run inside dir_. The old directory is kept
    // because the current directory belongs to the whole process.
    platform::current_directory(&saved_);
    ASSERT_EQ(platform::set_current_directory(dir_.path()), platform::kOk);
    platform::create_directory("v2");
    platform::create_directory("v3");
    qx::fh::rs::set_volume_answer_source(next_answer);
  }
  void TearDown() override {
    // The answer source is global too, so it is taken out again and unused answers are dropped.
    // The old directory is restored here, before the destructor of dir_ runs.
    qx::fh::rs::set_volume_answer_source(nullptr);
    g_answers.clear();
    platform::set_current_directory(saved_);
  }
  std::string header(const std::string& volume) {
    return read_file(volume).substr(0, 256);
  }
  // The header without its date and time.
  static std::string fixed(std::string h) {
    // The text and name fields take 50 + 20 = 70 bytes, and the 14 bytes after them change from
    // run to run. The size test keeps replace from throwing when the file is missing or short.
    if (h.size() >= 84) h.replace(70, 14, 14, '#');
    return h;
  }
  // Formats the 256-byte header with the same 14 marks that fixed puts in. The parameter end is
  // the offset just past the last record, header included: two records of 10 give 256 + 20 = 276.
  // The field widths add up to 256, and the larger buffer leaves room for the terminating null.
  static std::string expected_header(const char* name, int volume, char flag, long end) {
    char h[300];
    std::snprintf(h, sizeof h,
                  "%-50.50s%-20.20s%-14.14s%-44.44s%04d%cN%012ld%06d%06d%-82.82s%-16.16s",
                  "QUANTRELLIX COBOL MULTIPLE UNIT FILE HEADER V2.0. ", name,
                  "##############", "", volume, flag, end, 10, 10, "", " END OF HEADER. ");
    return std::string(h, 256);
  }
  TempDir dir_;
  std::string saved_;
};

TEST_F(MultiUnit, ReelCloseContinuesOnTheNextVolume) {
  g_answers = {"", "v2"};
  {
    Seq f("m.dat[MULTI-REEL]");
    ASSERT_EQ(f.op(kOpOpenOutput), "00");
    ASSERT_EQ(f.write("A1"), "00");
    ASSERT_EQ(f.write("A2"), "00");
    ASSERT_EQ(f.op(kOpCloseReel), "00") << "continues on volume 2";
    ASSERT_EQ(f.write("B1"), "00");
    ASSERT_EQ(f.op(kOpClose), "00");
  }
  // The flag is 'Y' on a volume ended by a reel close and 'N' on the last one. The volume number
  // rises by one for each volume.
  EXPECT_EQ(fixed(header("m.dat")), expected_header("m.dat", 1, 'Y', 276));
  EXPECT_EQ(read_file("m.dat").substr(256), records({"A1", "A2"}));
  EXPECT_EQ(fixed(header("v2/m.dat")), expected_header("m.dat", 2, 'N', 266));
  EXPECT_EQ(read_file("v2/m.dat").substr(256), records({"B1"}));

  g_answers = {"", "v2/"};
  Seq r("m.dat(M)");
  ASSERT_EQ(r.op(kOpOpenInput), "00");
  for (const char* want : {"A1", "A2", "B1"}) {
    EXPECT_EQ(r.op(kOpReadNext), "00");
    EXPECT_EQ(r.text(2), want);
  }
  // Volume 2 is marked as the last, so the end of its records is the end of the file. The queue
  // check below confirms that the two volumes used up both answers.
  EXPECT_EQ(r.op(kOpReadNext), "10");
  ASSERT_EQ(r.op(kOpClose), "00");
  EXPECT_TRUE(g_answers.empty());
}

TEST_F(MultiUnit, AFullVolumeContinuesOnTheNext) {
  // A volume takes 8,388,607 bytes of records: 838,860 records of 10.
  constexpr int kRecords = 838861;
  g_answers = {"", "v2"};
  {
    Seq f("m.dat[MULTI-REEL]");
    ASSERT_EQ(f.op(kOpOpenOutput), "00");
    for (int i = 0; i < kRecords; ++i) {
      std::memcpy(f.record_area(), i == kRecords - 1 ? "LAST      " : "RECORD    ", 10);
      ASSERT_EQ(f.op(kOpWrite), "00") << i;
    }
    ASSERT_EQ(f.op(kOpClose), "00");
  }
  // A volume that ran full is flagged 'A' rather than 'Y'. Its end offset counts the 838,860 whole
  // records, not the full capacity.
  EXPECT_EQ(fixed(header("m.dat")), expected_header("m.dat", 1, 'A', 256 + 8388600));
  // Bytes 70 to 83 are copied from the file itself because they vary; everything around them, with
  // the single record, is compared exactly.
  EXPECT_EQ(read_file("v2/m.dat"), expected_header("m.dat", 2, 'N', 266).substr(0, 70) +
                                        read_file("v2/m.dat").substr(70, 14) +
                                        expected_header("m.dat", 2, 'N', 266).substr(84) +
                                        records({"LAST"}));
  g_answers = {"", "v2"};
  Seq r("m.dat[MULTI-REEL]");
  ASSERT_EQ(r.op(kOpOpenInput), "00");
  int count = 0;
  while (r.op(kOpReadNext) == "00") ++count;
  EXPECT_EQ(r.status(), "10");
  EXPECT_EQ(count, kRecords);
  // The read that reported the end left the record area alone, so it still holds the last record.
  EXPECT_EQ(r.text(4), "LAST");
  ASSERT_EQ(r.op(kOpClose), "00");
}

TEST_F(MultiUnit, AWrongVolumeIsRefusedWith218) {
  g_answers = {"", "v2"};
  {
    Seq f("m.dat[MULTI-REEL]");
    ASSERT_EQ(f.op(kOpOpenOutput), "00");
    ASSERT_EQ(f.write("A1"), "00");
    ASSERT_EQ(f.op(kOpCloseReel), "00");
    ASSERT_EQ(f.write("B1"), "00");
    ASSERT_EQ(f.op(kOpClose), "00");
  }
  g_answers = {"v2"};  // volume 2 offered when volume 1 is expected
  Seq r("m.dat[MULTI-REEL]");
  EXPECT_EQ(r.op(kOpOpenInput), "9/218");
  EXPECT_EQ(r.fcd().open_mode, kClosed);
  // The 300 bytes are more than the 256 of a header, so the refusal comes from the content and not
  // from a short file.
  write_file("bad.dat", std::string(300, 'x'));
  g_answers = {""};
  Seq bad("bad.dat[MULTI-REEL]");
  EXPECT_EQ(bad.op(kOpOpenInput), "9/218") << "no header";
  Seq io("m.dat[MULTI-REEL]");
  EXPECT_EQ(io.op(kOpOpenIo), "37");
  EXPECT_EQ(io.op(kOpOpenInputReversed), "37");
}

}  // namespace
