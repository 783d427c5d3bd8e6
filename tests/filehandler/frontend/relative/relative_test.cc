// The built-in relative handler through EXTFH: slot images compared whole,
// presence, START and READ PREVIOUS, the key limits, locks between two
// opens, and positions beyond 4 GB.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filehandler/frontend/extfh.h"
#include "filehandler/frontend/relative/rel_block_cache.h"
#include "platform/fault.h"
#include "runtime/big_endian.h"
#include "tests/filehandler/fcd_fixture.h"
#include "tests/filehandler/relative_file_ops.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace qx::fh;
using qxtest::FcdFile;
using qxtest::read_file;
using qxtest::TempDir;
using qxtest::write_file;

// Checks relative files at two levels: the status and key that each call leaves in the control
// block, and the exact bytes of the slots on disk. Rel wraps the control block and sets the access
// mode, make_file creates files with chosen keys, and slot and empty_slot build the images to
// compare with. Position, key and last read carry over between calls, so the order within a test
// matters. The RelativeCache tests also change process-wide settings, the block limit and the
// injected faults, which their TearDown puts back.
constexpr uint8_t kRandom = 0x80 | 4;
// Tests that pass 0x80 with neither the 4 nor the 8 get sequential access, where the handler
// assigns the keys itself on WRITE.
constexpr uint8_t kDynamic = 0x80 | 8;

// A relative file of 10-byte records.
class Rel : public qxtest::RelativeFileOps<FcdFile> {
 public:
  explicit Rel(const std::string& name, uint16_t length = 10, uint8_t access = kDynamic)
      : RelativeFileOps(name, length, kRelative) {
    // Set at construction because the access mode has to be in place before OPEN.
    fcd().access_mode = access;
  }
  std::string text(size_t n = 10) { return RelativeFileOps::text(n); }
};

// Builds the image of a present record: the data padded or cut to 10 bytes, then the marker. With
// the default marker a slot takes 12 bytes, so slot k starts at (k - 1) x 12.
std::string slot(const std::string& data, const std::string& marker = "\r\n") {
  std::string s = data;
  s.resize(10, ' ');
  return s + marker;
}
// An absent record is zero throughout, marker included; the marker bytes are what sets a blank
// record apart from an empty slot.
std::string empty_slot(size_t size = 12) { return std::string(size, '\0'); }

// Makes a file whose records are the given keys (text "R<k>").
void make_file(const std::string& path, const std::vector<uint32_t>& keys) {
  // Random access lets the keys come in any order and leave gaps. A repeated key would give "22"
  // and stop the helper.
  Rel f(path, 10, kRandom);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  for (uint32_t k : keys) ASSERT_EQ(f.write_at(k, "R" + std::to_string(k)), "00") << k;
  ASSERT_EQ(f.op(kOpClose), "00");
}

TEST(RelativeBuiltin, SequentialWritesMakeSlotsWithTheirMarker) {
  struct Case {
    uint8_t status_type;
    std::string image;
  } cases[] = {
      {kStatusAnsi85, slot("ONE") + slot("TWO")},
      {kStatusAnsi85 | kStatusLineFeedOnly, slot("ONE", "\n") + slot("TWO", "\n")},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Rel f(dir.file("r.dat"), 10, 0x80);
    f.fcd().status_type = c.status_type;
    ASSERT_EQ(f.op(kOpOpenOutput), "00");
    EXPECT_EQ(f.write("ONE"), "00");
    // Sequential WRITE reports the number it assigned through the key field, counting from 1.
    EXPECT_EQ(f.key(), 1u);
    EXPECT_EQ(f.write("TWO"), "00");
    EXPECT_EQ(f.key(), 2u);
    ASSERT_EQ(f.op(kOpClose), "00");
    EXPECT_EQ(read_file(dir.file("r.dat")), c.image);
  }
}

