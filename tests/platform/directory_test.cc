// Directory search: patterns, the entries' attributes, sizes and times, and
// the errors for no match, a missing directory and the end of a search.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/directory.h"
#include "platform/fault.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

// Builds a small directory of three files and one subdirectory and checks what a search over it
// returns. SetUp writes the files and stamps a.cbl with kWhen; pattern() turns a bare name into a
// full path, and find_all() drives a DirectorySearch from first() through repeated next() calls
// into a map keyed by name. The tests compare that map, the error of the first call and the error
// that ended the search with what they expect. Where a search has to fail, they call find_first
// directly so that they can also look at the handle it stores.
class DirectorySearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qxtest::write_file(dir_.file("a.cbl"), std::string(10, 'a'));
    qxtest::write_file(dir_.file("b.cbl"), std::string(20, 'b'));
    qxtest::write_file(dir_.file("c.txt"), "c");
    fs::create_directory(dir_.file("sub"));
    // The stamp goes on after the content is written, because a later write would move the
    // modified time away from kWhen.
    ASSERT_EQ(set_modified_time(dir_.file("a.cbl"), kWhen), kOk);
  }

  // Every entry the pattern finds, by name; `*end` is what ended the search.
  std::map<std::string, DirectoryEntry> find_all(const std::string& pattern, OsError* first,
                                                 OsError* end = nullptr) {
    std::map<std::string, DirectoryEntry> found;
    DirectorySearch search;
    DirectoryEntry e;
    *first = search.first(pattern, &e);
    // When first() fails, the map is empty and `*end` keeps the caller's value. Callers start it
    // at kOk, which their check for kErrorNoMoreFiles rejects.
    if (*first != kOk) return found;
    OsError err = kOk;
    // The guard stops after 100 entries, so a search that keeps answering kOk fails the test
    // instead of hanging it: err is then still kOk and not kErrorNoMoreFiles.
    for (int guard = 0; err == kOk && guard < 100; ++guard) {
      found[e.name] = e;
      err = search.next(&e);
    }
    if (end) *end = err;
    return found;
  }

  // Joins with a backslash, while EntriesCarryAttributesSizeAndTime joins with a slash, so the
  // search is exercised with both separators.
  std::string pattern(const std::string& name) { return dir_.path() + "\\" + name; }

  const DateTime kWhen{1995, 3, 3, 14, 5, 9};
  qxtest::TempDir dir_;
};

