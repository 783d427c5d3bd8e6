// Opening files (dispositions, access, names, devices), positioned reads and
// writes, size, end of file, flush, and the faults a test can inject.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/fault.h"
#include "platform/file.h"
#include "platform/handle.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

// Checks file handles from opening to closing: what each disposition does, what the access mode
// permits, how transfers move the position, and how injected faults reach the caller. options()
// builds the open request, while read_at, write_at and size_of wrap the handle calls so that a
// test can compare their result in one line. Many tests then read the file by path to see what
// really reached it. A ScopedFault changes the outcome of chosen calls while it is in scope, and
// the tests often repeat the call to show that normal behaviour returns.
OpenOptions options(uint32_t access, Disposition d = Disposition::kOpenExisting) {
  OpenOptions o;
  o.access = access;
  o.disposition = d;
  return o;
}

constexpr uint32_t kReadWrite = kAccessRead | kAccessWrite;

// The buffer is filled with '?' and then cut to the number of bytes reported, so the result shows
// exactly what was read: asking for 10 bytes at offset 13 of a 15-byte file gives two. Without
// `err` a failure goes unseen except through the returned text.
std::string read_at(Handle h, uint64_t offset, size_t size, OsError* err = nullptr) {
  std::string buf(size, '?');
  size_t got = 0;
  OsError e = read_file_at(h, offset, &buf[0], size, &got);
  if (err) *err = e;
  buf.resize(got);
  return buf;
}

// The count starts at 0 and is handed on even when the write fails, so a test can see how much of
// a failed write went out.
OsError write_at(Handle h, uint64_t offset, const std::string& bytes, size_t* written = nullptr) {
  size_t n = 0;
  OsError err = write_file_at(h, offset, bytes.data(), bytes.size(), &n);
  if (written) *written = n;
  return err;
}

// Uses EXPECT because gtest's ASSERT returns without a value and cannot be used in a function that
// returns one. A failed query is recorded and the test goes on.
uint64_t size_of(Handle h) {
  uint64_t size = 0;
  EXPECT_EQ(file_size(h, &size), kOk);
  return size;
}

// One row of the disposition table: the state before the open, its result, and the state on disk
// afterwards. An empty `content` means an empty file, which is different from null, where no file
// may exist.
struct DispositionCase {
  Disposition disposition;
  bool present;          // the file exists beforehand, holding "old"
  OsError error;         // what the open reports
  const char* content;   // the file afterwards; null when it must not exist
};

TEST(OpenFile, EachDispositionCreatesTruncatesOrRefuses) {
  const DispositionCase cases[] = {
      {Disposition::kOpenExisting, false, kErrorFileNotFound, nullptr},
      {Disposition::kOpenExisting, true, kOk, "old"},
      {Disposition::kCreateNew, false, kOk, ""},
      {Disposition::kCreateNew, true, kErrorFileExists, "old"},
      {Disposition::kOpenAlways, false, kOk, ""},
      {Disposition::kOpenAlways, true, kOk, "old"},
      {Disposition::kTruncateExisting, false, kErrorFileNotFound, nullptr},
      {Disposition::kTruncateExisting, true, kOk, ""},
      {Disposition::kCreateAlways, false, kOk, ""},
      {Disposition::kCreateAlways, true, kOk, ""},
  };
  int i = 0;
  for (const DispositionCase& c : cases) {
    SCOPED_TRACE("case " + std::to_string(i++));
    // A fresh directory for each row, so that a file made by one row cannot count as present in
    // the next.
    qxtest::TempDir dir;
    const std::string path = dir.file("f.dat");
    if (c.present) qxtest::write_file(path, "old");
    Handle h = kNoHandle;
    EXPECT_EQ(open_file(path, options(kReadWrite, c.disposition), &h), c.error);
    // A handle must come back exactly when the open succeeds.
    EXPECT_EQ(h != kNoHandle, c.error == kOk);
    if (h != kNoHandle) {
      EXPECT_EQ(close_file(h), kOk);
    }
    EXPECT_EQ(fs::exists(path), c.content != nullptr);
    if (c.content) {
      // Tells the dispositions that keep "old" from those that empty the file, and shows that a
      // refused kCreateNew leaves the existing content alone.
      EXPECT_EQ(qxtest::read_file(path), c.content);
    }
  }
}

