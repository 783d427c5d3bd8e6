// The faults of the written rules that the module mends, each shown by a
// case that fails without the mend.
#include <gtest/gtest.h>

#include "filehandler/module/byte_file.h"
#include "library/file_details.h"
#include "runtime/environment.h"
#include "runtime/program_table.h"
#include "tests/filehandler/fcd_fixture.h"
#include "tests/filehandler/module/module_fixture.h"

namespace {

using qx::fh::kOpClose;
using qx::fh::kOpOpenExtend;
using qx::fh::kOpOpenInput;
using qx::fh::kOpOpenIo;
using qx::fh::kOpOpenOutput;
using qx::fh::kOpReadNext;
using qx::fh::kOpRewrite;
using qx::fh::module::byte_file_faults;
using qxtest::ModuleFile;
using qxtest::ModuleTest;
using qxtest::read_file;
using qxtest::write_file;

// Trailing 0x1A bytes of a record file whose size is a multiple of 128 are
// data: they are read and EXTEND writes after them.
TEST_F(ModuleTest, EndMarkersAreDataInRecordFiles) {
  std::string image = std::string(96, 'r') + std::string(27, 'x') + std::string(5, '\x1a');
  write_file(path("eof.dat"), image);
  ModuleFile f(path("eof.dat"), 32);
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  std::string got;
  while (f.op(kOpReadNext) == "00") got += f.record();
  EXPECT_EQ(got, image);
  ASSERT_EQ(f.op(kOpClose), "00");
  ASSERT_EQ(f.op(kOpOpenExtend), "00");
  ASSERT_EQ(f.write("new"), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(path("eof.dat")), image + "new" + std::string(29, ' '));
}

// The query recognises the module's own indexed files (formats 3 and 4).
TEST_F(ModuleTest, QueryRecognisesHeadersOfEveryOwnFormat) {
  const struct {
    uint8_t format;
    uint8_t organisation;  // what the query finds
  } cases[] = {{0, 2}, {1, 2}, {3, 2}, {4, 2}, {2, 1}, {5, 1}};
  for (const auto& c : cases) {
    std::string h(256, '\0');
    h[0] = 0x30;
    h[1] = 0x7E;
    h[37] = 0x3E;
    h[39] = 2;  // indexed
    h[43] = static_cast<char>(c.format);
    h[48] = 1;
    h[57] = 50;
    write_file(path("q.dat"), h);
    ModuleFile f(path("q.dat"), 10, qx::fh::kOrganisationFromFile);
    EXPECT_EQ(f.op(qx::fh::kOpQuery), "00");
    EXPECT_EQ(f.fcd().organisation, c.organisation) << "format " << int(c.format);
    if (c.organisation == 2) {
      EXPECT_EQ(f.fcd().file_format, c.format);
      EXPECT_EQ(qx::load_be16(f.fcd().max_record_length), 50);
    }
  }
}

// CLOSE and delete removes the file opened, whatever the FCD's name area
// says by then.
TEST_F(ModuleTest, CloseAndDeleteRemovesTheFileResolvedAtOpen) {
  write_file(path("b.dat"), "keep me");
  ModuleFile f(path("a.dat"), 10);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  ASSERT_EQ(f.write("gone"), "00");
  f.set_name(path("b.dat"));
  qx::store_be16(f.fcd().name_length, 3);  // as a position estimate would leave it
  EXPECT_EQ(f.op(qx::fh::kOpCloseAndDelete), "00");
  EXPECT_EQ(read_file(path("b.dat")), "keep me");
  ModuleFile probe(path("a.dat"), 10);
  EXPECT_EQ(probe.op(kOpOpenInput), "35") << "a.dat was deleted";
}

// Request 0002 makes a record the end; CLOSE cuts the old records behind it.
TEST_F(ModuleTest, SetEndCutsTheFileAtClose) {
  write_file(path("e.dat"), "aaaabbbbccccdddd");
  ModuleFile f(path("e.dat"), 4);
  ASSERT_EQ(f.op(kOpOpenIo), "00");
  qx::store_be32(f.fcd().relative_key, 3);
  ASSERT_EQ(f.op(0x0002), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(path("e.dat")), "aaaabbbb");
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.op(kOpReadNext), "10");
  ASSERT_EQ(f.op(kOpClose), "00");
  // 0000 and 0001 number the records from 1.
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  qx::store_be32(f.fcd().relative_key, 2);
  ASSERT_EQ(f.op(0x0001), "00");
  ASSERT_EQ(f.op(0x0000), "00");
  EXPECT_EQ(qx::load_be32(f.fcd().relative_key), 2u);
  ASSERT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.record(), "bbbb");
  ASSERT_EQ(f.op(kOpClose), "00");
}