TEST(RelativeBuiltin, RandomWriteBeyondTheEndLeavesEmptySlots) {
  TempDir dir;
  make_file(dir.file("r.dat"), {5});
  // Key 5 leaves four empty slots in front of it: 4 x 12 = 48 zero bytes.
  EXPECT_EQ(read_file(dir.file("r.dat")), std::string(48, '\0') + slot("R5"));
  Rel f(dir.file("r.dat"));
  ASSERT_EQ(f.op(kOpOpenIo), "00");
  EXPECT_EQ(f.read_at(3), "23");
  EXPECT_EQ(f.read_at(6), "23");
  EXPECT_EQ(f.read_at(0), "23");
  ASSERT_EQ(f.start(0xFAEB, 1), "00");  // back to the start
  EXPECT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.text(2), "R5");
  EXPECT_EQ(f.key(), 5u);
  EXPECT_EQ(f.op(kOpReadNext), "10");
  // A WRITE to an occupied slot is a duplicate, "22", while key 0 names no slot at all and gives
  // "23". Neither one changes the file.
  EXPECT_EQ(f.write_at(5, "X"), "22");
  EXPECT_EQ(f.write_at(0, "X"), "23");
  EXPECT_EQ(f.write_at(2, "R2"), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(dir.file("r.dat")),
            empty_slot() + slot("R2") + empty_slot() + empty_slot() + slot("R5"));
}

// In OUTPUT mode the handler still has to tell filled slots from skipped ones. Slot 2 is passed
// over by the write to 3 and can be filled later, whereas slots 1, 3 and 7 refuse a second write.
TEST(RelativeBuiltin, OutputKnowsItsOwnSlots) {
  TempDir dir;
  Rel f(dir.file("r.dat"), 10, kRandom);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  EXPECT_EQ(f.write_at(3, "R3"), "00");
  EXPECT_EQ(f.write_at(3, "X"), "22");
  EXPECT_EQ(f.write_at(1, "R1"), "00");
  EXPECT_EQ(f.write_at(1, "X"), "22");
  EXPECT_EQ(f.write_at(2, "R2"), "00");
  EXPECT_EQ(f.write_at(7, "R7"), "00");
  EXPECT_EQ(f.write_at(7, "X"), "22");
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(dir.file("r.dat")), slot("R1") + slot("R2") + slot("R3") + empty_slot() +
                                              empty_slot() + empty_slot() + slot("R7"));
}

TEST(RelativeBuiltin, DeleteZeroesTheSlotAndReadNextSkipsIt) {
  TempDir dir;
  make_file(dir.file("r.dat"), {1, 2, 3});
  Rel f(dir.file("r.dat"));
  ASSERT_EQ(f.op(kOpOpenIo), "00");
  EXPECT_EQ(f.read_at(2), "00");
  EXPECT_EQ(f.op(kOpDelete), "00");
  EXPECT_EQ(f.op(kOpDelete), "23") << "the slot is empty now";
  EXPECT_EQ(f.read_at(2), "23");
  // The random read of key 1 also sets the position, so READ NEXT goes on from there, passes the
  // emptied slot 2 and delivers R3.
  EXPECT_EQ(f.read_at(1), "00");
  EXPECT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.text(2), "R3");
  ASSERT_EQ(f.op(kOpClose), "00");
  // DELETE keeps the slot in place, so the later records keep their numbers and the file keeps its
  // size.
  EXPECT_EQ(read_file(dir.file("r.dat")), slot("R1") + empty_slot() + slot("R3"));
}

TEST(RelativeBuiltin, SequentialRewriteNeedsARead) {
  TempDir dir;
  make_file(dir.file("r.dat"), {1, 2});
  Rel f(dir.file("r.dat"), 10, 0x80);
  ASSERT_EQ(f.op(kOpOpenIo), "00");
  EXPECT_EQ(f.write("NEW"), "48") << "no sequential WRITE in I-O";
  EXPECT_EQ(f.op(kOpRewrite), "43") << "rewrite before any read";
  EXPECT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.op(kOpReadNext), "00");
  // The data goes straight into the record area so that op can be called without a key: in
  // sequential access REWRITE replaces the record last read, here number 2.
  std::memcpy(f.record_area(), "SECOND    ", 10);
  EXPECT_EQ(f.op(kOpRewrite), "00");
  EXPECT_EQ(f.op(kOpRewrite), "43") << "only right after a read";
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(dir.file("r.dat")), slot("R1") + slot("SECOND"));
}