TEST(OpenFile, TheAccessModeLimitsWhatTheHandleMayDo) {
  qxtest::TempDir dir;
  const std::string path = dir.file("f.dat");
  qxtest::write_file(path, "abc");
  char byte;
  size_t n = 0;

  // This handle and the ones below stay open together, so the test also needs the default share
  // mode to permit several handles on one file.
  UniqueFile reader;
  ASSERT_EQ(reader.open(path, options(kAccessRead)), kOk);
  EXPECT_EQ(read_at(reader.get(), 0, 3), "abc");
  EXPECT_EQ(write_file_at(reader.get(), 0, "x", 1, &n), kErrorAccessDenied);
  EXPECT_EQ(n, 0u);
  // An end of file at 0 would have emptied the file; the later read of "XYc" shows that the
  // refused call changed nothing.
  EXPECT_NE(set_end_of_file(reader.get(), 0), kOk);  // Wine: invalid parameter

  UniqueFile writer;
  ASSERT_EQ(writer.open(path, options(kAccessWrite)), kOk);
  EXPECT_EQ(write_at(writer.get(), 0, "X"), kOk);
  // Windows says access denied; Wine says invalid handle.
  EXPECT_NE(read_file_at(writer.get(), 0, &byte, 1, &n), kOk);

  UniqueFile both;
  ASSERT_EQ(both.open(path, options(kReadWrite)), kOk);
  EXPECT_EQ(write_at(both.get(), 1, "Y"), kOk);
  // "X" was written through writer, "Y" through this handle, and "c" is from the start, so handles
  // on one file see each other's writes.
  EXPECT_EQ(read_at(both.get(), 0, 3), "XYc");

  // Neither read nor write: the handle can be asked about the file only.
  UniqueFile none;
  ASSERT_EQ(none.open(path, options(0)), kOk);
  EXPECT_NE(read_file_at(none.get(), 0, &byte, 1, &n), kOk);
  EXPECT_EQ(write_file_at(none.get(), 0, "z", 1, &n), kErrorAccessDenied);
  EXPECT_EQ(qxtest::read_file(path), "XYc");
}