TEST_F(DirectorySearchTest, WildcardsSelectTheMatchingNames) {
  using Names = std::vector<std::string>;
  const struct {
    const char* pattern;
    Names names;
  } cases[] = {
      {"*.cbl", {"a.cbl", "b.cbl"}},
      {"?.txt", {"c.txt"}},
      {"a*", {"a.cbl"}},
      {"b*", {"b.cbl"}},
      {"*u*", {"sub"}},
      {"*", {".", "..", "a.cbl", "b.cbl", "c.txt", "sub"}},
      {"*.*", {".", "..", "a.cbl", "b.cbl", "c.txt", "sub"}},
      {"s?b", {"sub"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    OsError first = kErrorInvalidFunction, end = kOk;
    auto found = find_all(pattern(c.pattern), &first, &end);
    EXPECT_EQ(first, kOk);
    EXPECT_EQ(end, kErrorNoMoreFiles);
    Names names;
    // The map yields its keys in sorted order, so the expected lists must be sorted too, with "."
    // and ".." first. The order in which the search returned the names is not checked.
    for (const auto& kv : found) names.push_back(kv.first);
    EXPECT_EQ(names, c.names);
  }
}

TEST_F(DirectorySearchTest, EntriesCarryAttributesSizeAndTime) {
  OsError first = kErrorInvalidFunction;
  auto found = find_all(dir_.path() + "/*", &first);
  ASSERT_EQ(first, kOk);
  ASSERT_EQ(found.count("a.cbl"), 1u);
  // The count check above matters because operator[] would insert a default entry for a missing
  // name. Later lookups may insert too, but std::map keeps references valid, so `a` stays usable.
  const DirectoryEntry& a = found["a.cbl"];
  EXPECT_EQ(a.size, 10u);
  EXPECT_EQ(a.attributes & kAttributeDirectory, 0u);
  EXPECT_EQ(a.modified.year, kWhen.year);
  EXPECT_EQ(a.modified.month, kWhen.month);
  EXPECT_EQ(a.modified.day, kWhen.day);
  EXPECT_EQ(a.modified.hour, kWhen.hour);
  EXPECT_EQ(a.modified.minute, kWhen.minute);
  EXPECT_EQ(a.modified.second, kWhen.second);
  EXPECT_EQ(found["b.cbl"].size, 20u);
  EXPECT_NE(found["sub"].attributes & kAttributeDirectory, 0u);
  EXPECT_NE(found["."].attributes & kAttributeDirectory, 0u);
}

TEST_F(DirectorySearchTest, ANameWithoutWildcardsFindsThatEntryAlone) {
  for (const char* name : {"a.cbl", "sub"}) {
    SCOPED_TRACE(name);
    OsError first = kErrorInvalidFunction, end = kOk;
    auto found = find_all(pattern(name), &first, &end);
    ASSERT_EQ(first, kOk);
    EXPECT_EQ(end, kErrorNoMoreFiles);
    // Searching for "sub" must give the directory's own entry, not what lies inside it, hence
    // exactly one result under the name asked for.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.begin()->first, name);
  }
  OsError first = kErrorInvalidFunction;
  auto found = find_all(pattern("sub"), &first);
  EXPECT_NE(found["sub"].attributes & kAttributeDirectory, 0u);
}

TEST_F(DirectorySearchTest, NoMatchAndAMissingDirectoryAreTwoErrors) {
  // The last component decides between the errors: if its directory exists but nothing matches,
  // the file is not found; if the directory itself is missing, the path is not found. "sub\\"
  // names an existing directory with nothing after the separator and counts as no match.
  const struct {
    std::string pattern;
    OsError error;
  } cases[] = {
      {pattern("x*"), kErrorFileNotFound},
      {pattern("missing.dat"), kErrorFileNotFound},
      {pattern("sub\\"), kErrorFileNotFound},
      {pattern("nodir\\*"), kErrorPathNotFound},
      {dir_.path() + "/nodir/a.cbl", kErrorPathNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    // 1234 is a marker: finding kNoSearch afterwards proves that the failing call stored it,
    // rather than leaving the variable alone.
    SearchHandle search = 1234;
    DirectoryEntry e;
    EXPECT_EQ(find_first(c.pattern, &search, &e), c.error);
    EXPECT_EQ(search, kNoSearch);
  }
  // The pattern "*" would match here, so the error can come from the injected fault alone.
  ScopedFault fault(FaultPoint::kSearch, Fault{kErrorNotReady});
  SearchHandle search = 1234;
  DirectoryEntry e;
  EXPECT_EQ(find_first(pattern("*"), &search, &e), kErrorNotReady);
  EXPECT_EQ(search, kNoSearch);
}

#ifndef _WIN32
// POSIX backend only: a name that begins with '.' is hidden, as Wine shows
// such files, so that a search that asks for no hidden entries skips them.
TEST_F(DirectorySearchTest, PosixDotFilesAreHidden) {
  // Written here and not in SetUp, since an extra name would break the full listings that other
  // tests expect for "*" and "*.*".
  qxtest::write_file(dir_.file(".profile"), "x");
  OsError first = kErrorInvalidFunction;
  auto found = find_all(pattern("*"), &first);
  ASSERT_EQ(first, kOk);
  EXPECT_NE(found[".profile"].attributes & kAttributeHidden, 0u);
  EXPECT_EQ(found["a.cbl"].attributes & kAttributeHidden, 0u);
  // "." and ".." also begin with a dot but must not be marked hidden.
  EXPECT_EQ(found["."].attributes & kAttributeHidden, 0u);
  EXPECT_EQ(found[".."].attributes & kAttributeHidden, 0u);
}
#endif

}  // namespace