TEST(RelativeBuiltin, ExtendContinuesAfterTheLastPresentRecord) {
  TempDir dir;
  make_file(dir.file("r.dat"), {1, 2});
  {
    // Leaves record 1 as the only one present: 2 and 4 are deleted and 3 was never written, but
    // the file is still four slots long.
    Rel f(dir.file("r.dat"));
    ASSERT_EQ(f.op(kOpOpenIo), "00");
    ASSERT_EQ(f.write_at(4, "R4"), "00");
    ASSERT_EQ(f.read_at(4), "00");
    ASSERT_EQ(f.op(kOpDelete), "00");
    ASSERT_EQ(f.read_at(2), "00");
    ASSERT_EQ(f.op(kOpDelete), "00");
    ASSERT_EQ(f.op(kOpClose), "00");
  }
  Rel f(dir.file("r.dat"), 10, 0x80);
  ASSERT_EQ(f.op(kOpOpenExtend), "00");
  EXPECT_EQ(f.write("NEXT"), "00");
  EXPECT_EQ(f.key(), 2u) << "the last two slots were empty";
  ASSERT_EQ(f.op(kOpClose), "00");
  // EXTEND reuses slot 2 and does not cut the file, so the empty slots 3 and 4 remain behind the
  // new record.
  EXPECT_EQ(read_file(dir.file("r.dat")),
            slot("R1") + slot("NEXT") + empty_slot() + empty_slot());
}

TEST(RelativeBuiltin, StartFindsTheRecordThatReadNextDelivers) {
  TempDir dir;
  make_file(dir.file("r.dat"), {2, 4, 6});
  // The rows show how the codes differ on keys 2, 4 and 6: 0xFAE9 wants an equal key, 0xFAEA a
  // greater one, 0xFAEB an equal or greater one, 0xFAFE a smaller one and 0xFAFF an equal or
  // smaller one. From key 5, for example, 0xFAEB finds R6 and 0xFAFF finds R4. The last two choose
  // the nearest record below.
  struct Case {
    uint16_t code;
    uint32_t key;
    const char* status;
    const char* next;  // what READ NEXT then returns
  } cases[] = {
      {0xFAE9, 4, "00", "R4"}, {0xFAE9, 3, "23", nullptr}, {0xFAE9, 0, "23", nullptr},
      {0xFAE9, 9, "23", nullptr}, {0xFAEA, 4, "00", "R6"}, {0xFAEA, 6, "23", nullptr},
      {0xFAEA, 0, "00", "R2"}, {0xFAEB, 4, "00", "R4"}, {0xFAEB, 5, "00", "R6"},
      {0xFAEB, 0, "00", "R2"}, {0xFAEB, 7, "23", nullptr}, {0xFAFE, 4, "00", "R2"},
      {0xFAFE, 2, "23", nullptr}, {0xFAFE, 9, "00", "R6"}, {0xFAFF, 5, "00", "R4"},
      {0xFAFF, 1, "23", nullptr}, {0xFAFF, 0, "23", nullptr}, {0xFAFF, 100, "00", "R6"},
  };
  // One open serves all the cases, so each START must set the position anew, whatever the previous
  // case left, including a failed one.
  Rel f(dir.file("r.dat"));
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code << " key " << std::dec << c.key);
    EXPECT_EQ(f.start(c.code, c.key), c.status);
    EXPECT_EQ(f.key(), c.key) << "START leaves the key alone";
    // A failed START leaves no position worth reading from, so those rows have no expected record.
    if (c.next) {
      EXPECT_EQ(f.op(kOpReadNext), "00");
      EXPECT_EQ(f.text(2), c.next);
    }
  }
  ASSERT_EQ(f.op(kOpClose), "00");
}