TEST(OpenFile, ErrorsNameTheMissingFileTheMissingPathAndTheRefusal) {
  qxtest::TempDir dir;
  qxtest::write_file(dir.file("plain.dat"), "x");
  fs::create_directory(dir.file("sub"));
  // plain.dat/below.dat treats a file as a directory and counts as a missing path, not a missing
  // file. A directory opened as a file is refused with access denied, for kCreateAlways as well as
  // kOpenExisting.
  struct Case {
    std::string path;
    Disposition disposition;
    OsError error;
  } cases[] = {
      {dir.file("missing.dat"), Disposition::kOpenExisting, kErrorFileNotFound},
      {dir.path() + "/nodir/missing.dat", Disposition::kOpenExisting, kErrorPathNotFound},
      {dir.path() + "\\nodir\\missing.dat", Disposition::kOpenExisting, kErrorPathNotFound},
      {dir.path() + "/nodir/new.dat", Disposition::kCreateAlways, kErrorPathNotFound},
      {dir.file("plain.dat") + "/below.dat", Disposition::kOpenExisting, kErrorPathNotFound},
      {dir.file("sub"), Disposition::kOpenExisting, kErrorAccessDenied},
      {dir.file("sub"), Disposition::kCreateAlways, kErrorAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Handle h = kNoHandle;
    EXPECT_EQ(open_file(c.path, options(kReadWrite, c.disposition), &h), c.error);
    EXPECT_EQ(h, kNoHandle);
  }
}

TEST(OpenFile, BackslashAndSlashAreBothSeparators) {
  qxtest::TempDir dir;
  fs::create_directory(dir.file("sub"));
  UniqueFile w;
  // A backslash is an ordinary character in a POSIX file name, so without translation this would
  // create one file with backslashes in its name, and the open with slashes below would not find
  // it.
  ASSERT_EQ(w.open(dir.path() + "\\sub\\a.dat", options(kAccessWrite, Disposition::kCreateNew)),
            kOk);
  ASSERT_EQ(write_at(w.get(), 0, "both"), kOk);
  w.reset();
  UniqueFile r;
  ASSERT_EQ(r.open(dir.path() + "/sub/a.dat", options(kAccessRead)), kOk);
  EXPECT_EQ(read_at(r.get(), 0, 10), "both");
}

TEST(OpenFile, DeviceNamesOpenTheDeviceWhereverTheyStand) {
  qxtest::TempDir dir;
  // Letter case, a trailing colon, an extension and a leading directory must not stop the name
  // from meaning the device.
  const std::string names[] = {"NUL",  "nul", "NUL:", "nul.txt", dir.path() + "\\NUL",
                               dir.path() + "/nul.dat"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    UniqueFile f;
    // kOpenAlways would create a file if the name were not recognised. The type check below would
    // then report a disk file, and the directory would not be empty at the end.
    ASSERT_EQ(f.open(name, options(kAccessWrite, Disposition::kOpenAlways)), kOk);
    EXPECT_EQ(file_type(f.get()), FileType::kCharacter);
    size_t n = 0;
    EXPECT_EQ(write_file(f.get(), "12345", 5, &n), kOk);
    EXPECT_EQ(n, 5u);
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));  // no file named like a device was made
  Handle h = kNoHandle;
  // The directory part still counts: a device name under a missing directory gives the path error
  // and does not open the device.
  EXPECT_EQ(open_file(dir.path() + "/nodir/NUL", options(kAccessWrite), &h), kErrorPathNotFound);
}

TEST(FileIo, PositionedWritesExtendAndPositionedReadsStopAtTheEnd) {
  qxtest::TempDir dir;
  UniqueFile f;
  ASSERT_EQ(f.open(dir.file("f.dat"), options(kReadWrite, Disposition::kCreateNew)), kOk);
  EXPECT_EQ(file_type(f.get()), FileType::kDisk);
  // Writing 5 bytes at offset 10 of an empty file makes it 15 bytes long, and the gap from 0 to 9
  // reads as zeros. The next write fills bytes 0 to 4 and leaves zeros at 5 to 9.
  ASSERT_EQ(write_at(f.get(), 10, "world"), kOk);
  EXPECT_EQ(size_of(f.get()), 15u);
  EXPECT_EQ(read_at(f.get(), 0, 15), std::string(10, '\0') + "world");
  ASSERT_EQ(write_at(f.get(), 0, "hello"), kOk);
  EXPECT_EQ(read_at(f.get(), 0, 15), "hello" + std::string(5, '\0') + "world");

  // Starts as an error, so the kOk below must have been stored by the read.
  OsError err = kErrorInvalidFunction;
  EXPECT_EQ(read_at(f.get(), 13, 10, &err), "ld");  // a short read is no error
  EXPECT_EQ(err, kOk);
  EXPECT_EQ(read_at(f.get(), 15, 10, &err), "");  // at the end
  EXPECT_EQ(err, kOk);
  EXPECT_EQ(read_at(f.get(), 1000, 10, &err), "");  // past it
  EXPECT_EQ(err, kOk);
}

TEST(FileIo, APositionedCallLeavesThePositionAfterItsBytes) {
  qxtest::TempDir dir;
  UniqueFile f;
  ASSERT_EQ(f.open(dir.file("f.dat"), options(kReadWrite, Disposition::kCreateNew)), kOk);
  ASSERT_EQ(write_at(f.get(), 0, "0123456789"), kOk);
  // Two bytes at offset 2 leave the position at 4, so the plain read that follows returns "456"
  // and not bytes from the start.
  ASSERT_EQ(write_at(f.get(), 2, "ab"), kOk);
  char buf[3] = {};
  size_t n = 0;
  ASSERT_EQ(read_file(f.get(), buf, 3, &n), kOk);
  EXPECT_EQ(std::string(buf, n), "456");
  // From 8, three bytes replace "89" and add one more, so the file grows from 10 to 11 bytes.
  ASSERT_EQ(seek_file(f.get(), 8), kOk);
  ASSERT_EQ(write_file(f.get(), "XYZ", 3, &n), kOk);
  EXPECT_EQ(read_at(f.get(), 0, 20), "01ab4567XYZ");
}