// A record of 0 bytes rewritten in the middle of a file: its slot is
// written in one call, never as a 0-byte write (which would end the file).
TEST_F(ModuleTest, RewritingAnEmptyRecordKeepsTheRest) {
  ModuleFile f(path("z.dat"), 20, 1, 1);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  ASSERT_EQ(f.write(""), "00");
  ASSERT_EQ(f.write("abc"), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  ASSERT_EQ(f.op(kOpOpenIo), "00");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.record(), "");
  ASSERT_EQ(f.write("", kOpRewrite), "00");
  ASSERT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.record(), "abc");
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(path("z.dat")).size(), 128u + 8 + 8);
}

class DiskFull : public ModuleTest {
 protected:
  void TearDown() override {
    byte_file_faults() = {};
    ModuleTest::TearDown();
  }
  static void fail_writes(int times, uint32_t bytes) { byte_file_faults() = {times, bytes}; }
};

// The size of a file another opener holds with deny modes (read through
// the file's details, which deny modes do not block).
uint64_t size_on_disk(const std::string& name) {
  qx::lib::FileDetailsRecord details;
  std::string terminated = name + ' ';
  if (CBL_CHECK_FILE_EXIST(terminated.c_str(), &details) != 0) return ~0ull;
  return qx::load_be64(details.size);
}

std::string record_of(int i, size_t n) {
  std::string r = "record " + std::to_string(i);
  r.resize(n, '.');
  return r;
}