TEST(RelativeBuiltin, ReadPrevious) {
  TempDir dir;
  make_file(dir.file("r.dat"), {1, 3, 4});
  Rel f(dir.file("r.dat"));
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  EXPECT_EQ(f.op(kOpReadPrevious), "00") << "right after OPEN: the last record";
  EXPECT_EQ(f.text(2), "R4");
  EXPECT_EQ(f.op(kOpReadPrevious), "00");
  EXPECT_EQ(f.text(2), "R3");
  EXPECT_EQ(f.op(kOpReadPrevious), "00");
  EXPECT_EQ(f.text(2), "R1");
  EXPECT_EQ(f.op(kOpReadPrevious), "10");
  EXPECT_EQ(f.start(0xFAE9, 1), "00");
  EXPECT_EQ(f.op(kOpReadPrevious), "00") << "after START: the record START found";
  EXPECT_EQ(f.text(2), "R1");
  // No record 2 exists, so START settles on 3. READ PREVIOUS delivers that record itself, and READ
  // NEXT then moves on from 3 to 4.
  EXPECT_EQ(f.start(0xFAEB, 2), "00");
  EXPECT_EQ(f.op(kOpReadPrevious), "00");
  EXPECT_EQ(f.text(2), "R3");
  EXPECT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.text(2), "R4");
  ASSERT_EQ(f.op(kOpClose), "00");
}

TEST(RelativeBuiltin, KeyLimitGives14RandomAnd24Sequential) {
  TempDir dir;
  {
    Rel f(dir.file("s.dat"), 10, 0x80);
    // The limit is part of the control block and is set before OPEN. Three writes fill it, the
    // fourth gives "24", and the size stays at 3 x 12 = 36.
    qx::store_be32(f.fcd().largest_relative, 3);
    ASSERT_EQ(f.op(kOpOpenOutput), "00");
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(f.write("S"), "00");
    EXPECT_EQ(f.write("S"), "24");
    ASSERT_EQ(f.op(kOpClose), "00");
    EXPECT_EQ(read_file(dir.file("s.dat")).size(), 36u) << "nothing written beyond the limit";
  }
  Rel f(dir.file("r.dat"), 10, kRandom);
  qx::store_be32(f.fcd().largest_relative, 3);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  // With random access the program supplied the key itself, and the status for a key over the
  // limit is "14". Key 3, the limit itself, is still allowed.
  EXPECT_EQ(f.write_at(4, "X"), "14");
  EXPECT_EQ(f.write_at(3, "X"), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  // A record beyond the program's limit, read sequentially: "14".
  make_file(dir.file("big.dat"), {2, 5});
  // The file was made without this limit. Reading under it delivers record 2, then meets record 5,
  // which is above 3.
  Rel g(dir.file("big.dat"), 10, 0x80);
  qx::store_be32(g.fcd().largest_relative, 3);
  ASSERT_EQ(g.op(kOpOpenInput), "00");
  EXPECT_EQ(g.op(kOpReadNext), "00");
  EXPECT_EQ(g.op(kOpReadNext), "14");
  ASSERT_EQ(g.op(kOpClose), "00");
}

TEST(RelativeBuiltin, ModeAndStateErrors) {
  TempDir dir;
  make_file(dir.file("r.dat"), {1});
  Rel f(dir.file("r.dat"));
  EXPECT_EQ(f.op(kOpReadNext), "47") << "not open";
  EXPECT_EQ(f.op(kOpClose), "42");
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  EXPECT_EQ(f.op(kOpOpenInput), "41");
  EXPECT_EQ(f.write_at(2, "X"), "48");
  EXPECT_EQ(f.op(kOpRewrite), "49");
  EXPECT_EQ(f.op(kOpDelete), "49");
  EXPECT_EQ(f.op(0xFAE2), "9/161") << "no WRITE ADVANCING on relative files";
  EXPECT_EQ(f.op(0xFA84), "9/161");
  ASSERT_EQ(f.op(kOpCloseWithLock), "00");
  EXPECT_EQ(f.op(kOpOpenInput), "38");

  Rel w(dir.file("r.dat"), 10, kRandom);
  ASSERT_EQ(w.op(kOpOpenOutput), "00");
  // OUTPUT mode allows neither READ nor START, and both give the "47" that a file that is not open
  // gives.
  EXPECT_EQ(w.op(kOpReadNext), "47");
  EXPECT_EQ(w.start(0xFAE9, 1), "47");
  ASSERT_EQ(w.op(kOpClose), "00");
  Rel s(dir.file("r.dat"), 10, kRandom);
  ASSERT_EQ(s.op(kOpOpenInput), "00");
  EXPECT_EQ(s.start(0xFAE9, 1), "47") << "no START with random access";
  ASSERT_EQ(s.op(kOpClose), "00");

  Rel missing(dir.file("none.dat"));
  EXPECT_EQ(missing.op(kOpOpenInput), "35");
  missing.fcd().file_options |= kFileOptional;
  // The missing optional file counts as open and empty: reading ends at once and CLOSE works.
  EXPECT_EQ(missing.op(kOpOpenInput), "05");
  EXPECT_EQ(missing.op(kOpReadNext), "10");
  EXPECT_EQ(missing.op(kOpClose), "00");
  Rel bad(dir.file("x.dat[PRINTER]"));
  EXPECT_EQ(bad.op(kOpOpenOutput), "9/004") << "no suffixes on relative files";
}

// Record length 0: refused at OPEN instead of slots that are bare markers.
TEST(RelativeBuiltin, ZeroRecordLengthIsRefusedAtOpen) {
  TempDir dir;
  Rel f(dir.file("r.dat"), 0);
  // The check comes before the file is used, so even an open for output, which needs no existing
  // records, is refused.
  EXPECT_EQ(f.op(kOpOpenOutput), "39");
  EXPECT_EQ(f.fcd().open_mode, kClosed);
}

TEST(RelativeBuiltin, APartialSlotGives30) {
  TempDir dir;
  // Two slots of 12 bytes and one byte more. The third read must report an error, not "10",
  // because the file does not end on a slot boundary.
  write_file(dir.file("r.dat"), slot("A") + slot("B") + "C");
  Rel f(dir.file("r.dat"), 10, 0x80);
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  EXPECT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.op(kOpReadNext), "30");
  ASSERT_EQ(f.op(kOpClose), "00");
}