TEST(FileIo, SetEndOfFileTruncatesOrExtendsAndMovesThere) {
  qxtest::TempDir dir;
  UniqueFile f;
  ASSERT_EQ(f.open(dir.file("f.dat"), options(kReadWrite, Disposition::kCreateNew)), kOk);
  ASSERT_EQ(write_at(f.get(), 0, "0123456789"), kOk);
  ASSERT_EQ(set_end_of_file(f.get(), 3), kOk);
  EXPECT_EQ(size_of(f.get()), 3u);
  // Growing the file again must not bring back the old "345": bytes 3 to 5 read as zeros. The
  // position is now 6, where the plain write below puts its "X".
  ASSERT_EQ(set_end_of_file(f.get(), 6), kOk);
  size_t n = 0;
  ASSERT_EQ(write_file(f.get(), "X", 1, &n), kOk);  // at the new end
  EXPECT_EQ(read_at(f.get(), 0, 20), std::string("012") + std::string(3, '\0') + "X");
}

TEST(FileIo, WriteThroughAndFlushedDataIsInTheFile) {
  qxtest::TempDir dir;
  const std::string path = dir.file("f.dat");
  OpenOptions o = options(kReadWrite, Disposition::kCreateNew);
  o.write_through = true;
  UniqueFile f;
  ASSERT_EQ(f.open(path, o), kOk);
  ASSERT_EQ(write_at(f.get(), 0, "durable"), kOk);
  EXPECT_EQ(flush_file(f.get()), kOk);
  // Read by path while f is still open, so the data must be visible to others without waiting for
  // the close.
  EXPECT_EQ(qxtest::read_file(path), "durable");  // seen before the close
}

TEST(FileIo, ANewFileCanBeGivenTheReadOnlyAttribute) {
  qxtest::TempDir dir;
  const std::string path = dir.file("ro.dat");
  OpenOptions o = options(kReadWrite, Disposition::kCreateNew);
  // The attribute applies to later opens; the handle that created the file keeps its write access.
  o.read_only = true;
  UniqueFile f;
  ASSERT_EQ(f.open(path, o), kOk);
  EXPECT_EQ(write_at(f.get(), 0, "still writable"), kOk);  // through its creator
  f.reset();
  UniqueFile r;
  ASSERT_EQ(r.open(path, options(kAccessRead)), kOk);
  EXPECT_EQ(read_at(r.get(), 0, 20), "still writable");
}

TEST(FileFault, AnInjectedDiskFullWriteReports112) {
  qxtest::TempDir dir;
  const std::string path = dir.file("f.dat");
  UniqueFile f;
  ASSERT_EQ(f.open(path, options(kReadWrite, Disposition::kCreateNew)), kOk);
  ASSERT_EQ(write_at(f.get(), 0, "base"), kOk);
  size_t n = 99;
  {
    // A Fault built from an error alone strikes one call, so the second write succeeds although
    // the fault is still in scope.
    ScopedFault full(FaultPoint::kWrite, Fault{kErrorDiskFull});
    EXPECT_EQ(write_at(f.get(), 4, "more", &n), kErrorDiskFull);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(size_of(f.get()), 4u);  // nothing reached the file
    EXPECT_EQ(write_at(f.get(), 4, "more", &n), kOk);  // one call only
  }
  {
    // The second call fills the disk after two of its bytes.
    Fault partial{kErrorDiskFull, 1, 1, 2};
    ScopedFault full(FaultPoint::kWrite, partial);
    // The first call passes untouched and turns "base" into "BA" plus "se"; the fault waits for
    // the second.
    EXPECT_EQ(write_at(f.get(), 0, "BA"), kOk);
    EXPECT_EQ(write_at(f.get(), 8, "tail", &n), kErrorDiskFull);
    EXPECT_EQ(n, 2u);
  }
  {
    // A write that moves nothing and says nothing is wrong.
    ScopedFault nothing(FaultPoint::kWrite, Fault{kOk});
    // The call reports success with a count of 0, so a caller that looks at the error alone would
    // miss the lost bytes.
    EXPECT_EQ(write_at(f.get(), 0, "zz", &n), kOk);
    EXPECT_EQ(n, 0u);
  }
  f.reset();
  // Traced: "base" and "more" give "basemore", "BA" makes it "BAsemore", the cut write adds "ta"
  // at 8, and "zz" never arrives.
  EXPECT_EQ(qxtest::read_file(path), "BAsemoreta");
}

