// The byte-stream routines on real files in a fresh directory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/byte_stream.h"
#include "library/os_handle_table.h"
#include "library/record_lock_hook.h"
#include "platform/fault.h"
#include "platform/file_system.h"
#include "runtime/big_endian.h"
#include "runtime/environment.h"
#include "tests/support/temp_dir.h"

namespace {

using qx::lib::status9;
using qxtest::TempDir;

// A stream handle as the routines see it, four plain bytes. value() copies them into a number in
// the machine's own byte order, for comparing and for byte_stream_slot().
struct Stream {
  uint8_t handle[4] = {0, 0, 0, 0};
  uint32_t value() const {
    uint32_t v;
    std::memcpy(&v, handle, 4);
    return v;
  }
};

// Opens (or creates) `name`, passed space-terminated as a COBOL field is.
int32_t open_stream(const std::string& name, uint8_t access, uint8_t deny, Stream* s,
                    bool create = false, uint8_t device = 0, uint8_t* device_after = nullptr) {
  // The added spaces end the name, so an empty name reaches the routine as a field of spaces.
  std::string field = name + "   ";
  // The routine can change the device field, so it gets a copy, and a caller that wants the new
  // value passes device_after.
  uint8_t dev = device;
  int32_t st = create ? CBL_CREATE_FILE(field.c_str(), &access, &deny, &dev, s->handle)
                      : CBL_OPEN_FILE(field.c_str(), &access, &deny, &dev, s->handle);
  if (device_after) *device_after = dev;
  return st;
}

int32_t read_at(const Stream& s, uint64_t offset, uint32_t count, void* buffer, uint8_t flags = 0) {
  // The routines take the offset as eight bytes and the count as four, both high byte first.
  uint8_t off[8], cnt[4];
  qx::store_be64(off, offset);
  qx::store_be32(cnt, count);
  return CBL_READ_FILE(s.handle, off, cnt, &flags, buffer);
}

// The count is the size of the text, so an empty text asks for a write of zero bytes. That sets
// the file's length to the offset instead of writing.
int32_t write_at(const Stream& s, uint64_t offset, const std::string& bytes) {
  uint8_t off[8], cnt[4], flags = 0;
  qx::store_be64(off, offset);
  qx::store_be32(cnt, static_cast<uint32_t>(bytes.size()));
  return CBL_WRITE_FILE(s.handle, off, cnt, &flags, bytes.data());
}

uint64_t file_size(const std::string& path) {
  platform::FileDetails d;
  EXPECT_EQ(platform::file_details(path, &d), platform::kOk) << path;
  return d.size;
}

class ByteStream : public ::testing::Test {
 protected:
  TempDir dir;
  // The test framework builds a new fixture for each test, so this count is taken before the test
  // body. TearDown compares against it, and streams already open elsewhere do not matter.
  int open_before = qx::lib::open_byte_stream_count();
  void TearDown() override {
    EXPECT_EQ(qx::lib::open_byte_stream_count(), open_before) << "a stream was left open";
  }
};

struct OpenFailure {
  const char* what;
  std::string name;  // relative to the test directory ("" for none)
  uint8_t device;
  int32_t status;
};

TEST_F(ByteStream, OpenFailuresGiveTheirStatusAndNoHandle) {
  qxtest::write_file(dir.file("present"), "x");
  platform::create_directory(dir.file("sub"));
  platform::create_directory(dir.file(".hidden"));
  // The name's spelling, the path, the kind of object and the device each have their own status.
  // The rows for devices 5 and 255 name a file that exists, so only the device can be the reason
  // for the refusal.
  const OpenFailure cases[] = {
      {"missing file", dir.file("missing.dat"), 0, 0x390D},
      {"missing file, device 10", dir.file("missing.dat"), 10, 0x390D},
      {"missing directory on the way", dir.file("nodir") + "\\f", 0, status9(9)},
      {"a directory", dir.file("sub"), 0, status9(21)},
      {"a hidden directory", dir.file(".hidden"), 0, status9(21)},
      {"a wildcard star", dir.file("a*b"), 0, status9(4)},
      {"a wildcard question mark", dir.file("q?x"), 0, status9(4)},
      {"a tab", dir.file("tab\there"), 0, status9(4)},
      {"a control character", dir.file("bell\a"), 0, status9(4)},
      {"trailing backslash", dir.file("sub") + "\\", 0, status9(4)},
      {"trailing slash", dir.file("sub") + "/", 0, status9(4)},
      {"two separators inside", dir.file("sub") + "\\\\present", 0, status9(4)},
      {"illegal character", dir.file("a+b"), 0, status9(4)},
      {"illegal character after a drive", "C:x|y", 0, status9(4)},
      {"empty name", "", 0, status9(4)},
      {"drive alone", "C:", 0, status9(4)},
      {"device 5", dir.file("present"), 5, status9(199)},
      {"device 255", dir.file("present"), 255, status9(199)},
      {"member that is none", dir.file("present"), 9, 0x390D},
  };
  for (const OpenFailure& c : cases) {
    Stream s;
    // The handle starts as zero, so the FFFFFFFF expected after a failure must have been stored by
    // the call.
    std::memset(s.handle, 0, 4);
    EXPECT_EQ(open_stream(c.name, 1, 3, &s, false, c.device), c.status) << c.what;
    EXPECT_EQ(s.value(), 0xFFFFFFFFu) << c.what;
  }
  // Names Win32 refuses are refused on every target, also for a new file.
  for (const char* name : {"a*b", "q?x", "tab\there", "pipe|d", "less<than"}) {
    Stream created;
    EXPECT_EQ(open_stream(dir.file(name), 3, 0, &created, true), status9(4)) << name;
    EXPECT_EQ(created.value(), 0xFFFFFFFFu) << name;
  }
  Stream s;
  // Device 9 is asked for with access 3 here and is refused for the access. The table's row for it
  // uses access 1 and gets as far as finding no such member.
  EXPECT_EQ(open_stream(dir.file("present"), 3, 3, &s, false, 9), status9(37))
      << "members are read-only";
}

TEST_F(ByteStream, DeviceNamesPassTheNameChecks) {
  for (const char* name : {"CON", "con", "Con", "LPT1:", "nul", "NUL:"}) {
    Stream s;
    int32_t st = open_stream(name, 3, 3, &s);
    // Whether a console or printer opens depends on the machine, so only the bad-name status is
    // ruled out. A device that does open is closed, or TearDown would count it.
    EXPECT_NE(st, status9(4)) << name;
    if (st == 0) {
      EXPECT_EQ(CBL_CLOSE_FILE(s.handle), 0) << name;
    }
  }
  Stream s;
  ASSERT_EQ(open_stream("NUL", 3, 3, &s), 0);
  // The write reports success although the device keeps nothing, so the read after it finds the
  // end of file.
  EXPECT_EQ(write_at(s, 0, "discarded"), 0);
  char buf[4];
  EXPECT_EQ(read_at(s, 1000, 4, buf), qx::lib::kStatusEndOfFile) << "a device is not positioned";
  EXPECT_EQ(CBL_CLOSE_FILE(s.handle), 0);

  // Device 1 opens the character device named as written; the field then reads 2.
  uint8_t after = 0;
  ASSERT_EQ(open_stream("NUL", 3, 3, &s, false, 1, &after), 0);
  EXPECT_EQ(after, 2);
  EXPECT_EQ(write_at(s, 0, "discarded"), 0);
  EXPECT_EQ(CBL_CLOSE_FILE(s.handle), 0);
  EXPECT_EQ(open_stream("a+b", 3, 3, &s, false, 1), status9(4)) << "still checked";
}

TEST_F(ByteStream, CreateThenReadSizesShortReadsAndEndOfFile) {
  std::string path = dir.file("five.dat");
  Stream s;
  ASSERT_EQ(open_stream(path, 3, 3, &s, true), 0);
  EXPECT_EQ(file_size(path), 0u);
  ASSERT_EQ(write_at(s, 0, "abcde"), 0);

  uint8_t size[8];
  // The filling shows that the call sets all eight bytes of the size, including the leading zeros.
  std::memset(size, 0xAA, 8);
  uint8_t flags = qx::lib::kReadFileSize, cnt[4] = {0, 0, 0, 9};
  char untouched[4] = {'z', 'z', 'z', 'z'};
  // With this flag the offset field is output: it receives the file size, high byte first. The
  // count of 9 has no effect and the buffer is not touched.
  EXPECT_EQ(CBL_READ_FILE(s.handle, size, cnt, &flags, untouched), 0);
  const uint8_t five[8] = {0, 0, 0, 0, 0, 0, 0, 5};
  EXPECT_EQ(std::memcmp(size, five, 8), 0);
  EXPECT_EQ(std::string(untouched, 4), "zzzz") << "flag 128 reads nothing";

  char buf[10];
  std::memset(buf, '.', sizeof buf);
  // Ten bytes are asked for and five exist: the status is 9/018, the five are delivered, and the
  // rest of the buffer keeps its dots.
  EXPECT_EQ(read_at(s, 0, 10, buf), status9(18));
  EXPECT_EQ(std::string(buf, 10), "abcde.....");
  EXPECT_EQ(read_at(s, 1, 3, buf), 0);
  EXPECT_EQ(std::string(buf, 3), "bcd");
  // Offset 5 is the file's size, so no byte can be read. That is end of file and not the
  // short-read status 9/018.
  EXPECT_EQ(read_at(s, 5, 10, buf), qx::lib::kStatusEndOfFile);
  EXPECT_EQ(read_at(s, 500, 1, buf), qx::lib::kStatusEndOfFile);
  EXPECT_EQ(read_at(s, 5, 0, buf), 0) << "a read of no bytes is no end of file";
  EXPECT_EQ(CBL_CLOSE_FILE(s.handle), 0);

  // Create truncates an existing file.
  ASSERT_EQ(open_stream(path, 3, 3, &s, true), 0);
  EXPECT_EQ(file_size(path), 0u);
  EXPECT_EQ(CBL_CLOSE_FILE(s.handle), 0);
}

TEST_F(ByteStream, CountZeroTruncatesOrExtends) {
  std::string path = dir.file("ten.dat");
  qxtest::write_file(path, "0123456789");
  Stream s;
  ASSERT_EQ(open_stream(path, 3, 3, &s), 0);
  // The offset becomes the new length: 3 cuts the file to "012", and 8 then extends it with zero
  // bytes.
  EXPECT_EQ(write_at(s, 3, ""), 0);
  EXPECT_EQ(file_size(path), 3u);
  EXPECT_EQ(write_at(s, 8, ""), 0);
  EXPECT_EQ(file_size(path), 8u);
  EXPECT_EQ(write_at(s, 5, "XY"), 0);
  EXPECT_EQ(CBL_CLOSE_FILE(s.handle), 0);
  // "XY" goes to offsets 5 and 6 of the eight bytes, leaving zeros at 3, 4 and 7. The old digits
  // must not reappear in the extended part.
  EXPECT_EQ(qxtest::read_file(path), std::string("012\0\0XY\0", 8));
}

TEST_F(ByteStream, AccessModesAreEnforced) {
  std::string path = dir.file("modes.dat");
  qxtest::write_file(path, "data");
  Stream r, w, wt;
  ASSERT_EQ(open_stream(path, 1, 3, &r), 0);
  EXPECT_EQ(write_at(r, 0, "x"), status9(37)) << "read-only handle";
  // Bit 128 is added to access 2, write only. All three opens use deny mode 3, without which they
  // could not hold the file at the same time.
  ASSERT_EQ(open_stream(path, 2 | 128, 3, &wt), 0) << "write-through is accepted";
  EXPECT_EQ(write_at(wt, 0, "D"), 0);
  EXPECT_EQ(CBL_FLUSH_FILE(wt.handle), 0);
  ASSERT_EQ(open_stream(path, 3, 3, &w), 0);
  char buf[4];
  EXPECT_EQ(read_at(w, 0, 4, buf), 0);
  // The "D" written through one handle is seen through another, so "data" reads as "Data".
  EXPECT_EQ(std::string(buf, 4), "Data");
  for (Stream* s : {&r, &w, &wt}) EXPECT_EQ(CBL_CLOSE_FILE(s->handle), 0);
}

TEST_F(ByteStream, ClosedAndUnknownHandlesGive9002) {
  std::string path = dir.file("closed.dat");
  Stream s;
  ASSERT_EQ(open_stream(path, 3, 3, &s, true), 0);
  ASSERT_EQ(CBL_CLOSE_FILE(s.handle), 0);
  Stream bogus;
  // A value that no open returned here. It must be refused just like the handle of a closed
  // stream.
  bogus.handle[0] = 0x5A;
  char buf[1];
  for (const Stream* h : {&s, &bogus}) {
    EXPECT_EQ(read_at(*h, 0, 1, buf), status9(2));
    EXPECT_EQ(read_at(*h, 0, 1, buf, qx::lib::kReadFileSize), status9(2));
    EXPECT_EQ(write_at(*h, 0, "x"), status9(2));
    // A write of zero bytes takes the path that sets the length, so it needs its own check of the
    // handle.
    EXPECT_EQ(write_at(*h, 0, ""), status9(2));
    EXPECT_EQ(CBL_FLUSH_FILE(h->handle), status9(2));
    EXPECT_EQ(CBL_CLOSE_FILE(h->handle), status9(2));
  }
}

// A write that the OS takes only in part is continued; one that stops
// reports why instead of success.
struct WriteFault {
  const char* what;
  platform::Fault fault;
  int32_t status;
  std::string file_after;
};

TEST_F(ByteStream, PartialWritesAreCompletedOrReported) {
  // In each fault the third number is how many calls it affects and the fourth how many bytes such
  // a call takes. With three calls of 2 bytes, 6 are written and a normal call writes the last 4.
  // With every call limited to 6, the calls take 6 and 4. A call that succeeds with 0 bytes must
  // end the loop, and it is reported as a full disk.
  const WriteFault cases[] = {
      {"one short write", {platform::kOk, 0, 1, 3}, 0, "abcdefghij"},
      {"several short writes", {platform::kOk, 0, 3, 2}, 0, "abcdefghij"},
      {"disk full part-way", {platform::kErrorDiskFull, 0, 1, 4}, status9(7), "abcd"},
      {"disk full at once", {platform::kErrorDiskFull, 0, 1, 0}, status9(7), ""},
      {"every call short", {platform::kOk, 0, platform::Fault::kAlways, 6}, 0, "abcdefghij"},
      {"no byte taken", {platform::kOk, 0, platform::Fault::kAlways, 0}, status9(7), ""},
      {"device error", {platform::kErrorIoDevice, 0, 1, 0}, status9(33), ""},
  };
  for (const WriteFault& c : cases) {
    std::string path = dir.file("partial.dat");
    Stream s;
    // Creating the file again empties it, so each case starts without bytes from the one before.
    ASSERT_EQ(open_stream(path, 3, 3, &s, true), 0);
    {
      platform::ScopedFault fault(platform::FaultPoint::kWrite, c.fault);
      EXPECT_EQ(write_at(s, 0, "abcdefghij"), c.status) << c.what;
    }
    EXPECT_EQ(CBL_CLOSE_FILE(s.handle), 0);
    // Bytes taken before the error stay in the file: "disk full part-way" leaves "abcd".
    EXPECT_EQ(qxtest::read_file(path), c.file_after) << c.what;
  }
}

TEST_F(ByteStream, OsErrorsOfReadFlushAndTruncateAreMapped) {
  std::string path = dir.file("faults.dat");
  qxtest::write_file(path, "0123456789");
  Stream s;
  ASSERT_EQ(open_stream(path, 3, 3, &s), 0);
  char buf[10];
  {
    // Each fault lives only in its own block, so it cannot reach the next call.
    platform::ScopedFault f(platform::FaultPoint::kRead, {platform::kErrorLockViolation, 0, 1, 0});
    EXPECT_EQ(read_at(s, 0, 10, buf), status9(65));
  }
  {
    platform::ScopedFault f(platform::FaultPoint::kRead, {platform::kOk, 0, 1, 4});
    EXPECT_EQ(read_at(s, 0, 10, buf), status9(18)) << "a short read is 9/018";
  }
  {
    platform::ScopedFault f(platform::FaultPoint::kFlush, {platform::kErrorNotReady, 0, 1, 0});
    EXPECT_EQ(CBL_FLUSH_FILE(s.handle), status9(33));
  }
  {
    platform::ScopedFault f(platform::FaultPoint::kSetEndOfFile,
                            {platform::kErrorDiskFull, 0, 1, 0});
    // A write of zero bytes at 100 would extend the ten-byte file. It goes through the call that
    // sets the end of file, and that call's error is mapped like a write error.
    EXPECT_EQ(write_at(s, 100, ""), status9(7));
  }
  {
    platform::ScopedFault f(platform::FaultPoint::kRead, {1234, 0, 1, 0});
    EXPECT_EQ(read_at(s, 0, 1, buf), status9(199)) << "an unlisted error";
  }
  EXPECT_EQ(CBL_CLOSE_FILE(s.handle), 0);
}

TEST_F(ByteStream, StandardStreamsReadAsDeviceTwoAndStayOpen) {
  for (uint8_t device : {2, 3, 4}) {
    Stream s;
    uint8_t after = 0;
    ASSERT_EQ(open_stream("ignored", 3, 3, &s, false, device, &after), 0) << int(device);
    // Whichever standard stream was asked for, the device field comes back as 2.
    EXPECT_EQ(after, 2) << int(device);
    EXPECT_EQ(CBL_CLOSE_FILE(s.handle), 0);
  }
  // Closing did not close the process's standard output.
  Stream out;
  // The empty name is accepted because device 3 does not use it; with device 0 it is refused as a
  // bad name. The loop above has already opened and closed this device once.
  ASSERT_EQ(open_stream("", 2, 3, &out, false, 3), 0);
  EXPECT_EQ(write_at(out, 0, "\n"), 0);
  EXPECT_EQ(CBL_CLOSE_FILE(out.handle), 0);
}

// The start value is neither a slot number nor the -1 given for an unknown handle, so a hook that
// did not run is noticed.
int32_t g_released_slot = -2;
void note_release(int32_t slot) { g_released_slot = slot; }

TEST_F(ByteStream, CloseReleasesTheSlotsRecordLocksAndFreesTheSlot) {
  std::string path = dir.file("locks.dat");
  Stream s;
  ASSERT_EQ(open_stream(path, 3, 3, &s, true), 0);
  // The slot is looked up before the CLOSE, because afterwards the handle leads to -1.
  int32_t slot = qx::lib::byte_stream_slot(s.value());
  ASSERT_GE(slot, 3);
  EXPECT_EQ(qx::lib::slot_lock_count(slot), 0);
  // Setting the hook returns the one in place before. It is put back after the CLOSE, or later
  // closes would go on calling note_release.
  qx::lib::SlotLockRelease installed = qx::lib::set_slot_lock_release(note_release);
  EXPECT_EQ(CBL_CLOSE_FILE(s.handle), 0);
  qx::lib::set_slot_lock_release(installed);
  EXPECT_EQ(g_released_slot, slot);
  EXPECT_EQ(qx::lib::slot_handle(slot), platform::kNoHandle);
  EXPECT_EQ(qx::lib::byte_stream_slot(s.value()), -1);
}

TEST_F(ByteStream, DenyModesWithinTheProcess) {
  std::string path = dir.file("shared.dat");
  qxtest::write_file(path, "x");
  Stream a, b;
  ASSERT_EQ(open_stream(path, 1, 0, &a), 0);
  // Deny mode 0 lets nobody else in, not even another open for reading by the same process.
  EXPECT_EQ(open_stream(path, 1, 3, &b), status9(65));
  EXPECT_EQ(CBL_CLOSE_FILE(a.handle), 0);
  // The first stream had to be closed before this, since its deny mode would refuse this open too.
  ASSERT_EQ(open_stream(path, 1, 1, &a), 0) << "others may read";
  ASSERT_EQ(open_stream(path, 1, 3, &b), 0);
  Stream c;
  EXPECT_EQ(open_stream(path, 2, 3, &c), status9(65)) << "but not write";
  EXPECT_EQ(CBL_CLOSE_FILE(a.handle), 0);
  EXPECT_EQ(CBL_CLOSE_FILE(b.handle), 0);
}

TEST_F(ByteStream, DollarNamesSearchTheirListAndCreateInTheFirstElement) {
  std::string first = dir.file("one"), second = dir.file("two");
  platform::create_directory(first);
  platform::create_directory(second);
  // The file exists only in the second directory, so the open must go past the first.
  qxtest::write_file(second + "/only.dat", "second");
  // The first element ends in a backslash and a space. Both must be tolerated, because new.dat is
  // expected directly in that directory.
  ASSERT_EQ(qx::rt::set_variable("QXBS_LIST", first + "\\ ;" + second), 0u);

  Stream s;
  ASSERT_EQ(open_stream("$QXBS_LIST\\only.dat", 1, 3, &s), 0);
  char buf[6];
  EXPECT_EQ(read_at(s, 0, 6, buf), 0);
  EXPECT_EQ(std::string(buf, 6), "second");
  EXPECT_EQ(CBL_CLOSE_FILE(s.handle), 0);

  // Either slash may follow the variable's name. A file found in no element gives the same status
  // as a plain missing file.
  EXPECT_EQ(open_stream("$QXBS_LIST/none.dat", 1, 3, &s), 0x390D);
  ASSERT_EQ(open_stream("$QXBS_LIST/new.dat", 3, 3, &s, true), 0);
  EXPECT_EQ(CBL_CLOSE_FILE(s.handle), 0);
  EXPECT_EQ(file_size(first + "/new.dat"), 0u) << "created through the first element";

  EXPECT_EQ(open_stream("$QXBS_UNSET_VARIABLE\\x", 1, 3, &s), status9(9))
      << "an unset variable leaves the name as written: a missing directory";
  // The variable is emptied so that the list does not carry over into tests that run later in the
  // same process.
  qx::rt::set_variable("QXBS_LIST", "");
}

}  // namespace