// Keys above 2^31 - 1 cannot be addressed: refused, nothing written.
TEST(RelativeBuiltin, KeysBeyondTheAddressableRangeAreRefused) {
  TempDir dir;
  make_file(dir.file("r.dat"), {1});
  Rel f(dir.file("r.dat"), 10, kRandom);
  ASSERT_EQ(f.op(kOpOpenIo), "00");
  // 0x80000000 is 2^31, the first key out of range. WRITE reports a boundary error, while READ
  // just finds no such record.
  EXPECT_EQ(f.write_at(0x80000000u, "X"), "24");
  EXPECT_EQ(f.write_at(0xFFFFFFFFu, "X"), "24");
  EXPECT_EQ(f.read_at(0x80000000u), "23");
  ASSERT_EQ(f.op(kOpClose), "00");
  EXPECT_EQ(read_file(dir.file("r.dat")), slot("R1"));
}

TEST(RelativeBuiltin, RecordLocksBetweenTwoOpens) {
  TempDir dir;
  make_file(dir.file("r.dat"), {1, 2, 3});
  Rel a(dir.file("r.dat")), b(dir.file("r.dat"));
  a.fcd().lock_mode = kLockManual;
  b.fcd().lock_mode = kLockManual;
  ASSERT_EQ(a.op(kOpOpenIo), "00");
  ASSERT_EQ(b.op(kOpOpenIo), "00");
  a.key(2);
  ASSERT_EQ(a.op(0xFADA), "00");  // READ RANDOM WITH LOCK
  b.key(2);
  EXPECT_EQ(b.op(kOpReadRandom), "9/068") << "tested against a's lock";
  // A refused random read still fills the record area, so a caller has to look at the status and
  // not at the data.
  EXPECT_EQ(b.text(2), "R2") << "the record area holds the locked record";
  // Writing to the locked slot gives the duplicate status, not the lock status, because the record
  // exists. DELETE on the same key does report the lock.
  EXPECT_EQ(b.write_at(2, "X"), "22");
  b.key(2);
  EXPECT_EQ(b.op(kOpDelete), "9/068");
  b.key(1);
  // This read delivers record 1, and the next one stops at record 2, which a still holds.
  EXPECT_EQ(b.op(kOpReadNext), "00");
  EXPECT_EQ(b.op(kOpReadNext), "9/068");
  EXPECT_EQ(b.op(kOpReadNext), "9/068") << "the position stays before the locked record";
  EXPECT_EQ(a.op(kOpUnlock), "00");
  EXPECT_EQ(b.op(kOpReadNext), "00");
  EXPECT_EQ(b.text(2), "R2");
  // A lock is released at CLOSE.
  a.key(3);
  ASSERT_EQ(a.op(0xFADA), "00");
  b.key(3);
  EXPECT_EQ(b.op(kOpReadRandom), "9/068");
  ASSERT_EQ(a.op(kOpClose), "00");
  // The refused read left b's key at 3, so the same call can simply be repeated once a has closed.
  EXPECT_EQ(b.op(kOpReadRandom), "00");
  ASSERT_EQ(b.op(kOpClose), "00");
}