TEST(FileFault, InjectedShortReadsAndRefusedOpensLeaveNothingBehind) {
  qxtest::TempDir dir;
  const std::string path = dir.file("f.dat");
  {
    ScopedFault refused(FaultPoint::kOpen, Fault{kErrorAccessDenied});
    // A marker that the refused open must replace with kNoHandle.
    Handle h = 1234;
    EXPECT_EQ(open_file(path, options(kReadWrite, Disposition::kCreateAlways), &h),
              kErrorAccessDenied);
    EXPECT_EQ(h, kNoHandle);
    // kCreateAlways would have made the file, so its absence shows that the fault struck before
    // anything was created.
    EXPECT_FALSE(fs::exists(path));
  }
  qxtest::write_file(path, "0123456789");
  UniqueFile f;
  ASSERT_EQ(f.open(path, options(kAccessRead)), kOk);
  Fault short_read;
  short_read.max_bytes = 4;
  // Without this the second read below would run in full.
  short_read.times = Fault::kAlways;
  ScopedFault cut(FaultPoint::kRead, short_read);
  // Eight bytes are asked for at offset 2, but the limit of 4 lets "2345" through.
  EXPECT_EQ(read_at(f.get(), 2, 8), "2345");
  EXPECT_EQ(read_at(f.get(), 0, 8), "0123");
  // Ends the fault although `cut` is still in scope, so the same read returns its full eight
  // bytes.
  clear_faults();
  EXPECT_EQ(read_at(f.get(), 0, 8), "01234567");
}

// The stream calls (standard streams, pipes) take faults of their own.
TEST(FileFault, StreamWritesAndReadsTakeInjectedFaults) {
  qxtest::TempDir dir;
  const std::string path = dir.file("s.dat");
  {
    // The inner scope closes the file before it is read back and before it is opened again below.
    UniqueFile f;
    ASSERT_EQ(f.open(path, options(kReadWrite, Disposition::kCreateAlways)), kOk);
    Fault full{kErrorDiskFull};
    // With both an error and a byte limit, the call moves up to that many bytes and then reports
    // the error: "abc" goes out and "def" does not.
    full.max_bytes = 3;
    ScopedFault cut(FaultPoint::kStreamWrite, full);
    size_t written = 99;
    EXPECT_EQ(write_all(f.get(), "abcdef", 6, &written), kErrorDiskFull);
    EXPECT_EQ(written, 3u) << "the bytes before the fault really went out";
    // The position stands after the three bytes already written, so "XY" follows "abc" directly.
    EXPECT_EQ(write_all(f.get(), "XY", 2, &written), kOk) << "one call took the fault";
    EXPECT_EQ(written, 2u);
  }
  EXPECT_EQ(qxtest::read_file(path), "abcXY");
  UniqueFile f;
  ASSERT_EQ(f.open(path, options(kAccessRead)), kOk);
  Fault broken{kErrorBrokenPipe};
  // The read delivers two bytes together with the error, so a caller must look at the count even
  // when the call fails.
  broken.max_bytes = 2;
  ScopedFault cut(FaultPoint::kStreamRead, broken);
  char buffer[8];
  size_t got = 99;
  EXPECT_EQ(read_some(f.get(), buffer, sizeof buffer, &got), kErrorBrokenPipe);
  EXPECT_EQ(std::string(buffer, got), "ab");
  // Carries on at offset 2 and stops at the end of the file with three of the eight bytes asked
  // for.
  EXPECT_EQ(read_some(f.get(), buffer, sizeof buffer, &got), kOk);
  EXPECT_EQ(std::string(buffer, got), "cXY");
}

