/*
 * One table of paths and their expected parts drives two tests: split_path must cut each path into
 * those parts, and compose_path must join the parts back into the same text. A second table hands
 * compose_path parts written out by hand, to check what it fills in between them.
 */
#include "platform/path.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
  const char* path;
  const char* drive;
  const char* directory;
  const char* name;
  const char* extension;
};

// The directory runs through the last slash of either kind, and the extension starts at the last
// dot after it: "my.dir\\libfront" has none, while "lib.front.exe" gives "lib.front" and ".exe".
const SplitCase kSplitCases[] = {
    {"C:\\tools\\bin\\libfront.exe", "C:", "\\tools\\bin\\", "libfront", ".exe"},
    {"/opt/qx/bin/libfront", "", "/opt/qx/bin/", "libfront", ""},
    {"..\\bin/lib.front.exe", "", "..\\bin/", "lib.front", ".exe"},
    {"C:libfront.exe", "C:", "", "libfront", ".exe"},
    {"my.dir\\libfront", "", "my.dir\\", "libfront", ""},
    {"\\\\server\\share\\x.lib", "", "\\\\server\\share\\", "x", ".lib"},
    {"dir/", "", "dir/", "", ""},
    {".profile", "", "", "", ".profile"},
    {"name.", "", "", "name", "."},
    {"C:", "C:", "", "", ""},
    {"", "", "", "", ""},
};

TEST(SplitPath, GivesDriveDirectoryNameAndExtension) {
  for (const SplitCase& c : kSplitCases) {
    platform::PathParts parts = platform::split_path(c.path);
    EXPECT_EQ(parts.drive, c.drive) << c.path;
    EXPECT_EQ(parts.directory, c.directory) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.extension, c.extension) << c.path;
  }
}

TEST(ComposePath, GivesBackWhatWasSplit) {
  for (const SplitCase& c : kSplitCases)
    EXPECT_EQ(platform::compose_path(platform::split_path(c.path)), c.path);
}

TEST(ComposePath, AddsTheSeparatorAndTheDotThatAreMissing) {
  struct Case {
    platform::PathParts parts;
    const char* path;
  };
  // The separator added is a backslash, even after "/opt/qx/bin"; empty parts add nothing.
  const Case cases[] = {
      {{"C:", "\\tools\\bin\\", "link", ".exe"}, "C:\\tools\\bin\\link.exe"},
      {{"", "/opt/qx/bin", "link", "exe"}, "/opt/qx/bin\\link.exe"},
      {{"D", "", "link", ""}, "D:link"},
      {{"", "", "", ""}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::compose_path(c.parts), c.path);
}

}  // namespace