TEST(RelativeBuiltin, ExclusiveOpenKeepsOthersOut) {
  TempDir dir;
  make_file(dir.file("r.dat"), {1});
  Rel a(dir.file("r.dat")), b(dir.file("r.dat"));
  ASSERT_EQ(a.op(kOpOpenIo), "00") << "I-O without lock bits is exclusive";
  EXPECT_EQ(b.op(kOpOpenInput), "9/065");
  ASSERT_EQ(a.op(kOpClose), "00");
  // The refused open left b closed and usable, so the same control block opens normally once a has
  // let go.
  EXPECT_EQ(b.op(kOpOpenInput), "00");
  ASSERT_EQ(b.op(kOpClose), "00");
}

#ifndef _WIN32
// Slot offsets are 64-bit: (k - 1) x 102 passes 2^32 from k = 42,107,525 and
// must not wrap onto record 1. The file is sparse.
TEST(RelativeBuiltin, SlotsPastFourGigabytes) {
  TempDir dir;
  // A slot takes 100 + 2 = 102 bytes, so slot kFar starts at 42,107,524 x 102 = 4,294,967,448,
  // which is 152 past 2^32. Slot kFar - 1 starts 50 past it. Offsets cut to 32 bits would put them
  // at 152 and 50, inside slots 2 and 1.
  constexpr uint32_t kFar = 42107525;
  Rel f(dir.file("big.dat"), 100, kRandom);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  ASSERT_EQ(f.write_at(1, "FIRST"), "00");
  ASSERT_EQ(f.write_at(kFar, "FAR"), "00");
  EXPECT_EQ(qx::load_be32(f.fcd().record_address), 0xFFFFFFFFu)
      << "a position beyond the 4-byte address is reported as no address";
  ASSERT_EQ(f.write_at(kFar - 1, "NEAR"), "00");
  ASSERT_EQ(f.op(kOpClose), "00");

  Rel g(dir.file("big.dat"), 100, kDynamic);
  ASSERT_EQ(g.op(kOpOpenInput), "00");
  EXPECT_EQ(g.read_at(1), "00");
  EXPECT_EQ(g.text(5), "FIRST") << "record 1 was not overwritten";
  EXPECT_EQ(g.read_at(kFar), "00");
  EXPECT_EQ(g.text(3), "FAR");
  EXPECT_EQ(g.read_at(kFar - 1), "00");
  EXPECT_EQ(g.text(4), "NEAR");
  // The sequential step from kFar - 1 to kFar has to use the wide offset as well, and so does the
  // end test after it.
  EXPECT_EQ(g.op(kOpReadNext), "00");
  EXPECT_EQ(g.text(3), "FAR");
  EXPECT_EQ(g.op(kOpReadNext), "10");
  ASSERT_EQ(g.op(kOpClose), "00");
}
#endif

// The write-back cache of an exclusively opened file: a fixed mix of
// WRITE, REWRITE, DELETE and READ on one file, run without the cache, with
// a one-block cache (dropped on almost every call) and with the full one;
// every status, every record read and the images must be the same.
class RelativeCache : public ::testing::Test {
 protected:
  void TearDown() override {
    // Both settings are static and would otherwise carry over into later tests, even after a
    // failed assertion.
    qx::fh::rel::BlockCache::set_max_blocks(qx::fh::rel::BlockCache::kDefaultMaxBlocks);
    platform::clear_faults();
  }
};