#ifndef _WIN32
// POSIX backend only.

TEST(PosixFile, ARealFullDeviceReports112) {
  UniqueFile f;
  // On Linux each write to this device fails for lack of space, so the error comes from the system
  // and not from an injected fault.
  ASSERT_EQ(f.open("/dev/full", options(kAccessWrite)), kOk);
  size_t n = 0;
  EXPECT_EQ(write_file(f.get(), "x", 1, &n), kErrorDiskFull);
}

// Win32 refuses writing to a read-only file whoever asks; so does this
// backend, even for root, who may write any file. (Wine running as root
// lets it through.)
TEST(PosixFile, TheReadOnlyAttributeRefusesWritersEvenRoot) {
  qxtest::TempDir dir;
  const std::string path = dir.file("ro.dat");
  OpenOptions o = options(kAccessWrite, Disposition::kCreateNew);
  o.read_only = true;
  UniqueFile f;
  ASSERT_EQ(f.open(path, o), kOk);
  f.reset();
  // kCreateAlways is tried as well, because replacing the content is also a way of writing.
  for (Disposition d : {Disposition::kOpenExisting, Disposition::kCreateAlways}) {
    Handle h = kNoHandle;
    EXPECT_EQ(open_file(path, options(kAccessWrite, d), &h), kErrorAccessDenied);
  }
  // Reading stays allowed. f was reset above, so it can take a new handle.
  EXPECT_EQ(f.open(path, options(kAccessRead)), kOk);
}
#endif

}  // namespace

namespace {

// pread_file and pwrite_file: one transfer at an offset, the gap of a write
// beyond the end reads as zeros, and a read past the end gets nothing.
TEST(PositionedTransfers, ReadAndWriteAtOffsetsWithoutThePosition) {
  qxtest::TempDir dir;
  UniqueFile f;
  ASSERT_EQ(f.open(dir.file("p.bin"), options(kReadWrite, Disposition::kCreateAlways)), kOk);
  size_t n = 0;
  // Written beyond the end first: bytes 0 to 5 are a gap of zeros. "hello" then fills 0 to 4, so
  // the zero at 5 remains and the size is 6 + 5 = 11.
  ASSERT_EQ(pwrite_file(f.get(), 6, "world", 5, &n), kOk);
  EXPECT_EQ(n, 5u);
  ASSERT_EQ(pwrite_file(f.get(), 0, "hello", 5, &n), kOk);
  EXPECT_EQ(size_of(f.get()), 11u);
  char buf[16] = {};
  ASSERT_EQ(pread_file(f.get(), 0, buf, sizeof buf, &n), kOk);
  // The length is given because the text holds a zero byte; without it the string would end after
  // "hello".
  EXPECT_EQ(std::string(buf, n), std::string("hello\0world", 11));
  // Offset 8 is the third letter of "world", which starts at 6, so two bytes give "rl".
  ASSERT_EQ(pread_file(f.get(), 8, buf, 2, &n), kOk);
  EXPECT_EQ(std::string(buf, n), "rl");
  ASSERT_EQ(pread_file(f.get(), 11, buf, 4, &n), kOk);
  EXPECT_EQ(n, 0u) << "at the end";
  ASSERT_EQ(pread_file(f.get(), 1000, buf, 4, &n), kOk);
  EXPECT_EQ(n, 0u) << "past the end";
  UniqueFile reader;
  ASSERT_EQ(reader.open(dir.file("p.bin"), options(kAccessRead)), kOk);
  // Some error is required, but which one is left open.
  EXPECT_NE(pwrite_file(reader.get(), 0, "x", 1, &n), kOk) << "no write access";
}

}  // namespace