// Buffered records: the failed record never appears, the file on disk ends
// at its last complete record, and the buffer is kept for a later write.
TEST_F(DiskFull, ABufferedWriteThatFailsLeavesCompleteRecords) {
  ModuleFile f(path("full.dat"), 100);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  for (int i = 1; i <= 40; ++i) ASSERT_EQ(f.write(record_of(i, 100)), "00");
  fail_writes(5, 250);
  EXPECT_EQ(f.write(record_of(41, 100)), "9/007");
  EXPECT_EQ(f.record(), record_of(41, 100)) << "the record area is unchanged";
  EXPECT_EQ(size_on_disk(path("full.dat")), 0u) << "no part of a record on disk";
  byte_file_faults() = {};
  ASSERT_EQ(f.write(record_of(42, 100)), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  std::string expected;
  for (int i = 1; i <= 40; ++i) expected += record_of(i, 100);
  expected += record_of(42, 100);
  EXPECT_EQ(read_file(path("full.dat")), expected);
}

TEST_F(DiskFull, ADirectWriteThatFailsIsCutBackAndCloseCanBeRetried) {
  ModuleFile f(path("big.dat"), 5000);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  ASSERT_EQ(f.write(record_of(1, 5000)), "00");
  fail_writes(5, 1000);
  EXPECT_EQ(f.write(record_of(2, 5000)), "9/007");
  EXPECT_EQ(size_on_disk(path("big.dat")), 5000u);
  byte_file_faults() = {};
  ASSERT_EQ(f.write(record_of(3, 5000)), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(path("big.dat")), record_of(1, 5000) + record_of(3, 5000));

  ModuleFile g(path("small.dat"), 10);
  ASSERT_EQ(g.op(kOpOpenOutput), "00");
  ASSERT_EQ(g.write("pending"), "00");
  fail_writes(5, 3);
  EXPECT_EQ(g.op(kOpClose), "9/007");
  EXPECT_NE(g.fcd().open_mode, qx::fh::kClosed) << "the file stays open";
  byte_file_faults() = {};
  EXPECT_EQ(g.op(kOpClose), "00");
  EXPECT_EQ(read_file(path("small.dat")), "pending   ");
}

TEST_F(DiskFull, ByteStreamWritesAreTriedFiveTimes) {
  for (int failures : {4, 5}) {
    ModuleFile f(path("t.dat"), 5000);
    ASSERT_EQ(f.op(kOpOpenOutput), "00");
    fail_writes(failures, 0);
    EXPECT_EQ(f.write("x"), failures < 5 ? "00" : "9/007") << failures;
    byte_file_faults() = {};
    ASSERT_EQ(f.op(kOpClose), "00");
  }
}

// Under record locking nothing comes from a buffer that another opener
// may have changed.
TEST_F(ModuleTest, SharedFilesWithLockingAreNotReadFromTheBuffer) {
  write_file(path("s.dat"), "rec1      rec2      rec3      ");
  ModuleFile reader(path("s.dat"), 10), writer(path("s.dat"), 10);
  reader.fcd().lock_mode = qx::fh::kLockManual;
  writer.fcd().lock_mode = qx::fh::kLockManual;
  ASSERT_EQ(reader.op(kOpOpenInput), "00");
  ASSERT_EQ(writer.op(kOpOpenIo), "00");
  ASSERT_EQ(reader.op(kOpReadNext), "00");
  ASSERT_EQ(writer.op(kOpReadNext), "00");
  ASSERT_EQ(writer.op(kOpReadNext), "00");
  ASSERT_EQ(writer.write("CHANGED", kOpRewrite), "00");
  ASSERT_EQ(reader.op(kOpReadNext), "00");
  EXPECT_EQ(reader.record(), "CHANGED   ");
  EXPECT_EQ(reader.op(kOpClose), "00");
  EXPECT_EQ(writer.op(kOpClose), "00");
}

// A test compression routine: trailing spaces go, a 2-byte length of what
// is left comes first. Function 1 compresses, 2 expands.
int32_t test_compression(int32_t, void** p) {
  uint8_t function = *static_cast<uint8_t*>(p[0]);
  const uint8_t* in = static_cast<const uint8_t*>(p[1]);
  uint32_t n = qx::load_be32(p[2]);
  uint8_t* out = static_cast<uint8_t*>(p[3]);
  uint32_t room = qx::load_be32(p[4]);
  uint32_t produced;
  if (function == 1) {
    uint32_t keep = n;
    while (keep > 0 && in[keep - 1] == ' ') --keep;
    produced = keep + 4;
    if (produced > room) return 1;
    qx::store_be16(out, static_cast<uint16_t>(n));
    qx::store_be16(out + 2, static_cast<uint16_t>(keep));
    std::memcpy(out + 4, in, keep);
  } else {
    if (n < 4) return 1;
    produced = qx::load_be16(in);
    uint32_t keep = qx::load_be16(in + 2);
    if (produced > room) {
      qx::store_be32(p[4], produced);  // reports more than the room
      return 0;
    }
    std::memcpy(out, in + 4, keep);
    std::memset(out + keep, ' ', produced - keep);
  }
  qx::store_be32(p[4], produced);
  return 0;
}

// Reports a compressed length far beyond the room it was given.
int32_t oversized_compression(int32_t, void** p) {
  qx::store_be32(p[4], 0x10000);
  return 0;
}

class Compression : public ModuleTest {
 protected:
  static void SetUpTestSuite() {
    qx::rt::add_program_entry("CBL_DATA_COMPRESS_001", qx::rt::kEntryCode,
                              reinterpret_cast<void*>(&test_compression));
    qx::rt::add_program_entry("CBL_DATA_COMPRESS_002", qx::rt::kEntryCode,
                              reinterpret_cast<void*>(&oversized_compression));
  }
};

TEST_F(Compression, RecordsRoundTripThroughTheRoutine) {
  ModuleFile f(path("c.dat"), 60, 1, 0);
  f.fcd().compression = 1;
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  ASSERT_EQ(f.write("short"), "00");
  ASSERT_EQ(f.write("second record"), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  std::string image = read_file(path("c.dat"));
  EXPECT_EQ(image[41], 1) << "the routine number is in the header";
  EXPECT_EQ(image.size(), 128u + 12 + 20) << "slots hold the compressed bytes";
  ModuleFile g(path("c.dat"), 60, 1, 0);
  ASSERT_EQ(g.op(kOpOpenInput), "00");
  EXPECT_EQ(g.fcd().compression, 1);
  ASSERT_EQ(g.op(kOpReadNext), "00");
  EXPECT_EQ(g.record(), std::string("short") + std::string(55, ' '));
  ASSERT_EQ(g.op(kOpReadNext), "00");
  EXPECT_EQ(g.record().substr(0, 13), "second record");
  EXPECT_EQ(g.op(kOpReadNext), "10");
  ASSERT_EQ(g.op(kOpClose), "00");
}

TEST_F(Compression, LengthsThatCannotBeHeldGive9126And9018) {
  // The worst case of a 3700-byte record does not fit a 12-bit length.
  ModuleFile big(path("big.dat"), 3700, 1, 1);
  big.fcd().compression = 1;
  EXPECT_EQ(big.op(kOpOpenOutput), "9/126");
  ModuleFile fits(path("fits.dat"), 3600, 1, 1);
  fits.fcd().compression = 1;
  EXPECT_EQ(fits.op(kOpOpenOutput), "00");
  EXPECT_EQ(fits.op(kOpClose), "00");

  ModuleFile over(path("over.dat"), 40, 1, 1);
  over.fcd().compression = 2;
  ASSERT_EQ(over.op(kOpOpenOutput), "00");
  EXPECT_EQ(over.write("anything"), "9/126");
  ASSERT_EQ(over.op(kOpClose), "00");
  EXPECT_EQ(read_file(path("over.dat")).size(), 128u) << "nothing was written";

  // A slot whose expansion is longer than the file's maximum.
  ModuleFile w(path("x.dat"), 40, 1, 1);
  w.fcd().compression = 1;
  ASSERT_EQ(w.op(kOpOpenOutput), "00");
  ASSERT_EQ(w.write("abc"), "00");
  ASSERT_EQ(w.op(kOpClose), "00");
  std::string image = read_file(path("x.dat"));
  image[128 + 2] = 0x7F;  // the stored original length: far above 40
  write_file(path("x.dat"), image);
  ModuleFile r(path("x.dat"), 40, 1, 1);
  ASSERT_EQ(r.op(kOpOpenInput), "00");
  EXPECT_EQ(r.op(kOpReadNext), "9/018");
  ASSERT_EQ(r.op(kOpClose), "00");

  ModuleFile missing(path("m.dat"), 40, 1, 1);
  missing.fcd().compression = 99;
  ASSERT_EQ(missing.op(kOpOpenOutput), "00");
  EXPECT_EQ(missing.write("x"), "9/173") << "no routine 99";
  ASSERT_EQ(missing.op(kOpClose), "00");
}

TEST_F(ModuleTest, NameExpansionsThatPassTheBufferGive9004) {
  ASSERT_EQ(qx::rt::set_variable("LONGDIR", std::string(250, 'd')), 0u);
  ModuleFile dollar("$LONGDIR/file.dat", 10);
  EXPECT_EQ(dollar.op(kOpOpenOutput), "9/004");
  ASSERT_EQ(qx::rt::set_variable("LONGNAME", std::string(300, 'n')), 0u);
  ModuleFile whole("LONGNAME", 10);
  EXPECT_EQ(whole.op(kOpOpenOutput), "9/004");
  ASSERT_EQ(qx::rt::set_variable("SHORTDIR", dir_.path()), 0u);
  ModuleFile fits("$SHORTDIR/file.dat", 10);
  EXPECT_EQ(fits.op(kOpOpenOutput), "00");
  EXPECT_EQ(fits.op(kOpClose), "00");
  qx::rt::set_variable("LONGDIR", "");
  qx::rt::set_variable("LONGNAME", "");
  qx::rt::set_variable("SHORTDIR", "");
}

TEST_F(ModuleTest, FixedRecordLengthZeroIsRefused) {
  ModuleFile f(path("zero.dat"), 0);
  EXPECT_EQ(f.op(kOpOpenOutput), "39");
  EXPECT_EQ(f.fcd().open_mode, qx::fh::kClosed);
}

// I-O and EXTEND of a missing file create it unless file-option bit 5.
TEST_F(ModuleTest, IoAndExtendCreateAMissingFile) {
  for (uint16_t open : {kOpOpenIo, kOpOpenExtend}) {
    ModuleFile f(path("new.dat"), 10);
    EXPECT_EQ(f.op(open), "00");
    EXPECT_EQ(f.op(kOpClose), "00");
    EXPECT_EQ(read_file(path("new.dat")), "");
    ModuleFile g(path("none.dat"), 10);
    g.fcd().file_options |= qx::fh::kFileNoCreate;
    EXPECT_EQ(g.op(open), "35");
    ModuleFile o(path("opt.dat"), 10);
    o.fcd().file_options |= qx::fh::kFileOptional;
    EXPECT_EQ(o.op(open), "05");
    EXPECT_EQ(o.op(kOpClose), "00");
    std::remove(path("new.dat").c_str());
    std::remove(path("opt.dat").c_str());
  }
  ModuleFile in(path("gone.dat"), 10);
  in.fcd().file_options |= qx::fh::kFileOptional;
  EXPECT_EQ(in.op(kOpOpenInput), "05");
  EXPECT_EQ(in.op(kOpReadNext), "10");
  EXPECT_EQ(in.op(kOpClose), "00");
}

}  // namespace

namespace {

// A file the module wrote in variable format, opened through EXTFH with a
// fixed-format FCD (the built-in handler's path): its header is recognised
// and the OPEN gives "39" instead of reading the header as records.
TEST_F(ModuleTest, TheBuiltInHandlerRecognisesAFileHeader) {
  {
    ModuleFile w(path("hdr.dat"), 64, 1, 1);
    ASSERT_EQ(w.op(qx::fh::kOpOpenOutput), "00");
    ASSERT_EQ(w.write("a record"), "00");
    ASSERT_EQ(w.op(qx::fh::kOpClose), "00");
  }
  for (uint16_t open : {qx::fh::kOpOpenInput, qx::fh::kOpOpenIo, qx::fh::kOpOpenExtend}) {
    qxtest::FcdFile f(path("hdr.dat"), 64, qx::fh::kRecordSequential);
    EXPECT_EQ(f.op(open), "39") << std::hex << open;
    EXPECT_EQ(f.fcd().open_mode, qx::fh::kClosed);
  }
  // A plain fixed-format file of the same size opens as before.
  write_file(path("plain.dat"), std::string(128, 'p'));
  qxtest::FcdFile p(path("plain.dat"), 64, qx::fh::kRecordSequential);
  EXPECT_EQ(p.op(qx::fh::kOpOpenInput), "00");
  EXPECT_EQ(p.op(qx::fh::kOpReadNext), "00");
  EXPECT_EQ(p.op(qx::fh::kOpClose), "00");
}

}  // namespace