// Returns the statuses and the record texts joined in one string, so two runs are equal if their
// strings are. The limit is set before the first OPEN and stays in force on return. The steps
// depend on nothing but fixed arithmetic, so they are the same for every limit.
std::string run_mixed_sequence(const std::string& path, size_t cache_blocks) {
  qx::fh::rel::BlockCache::set_max_blocks(cache_blocks);
  std::string log;
  {
    Rel f(path, 10, kRandom);
    log += f.op(kOpOpenOutput);
    // Keys spread over several 64 KB blocks (12-byte slots), out of order.
    for (uint32_t i = 1, k = 0; i <= 600; ++i) {
      // 7919 and 16001 have no common factor, so the 600 keys are all different. They start 7920,
      // 15839, 7757 and so jump between blocks instead of filling one after another.
      k = (k + 7919) % 16001;
      log += f.write_at(k + 1, "W" + std::to_string(i));
    }
    log += f.write_at(500, "dup");
    log += f.op(kOpClose);
  }
  // A partial slot at the end: the next WRITE beyond it clears its marker.
  std::string image = read_file(path);
  write_file(path, image + "PARTIAL\r");
  {
    Rel f(path, 10, kDynamic);
    log += f.op(kOpOpenIo);  // lock mode 0: exclusive
    // The step of 97 meets both present and absent records, and a failed read does not stop the
    // operations after it. Their error statuses go into the log too and must match between runs.
    for (uint32_t k = 1; k <= 16001; k += 97) {
      std::string st = f.read_at(k);
      log += st + (st == "00" ? f.text() : "");
      // REWRITE and DELETE act on the key that read_at left, so they must come before the write to
      // k + 1, which changes it.
      if (k % 3 == 0) log += f.write("RW" + std::to_string(k), kOpRewrite);
      if (k % 5 == 0) log += f.op(kOpDelete);
      if (k % 7 == 0) log += f.write_at(k + 1, "N" + std::to_string(k));
    }
    // Writing 30000 first stretches the file far past its old end; 16003 then fills a slot inside
    // the gap, and 29999 must still read as absent.
    log += f.write_at(30000, "FAR");
    log += f.write_at(16003, "GAP");
    log += f.read_at(16003) + f.text();
    log += f.read_at(29999);
    log += f.op(kOpClose);
  }
  return log;
}

TEST_F(RelativeCache, TheFileIsTheSameWithAndWithoutTheCache) {
  TempDir dir;
  // A limit of 0 turns the cache off, and this run is the reference for the others.
  std::string plain_log = run_mixed_sequence(dir.file("plain.dat"), 0);
  std::string plain = read_file(dir.file("plain.dat"));
  // 30,000 slots of 12 bytes, set by the highest key written. It also rules out a comparison of
  // runs that all failed early.
  ASSERT_EQ(plain.size(), 30000u * 12);
  for (size_t blocks : {size_t{1}, size_t{2}, qx::fh::rel::BlockCache::kDefaultMaxBlocks}) {
    std::string name = dir.file("cached" + std::to_string(blocks) + ".dat");
    EXPECT_EQ(run_mixed_sequence(name, blocks), plain_log) << blocks;
    // Compared through EXPECT_TRUE so that a mismatch does not print two images of 360,000 bytes.
    EXPECT_TRUE(read_file(name) == plain) << blocks;
  }
}

TEST_F(RelativeCache, TwoOpenFilesShareTheBlockLimit) {
  TempDir dir;
  std::vector<uint32_t> keys;
  // The keys are all different and lie between 1 and 40009, about 480,000 bytes of slots. That is
  // more than seven 64 KB blocks for each file, well over the limit of 3 that both share.
  for (uint32_t i = 0, k = 0; i < 200; ++i) keys.push_back(k = (k + 7919) % 40009 + 1);
  qx::fh::rel::BlockCache::set_max_blocks(0);
  make_file(dir.file("plain.dat"), keys);
  qx::fh::rel::BlockCache::set_max_blocks(3);
  Rel a(dir.file("a.dat"), 10, kRandom), b(dir.file("b.dat"), 10, kRandom);
  ASSERT_EQ(a.op(kOpOpenOutput), "00");
  ASSERT_EQ(b.op(kOpOpenOutput), "00");
  // The writes alternate between the files, so blocks of one are pushed out while the other is
  // being written. Data that went to the wrong file or got lost would show against the reference.
  for (uint32_t k : keys) {
    ASSERT_EQ(a.write_at(k, "R" + std::to_string(k)), "00");
    ASSERT_EQ(b.write_at(k, "R" + std::to_string(k)), "00");
  }
  ASSERT_EQ(a.op(kOpClose), "00");
  ASSERT_EQ(b.op(kOpClose), "00");
  std::string plain = read_file(dir.file("plain.dat"));
  EXPECT_TRUE(read_file(dir.file("a.dat")) == plain);
  EXPECT_TRUE(read_file(dir.file("b.dat")) == plain);
}

