// Operations by name: details and time stamps, delete, rename, directories,
// the current directory, free space and temporary names.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>

#include "platform/fault.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

// Checks the operations that take a name instead of an open handle. The tests prepare files in a
// temporary directory, call the platform function, and in many cases confirm the effect by a
// second route, through std::filesystem or by reading the content back, so that more than the
// returned error is tested. same_time supports the time stamp tests by comparing the six fields
// from year to second. Several tests depend on the order of their steps, since one step sets up
// the state that the next one expects.
bool same_time(const DateTime& a, const DateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

TEST(FileDetails, AFileGivesItsSizeLastWriteTimeAndKind) {
  qxtest::TempDir dir;
  const std::string path = dir.file("f.dat");
  qxtest::write_file(path, std::string(1000, 'x'));
  const DateTime when{1995, 3, 3, 14, 5, 9};
  // Set after the content is written, since writing would replace the stamp.
  ASSERT_EQ(set_modified_time(path, when), kOk);
  FileDetails d;
  ASSERT_EQ(file_details(path, &d), kOk);
  EXPECT_EQ(d.kind, FileKind::kRegular);
  EXPECT_EQ(d.size, 1000u);
  EXPECT_TRUE(same_time(d.modified, when))
      << d.modified.year << "-" << d.modified.month << "-" << d.modified.day << " "
      << d.modified.hour << ":" << d.modified.minute << ":" << d.modified.second;
  EXPECT_EQ(d.attributes & (kAttributeDirectory | kAttributeReadOnly), 0u);

  // A time in the other half of the year (the other side of any daylight
  // saving change) comes back as set as well.
  const DateTime summer{2003, 7, 14, 23, 59, 58};
  ASSERT_EQ(set_modified_time(path, summer), kOk);
  ASSERT_EQ(file_details(path, &d), kOk);
  EXPECT_TRUE(same_time(d.modified, summer));
}

// Times past January 2038, beyond a 32-bit time_t, are kept on both
// targets.
TEST(FileDetails, AModifiedTimeBeyond2038ComesBackAsSet) {
  qxtest::TempDir dir;
  const std::string path = dir.file("late.dat");
  qxtest::write_file(path, "x");
  // 2040 is a leap year, so 29 February exists; a conversion that got the leap day wrong would
  // return another date.
  const DateTime late{2040, 2, 29, 10, 20, 30};
  ASSERT_EQ(set_modified_time(path, late), kOk);
  FileDetails d;
  ASSERT_EQ(file_details(path, &d), kOk);
  EXPECT_TRUE(same_time(d.modified, late))
      << d.modified.year << "-" << d.modified.month << "-" << d.modified.day << " "
      << d.modified.hour << ":" << d.modified.minute << ":" << d.modified.second;
}

TEST(FileDetails, DirectoriesDevicesAndReadOnlyFilesAreToldApart) {
  qxtest::TempDir dir;
  FileDetails d;
  ASSERT_EQ(file_details(dir.path(), &d), kOk);
  EXPECT_EQ(d.kind, FileKind::kDirectory);
  EXPECT_NE(d.attributes & kAttributeDirectory, 0u);

  // A bare device name is enough; no such file was created in the temporary directory.
  ASSERT_EQ(file_details("NUL", &d), kOk);
  EXPECT_EQ(d.kind, FileKind::kDevice);

  const std::string ro = dir.file("ro.dat");
  qxtest::write_file(ro, "x");
  ASSERT_EQ(set_read_only(ro, true), kOk);
  ASSERT_EQ(file_details(ro, &d), kOk);
  EXPECT_NE(d.attributes & kAttributeReadOnly, 0u);
  // Clearing the attribute tests the other direction, and also leaves a file that can be deleted
  // again, as Windows refuses to delete a read-only one.
  ASSERT_EQ(set_read_only(ro, false), kOk);
  ASSERT_EQ(file_details(ro, &d), kOk);
  EXPECT_EQ(d.attributes & kAttributeReadOnly, 0u);
}

TEST(FileDetails, MissingFilesAndPathsAreReportedApart) {
  qxtest::TempDir dir;
  FileDetails d;
  // A marker value: it must survive both failing calls, so callers may rely on the structure
  // keeping what it held.
  d.size = 77;
  EXPECT_EQ(file_details(dir.file("missing.dat"), &d), kErrorFileNotFound);
  EXPECT_EQ(file_details(dir.path() + "\\nodir\\missing.dat", &d), kErrorPathNotFound);
  EXPECT_EQ(d.size, 77u);  // untouched on failure
  // Declared after the two real failures so that it cannot affect them. The directory exists, so
  // kErrorNotReady can come from the fault alone.
  ScopedFault fault(FaultPoint::kDetails, Fault{kErrorNotReady});
  EXPECT_EQ(file_details(dir.path(), &d), kErrorNotReady);
}

TEST(DeleteFile, RemovesAFileAndRefusesWhatItMayNotDelete) {
  qxtest::TempDir dir;
  const std::string path = dir.file("f.dat");
  const std::string ro = dir.file("ro.dat");
  qxtest::write_file(path, "x");
  qxtest::write_file(ro, "x");
  ASSERT_EQ(set_read_only(ro, true), kOk);
  // The rows run in order and share state: the first deletes f.dat, so the second finds the same
  // path missing. A directory is refused with access denied, the same error as for a read-only
  // file.
  const struct {
    std::string path;
    OsError error;
  } cases[] = {
      {path, kOk},
      {path, kErrorFileNotFound},
      {dir.path() + "/nodir/f.dat", kErrorPathNotFound},
      {dir.path(), kErrorAccessDenied},
      {ro, kErrorAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(delete_file(c.path), c.error);
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::exists(ro));
  // Once the attribute is cleared the same file can be deleted, which shows that the attribute was
  // the reason for the refusal.
  ASSERT_EQ(set_read_only(ro, false), kOk);
  EXPECT_EQ(delete_file(ro), kOk);
}

TEST(RenameFile, MovesFilesAndDirectoriesButNeverReplaces) {
  qxtest::TempDir dir;
  qxtest::write_file(dir.file("a.dat"), "A");
  qxtest::write_file(dir.file("b.dat"), "B");
  fs::create_directory(dir.file("sub"));
  // The refused rename must leave both files as they were: b.dat still holds "B", and a.dat is
  // still there for the next rename.
  EXPECT_EQ(rename_file(dir.file("a.dat"), dir.file("b.dat")), kErrorAlreadyExists);
  EXPECT_EQ(qxtest::read_file(dir.file("b.dat")), "B");
  EXPECT_EQ(rename_file(dir.file("a.dat"), dir.path() + "\\sub\\c.dat"), kOk);
  EXPECT_EQ(qxtest::read_file(dir.file("sub") + "/c.dat"), "A");
  EXPECT_FALSE(fs::exists(dir.file("a.dat")));
  // a.dat has moved to sub by now, so the source is what is missing here. In the next call the
  // source exists and the target's directory is missing, which gives the path error instead.
  EXPECT_EQ(rename_file(dir.file("a.dat"), dir.file("d.dat")), kErrorFileNotFound);
  EXPECT_EQ(rename_file(dir.file("b.dat"), dir.path() + "/nodir/b.dat"), kErrorPathNotFound);
  // A directory moves with its content, so c.dat is found under the new name.
  EXPECT_EQ(rename_file(dir.file("sub"), dir.file("sub2")), kOk);
  EXPECT_EQ(qxtest::read_file(dir.file("sub2") + "/c.dat"), "A");
}

TEST(Directories, CreateAndRemoveWithTheWin32Errors) {
  qxtest::TempDir dir;
  const std::string sub = dir.file("sub");
  qxtest::write_file(dir.file("plain.dat"), "x");
  EXPECT_EQ(create_directory(sub), kOk);
  EXPECT_TRUE(fs::is_directory(sub));
  EXPECT_EQ(create_directory(sub), kErrorAlreadyExists);
  EXPECT_EQ(create_directory(dir.path() + "/nodir/sub"), kErrorPathNotFound);
  // Gives the directory some content, so that the removal below is refused until inner.dat is
  // gone.
  qxtest::write_file(sub + "/inner.dat", "x");
  EXPECT_EQ(remove_directory(sub), kErrorDirNotEmpty);
  // Three ways to fail are kept apart: the name is a plain file, the last component is missing, or
  // its parent directory is missing.
  EXPECT_EQ(remove_directory(dir.file("plain.dat")), kErrorDirectory);
  EXPECT_EQ(remove_directory(dir.file("missing")), kErrorFileNotFound);
  EXPECT_EQ(remove_directory(dir.path() + "/nodir/sub"), kErrorPathNotFound);
  fs::remove(sub + "/inner.dat");
  EXPECT_EQ(remove_directory(sub), kOk);
  EXPECT_FALSE(fs::exists(sub));
}

TEST(CurrentDirectory, SetMovesRelativeNamesAndGetReportsIt) {
  qxtest::TempDir dir;
  std::string saved;
  // The current directory belongs to the whole process, so it is saved here and set back at the
  // end; otherwise later tests would resolve relative names inside this test's temporary
  // directory.
  ASSERT_EQ(current_directory(&saved), kOk);
  ASSERT_EQ(set_current_directory(dir.path()), kOk);
  std::string now;
  EXPECT_EQ(current_directory(&now), kOk);
  // Compares the directories themselves, not their text, because one directory can be spelled in
  // several ways, for example through a symbolic link.
  EXPECT_TRUE(fs::equivalent(now, dir.path())) << now;
  OpenOptions o;
  o.access = kAccessWrite;
  // kCreateNew fails if the file exists, so success means that this open made relative.dat; the
  // check by full path then shows where it landed.
  o.disposition = Disposition::kCreateNew;
  UniqueFile f;
  EXPECT_EQ(f.open("relative.dat", o), kOk);
  f.reset();
  EXPECT_TRUE(fs::exists(dir.file("relative.dat")));
  qxtest::write_file(dir.file("plain.dat"), "x");
  // A missing name and a plain file fail with different errors.
  EXPECT_EQ(set_current_directory(dir.file("missing")), kErrorFileNotFound);
  EXPECT_EQ(set_current_directory(dir.file("plain.dat")), kErrorDirectory);
  ASSERT_EQ(set_current_directory(saved), kOk);
}

TEST(DiskSpace, TheVolumeHasRoomAndASize) {
  qxtest::TempDir dir;
  for (const std::string& path : {dir.path(), std::string()}) {
    // Both start at 0, so a call that reports kOk without storing its results fails the checks
    // below.
    uint64_t free_bytes = 0, total = 0;
    ASSERT_EQ(disk_space(path, &free_bytes, &total), kOk) << path;
    EXPECT_GT(total, 0u);
    EXPECT_GT(free_bytes, 0u);
    EXPECT_LE(free_bytes, total);
  }
}

TEST(TempFileName, EachNameIsANewFileInTheDirectoryWithThePrefix) {
  qxtest::TempDir dir;
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) {
    std::string name;
    // The prefix has more than three characters on purpose: "_cb" is kept and "extra" must not
    // show up in the name.
    ASSERT_EQ(temp_file_name(dir.path(), "_cbextra", &name), kOk);
    SCOPED_TRACE(name);
    // insert() reports false for a name already in the set, which catches a repeated name.
    EXPECT_TRUE(names.insert(name).second);
    // The name must begin with the directory as it was passed in, and its direct parent must be
    // that directory, not one further down.
    EXPECT_EQ(name.compare(0, dir.path().size(), dir.path()), 0);
    EXPECT_TRUE(fs::equivalent(fs::path(name).parent_path(), dir.path()));
    std::string last = fs::path(name).filename().string();
    // "_cb", up to four hex digits (Win32 writes the number without
    // leading zeros), ".TMP".
    ASSERT_GE(last.size(), 8u);
    // Three characters of prefix, one to four digits and four for the extension give 8 to 11. For
    // "_cb1A.TMP" the length is 9 and digits_end is 5, so the characters at 3 and 4 are checked as
    // digits.
    ASSERT_LE(last.size(), 11u);
    EXPECT_EQ(last.substr(0, 3), "_cb");
    size_t digits_end = last.size() - 4;
    for (size_t k = 3; k < digits_end; ++k)
      EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(last[k])));
    std::string ext = last.substr(digits_end);
    // Upper-cased before the comparison, so ".tmp" passes as well.
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(ext, ".TMP");
    // The call leaves an empty file behind, which keeps the name taken.
    EXPECT_TRUE(fs::is_regular_file(name));
    EXPECT_EQ(fs::file_size(name), 0u);
  }
  std::string name;
  // A missing directory must give some error; which one is left open.
  EXPECT_NE(temp_file_name(dir.path() + "/nodir", "_cb", &name), kOk);
}

}  // namespace