TEST_F(RelativeCache, AWriteIsReadBeforeCloseAndReachesTheFileAtClose) {
  TempDir dir;
  make_file(dir.file("r.dat"), {1, 2});
  Rel f(dir.file("r.dat"), 10, kDynamic);
  ASSERT_EQ(f.op(kOpOpenIo), "00");
  EXPECT_EQ(f.write_at(6, "SIX"), "00");
  EXPECT_EQ(f.write("TWO NEW", kOpRewrite), "00");  // key 6 again: rewrites it
  EXPECT_EQ(f.read_at(6), "00");
  EXPECT_EQ(f.text(), "TWO NEW   ");
  // Slot 5 lies beyond the end of the file on disk, but the write to 6 made it an empty slot, so
  // it reads as absent.
  EXPECT_EQ(f.read_at(5), "23");
#ifndef _WIN32
  // Still in memory: the file has its two records only. (Windows lets
  // nobody read a file opened exclusively.)
  EXPECT_EQ(read_file(dir.file("r.dat")), slot("R1") + slot("R2"));
#endif
  ASSERT_EQ(f.op(kOpClose), "00");
  // CLOSE writes the new record and the zero slots 3 to 5 before it.
  EXPECT_EQ(read_file(dir.file("r.dat")),
            slot("R1") + slot("R2") + empty_slot() + empty_slot() + empty_slot() + slot("TWO NEW"));
}

TEST_F(RelativeCache, ASharedOrLockingOpenWritesAtOnce) {
  struct Case {
    uint16_t open;
    uint8_t lock_mode;
  } cases[] = {{kOpOpenIo, kLockManual}, {kOpOpenIo, kLockAutomatic}};
  for (const Case& c : cases) {
    TempDir dir;
    make_file(dir.file("r.dat"), {1});
    Rel f(dir.file("r.dat"), 10, kDynamic);
    // With a lock mode set, others may open the file too, so a write held back in memory would be
    // hidden from them. The file is therefore read here before CLOSE.
    f.fcd().lock_mode = c.lock_mode;
    ASSERT_EQ(f.op(c.open), "00");
    EXPECT_EQ(f.write_at(2, "TWO"), "00");
    EXPECT_EQ(read_file(dir.file("r.dat")), slot("R1") + slot("TWO")) << int(c.lock_mode);
    EXPECT_EQ(f.op(kOpClose), "00");
  }
}

TEST_F(RelativeCache, AWriteThatCannotReachTheFileFailsTheClose) {
  TempDir dir;
  Rel f(dir.file("r.dat"), 10, kRandom);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  EXPECT_EQ(f.write_at(3, "THREE"), "00");
  // The fault is set after the WRITE, which has already returned "00" from memory. CLOSE is the
  // first call to meet the full disk and the last chance to report the loss.
  platform::Fault full;
  full.error = platform::kErrorDiskFull;
  // Failing every time keeps a second attempt within CLOSE from succeeding.
  full.times = platform::Fault::kAlways;
  platform::set_fault(platform::FaultPoint::kWrite, full);
  std::string st = f.op(kOpClose);
  // Cleared at once so that the remaining calls see a working file system.
  platform::clear_faults();
  EXPECT_NE(st, "00");
  // A first digit of 0 would mean success of some kind, so excluding "00" alone is not enough.
  EXPECT_NE(st.substr(0, 1), "0");
  EXPECT_EQ(f.op(kOpClose), "42");  // closed all the same
  EXPECT_EQ(read_file(dir.file("r.dat")), "");
}

}  // namespace
