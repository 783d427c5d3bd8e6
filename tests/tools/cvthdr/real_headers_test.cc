// The built cvthdr on real headers of the machine: zlib, SQLite and the
// mingw-w64 windows.h with everything it includes. Each conversion must end,
// return 0, close the copy file with the epilogue, and give known items with
// their exact lines. A header that is not installed skips its test.
//
// The headers are host paths. The win32 build runs under Wine, where drive
// Z: is the host's root, so there the same files are Z:\usr\...; on a
// Windows machine without them the tests skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <thread>

#include "platform/spawn.h"
#include "tests/tools/cvthdr/converter_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

#ifdef _WIN32
const char kSep = '\\';
std::string host_path(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}
const Lines kQuiet{"-v"};  // the banner is on by default there
#else
const char kSep = '/';
std::string host_path(const std::string& path) { return path; }
const Lines kQuiet{};
#endif

// The compiler's own headers sit under a directory named after its version;
// these stand-ins, written by the test, take their place. They hold only
// what the headers below use.
const char kStandIns[] = "cc";
const std::map<std::string, std::string> kStandInFiles{
    {"stdarg.h",
     "#ifndef _STDARG_H\n#define _STDARG_H\ntypedef char *va_list;\n"
     "typedef char *__gnuc_va_list;\n#endif\n"},
    {"stddef.h",
     "#ifndef _STDDEF_H\n#define _STDDEF_H\ntypedef unsigned int size_t;\n"
     "typedef int ptrdiff_t;\ntypedef int wchar_t;\n#define NULL ((void *)0)\n#endif\n"},
    {"mm_malloc.h", "/* nothing needed */\n"},
};

// A generous bound: the sanitizer build and Wine are many times slower than
// the plain build, which converts windows.h in about a second.
constexpr auto kTimeLimit = std::chrono::minutes(4);

struct Conversion {
  int exit_code = -1;
  std::string shown;  // standard output and error
  Lines copy_file;
};

// Runs cvthdr in `dir` with `args` (standard input empty, so never a
// terminal) and reads the copy file `output`. A run that does not end
// within the time limit is reported and ends this test program, since the
// child cannot be stopped from here.
Conversion convert(const qxtest::TempDir& dir, const Lines& args, const std::string& output) {
  platform::SpawnOptions options;
  options.stdin_path = dir.file("stdin");
  options.stdout_path = dir.file("stdout");
  options.stderr_path = dir.file("stderr");
  options.directory = dir.path();
  qxtest::write_file(options.stdin_path, "");
  std::string program = qxtest::program_path("cvthdr");
  Lines argv{program};
  argv.insert(argv.end(), kQuiet.begin(), kQuiet.end());
  argv.insert(argv.end(), args.begin(), args.end());

  auto code = std::make_shared<std::promise<std::pair<platform::OsError, int>>>();
  std::future<std::pair<platform::OsError, int>> done = code->get_future();
  std::thread([code, program, argv, options] {
    int exit_code = -1;
    platform::OsError e = platform::spawn_and_wait(program, argv, false, &exit_code, options);
    code->set_value({e, exit_code});
  }).detach();
  if (done.wait_for(kTimeLimit) != std::future_status::ready) {
    ADD_FAILURE() << "cvthdr did not end within the time limit: " << output;
    std::fflush(stdout);
    std::_Exit(1);
  }
  Conversion c;
  std::pair<platform::OsError, int> result = done.get();
  EXPECT_EQ(result.first, platform::kOk) << "cvthdr not started";
  c.exit_code = result.second;
  c.shown = qxtest::read_file(options.stdout_path) + qxtest::read_file(options.stderr_path);
  c.copy_file = cvttest::file_lines(dir.file(output));
  return c;
}

// Writes the stand-ins into `dir`.
void write_stand_ins(const qxtest::TempDir& dir) {
  fs::create_directories(dir.file(kStandIns));
  for (const auto& [name, text] : kStandInFiles)
    qxtest::write_file(dir.file(std::string(kStandIns) + kSep + name), text);
}

// The include directories of a Linux header: the stand-ins, /usr/include
// and the multiarch directory the machine has.
Lines linux_includes() {
  Lines args{std::string("-I") + kStandIns, "-I" + host_path("/usr/include")};
  for (const char* arch : {"/usr/include/i386-linux-gnu", "/usr/include/x86_64-linux-gnu"})
    if (fs::is_directory(host_path(arch))) args.push_back("-I" + host_path(arch));
  return args;
}

// Expects `block` as consecutive lines of `lines`, starting at the first
// line equal to block[0].
void expect_block(const Lines& lines, const Lines& block) {
  auto at = std::find(lines.begin(), lines.end(), block.front());
  ASSERT_TRUE(at != lines.end()) << "no line \"" << block.front() << "\"";
  Lines found(at, at + std::min<size_t>(block.size(), lines.end() - at));
  EXPECT_EQ(found, block);
}

// The bytes of the record `name` (an 01 level followed by 02 items), from
// the sizes of the 32-bit types its items use; -1 when an item has another
// kind of usage.
int record_size(const Lines& lines, const std::string& name) {
  static const std::map<std::string, int> kSizes{
      {"data-pointer", 4}, {"proc-pointer", 4}, {"int", 4},       {"uns-int", 4},
      {"long", 4},         {"uns-long", 4},     {"short", 2},     {"uns-short", 2},
      {"char", 1},         {"uns-char", 1},
  };
  auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.rfind("       01  " + name + " ", 0) == 0 && l.find("is typedef.") != std::string::npos;
  });
  if (at == lines.end()) return -1;
  int size = 0;
  for (++at; at != lines.end() && at->rfind("        02 ", 0) == 0; ++at) {
    size_t usage = at->find(" usage ");
    if (usage == std::string::npos || at->find(" occurs ") != std::string::npos) return -1;
    std::string type = at->substr(usage + 7);
    if (!type.empty() && type.back() == '.') type.pop_back();
    auto s = kSizes.find(type);
    if (s == kSizes.end()) return -1;
    size += s->second;
  }
  return size;
}

// Exit code 0, the prologue's first line and the epilogue as the last two.
void expect_complete(const Conversion& c) {
  EXPECT_EQ(c.exit_code, 0) << c.shown;
  ASSERT_GE(c.copy_file.size(), 3u);
  EXPECT_EQ(c.copy_file.front(), "      $set sourceformat(free)");
  EXPECT_EQ(c.copy_file[c.copy_file.size() - 2], "       end program \"c_typedefs\".");
  EXPECT_EQ(c.copy_file.back(), "$set sourceformat(fixed)");
}

#define SKIP_WITHOUT(path)                                                 \
  if (!fs::exists(host_path(path))) GTEST_SKIP() << path << " is not installed"

TEST(RealHeaders, Zlib) {
  SKIP_WITHOUT("/usr/include/zlib.h");
  qxtest::TempDir dir;
  write_stand_ins(dir);
  // STDC gives the prototypes their parameters (without it OF() drops them).
  Lines args{"-q", "-DSTDC"};
  for (const std::string& i : linux_includes()) args.push_back(i);
  args.push_back(host_path("/usr/include/zlib.h"));
  Conversion c = convert(dir, args, "zlib.cpy");
  expect_complete(c);
  const Lines& out = c.copy_file;
  expect_block(out, {"       78  Z-BEST-COMPRESSION                 value           9."});
  expect_block(out, {"       78  Z-STREAM-ERROR    value          -2."});
  expect_block(out, {"       78  Z-DEFLATED        value           8."});
  expect_block(out, {
                        "       01  z-stream-s        is typedef.",
                        "        02 next-in           usage data-pointer.",
                        "        02 avail-in          usage uns-int.",
                        "        02 total-in          usage uns-long.",
                        "        02 next-out          usage data-pointer.",
                        "        02 avail-out         usage uns-int.",
                        "        02 total-out         usage uns-long.",
                        "        02 msg               usage data-pointer.",
                        "        02 state             usage data-pointer.",
                        "        02 zalloc            usage proc-pointer.",
                        "        02 zfree             usage proc-pointer.",
                        "        02 opaque            usage data-pointer.",
                        "        02 data-type         usage int.",
                        "        02 adler             usage uns-long.",
                        "        02 reserved          usage uns-long.",
                        "",
                        "       01  z-stream          is typedef       usage z-stream-s.",
                        "       01  z-streamp         is typedef       usage data-pointer.",
                    });
  EXPECT_EQ(record_size(out, "z-stream-s"), 56);  // sizeof(z_stream) on a 32-bit target
  expect_block(out, {
                        "      $set constant deflate \"deflate\"",
                        "       entry deflate default-conv using",
                        "               by reference  z-stream",
                        "               by value      int",
                        "           returning         int",
                        "           .",
                    });
  expect_block(out, {
                        "      $set constant zlibVersion \"zlibVersion\"",
                        "       entry zlibVersion default-conv",
                        "           returning         data-pointer",
                        "           .",
                    });
}

TEST(RealHeaders, Sqlite) {
  SKIP_WITHOUT("/usr/include/sqlite3.h");
  qxtest::TempDir dir;
  write_stand_ins(dir);
  Lines args{"-q"};
  for (const std::string& i : linux_includes()) args.push_back(i);
  args.push_back(host_path("/usr/include/sqlite3.h"));
  Conversion c = convert(dir, args, "sqlite3.cpy");
  expect_complete(c);
  const Lines& out = c.copy_file;
  expect_block(out, {
                        "       78  SQLITE-OK         value           0.",
                        "       78  SQLITE-ERROR      value           1.",
                        "       78  SQLITE-INTERNAL   value           2.",
                    });
  // A hexadecimal macro keeps its digits.
  expect_block(out, {"       78  SQLITE-SYNC-FULL  value h\"000003\"."});
  expect_block(out, {
                        "       01  1sqlite3-file     is typedef.",
                        "        02 pmethods          usage data-pointer.",
                        "",
                    });
  expect_block(out, {
                        "      $set constant sqlite3-open \"sqlite3_open\"",
                        "       entry sqlite3-open default-conv using",
                        "               by reference  any",
                        "               by reference  data-pointer",
                        "           returning         int",
                        "           .",
                    });
  expect_block(out, {
                        "      $set constant sqlite3-exec \"sqlite3_exec\"",
                        "       entry sqlite3-exec default-conv using",
                        "               by value      data-pointer",
                        "               by reference  any",
                        "               by value      proc-pointer",
                        "               by value      data-pointer",
                        "               by reference  data-pointer",
                        "           returning         int",
                        "           .",
                    });
}

TEST(RealHeaders, WindowsH) {
  SKIP_WITHOUT("/usr/share/mingw-w64/include/windows.h");
  qxtest::TempDir dir;
  write_stand_ins(dir);
  // What the headers expect an i686 compiler to define. windows.h itself is
  // the input: through a file that includes it the closure nests one level
  // deeper than the include stack holds.
  Lines args{"-q",           "-I" + host_path("/usr/share/mingw-w64/include"),
             std::string("-I") + kStandIns,
             "-D_WIN32",     "-DWIN32",
             "-D_X86_",      "-D__i386__",
             "-D__GNUC__=4", "-D__MINGW32__",
             host_path("/usr/share/mingw-w64/include/windows.h")};
  Conversion c = convert(dir, args, "windows.cpy");
  expect_complete(c);
  const Lines& out = c.copy_file;
  expect_block(out, {"       78  MAX-PATH          value         260."});
  expect_block(out, {"       78  WM-USER           value h\"0400\"."});
  expect_block(out, {
                        "       01  tagRECT           is typedef.",
                        "        02 1left             usage long.",
                        "        02 1top              usage long.",
                        "        02 1right            usage long.",
                        "        02 1bottom           usage long.",
                        "",
                        "       01  RECT              is typedef       usage tagrect.",
                    });
  expect_block(out, {
                        "       01  1-SYSTEMTIME      is typedef.",
                        "        02 wyear             usage uns-short.",
                        "        02 wmonth            usage uns-short.",
                        "        02 wdayofweek        usage uns-short.",
                        "        02 wday              usage uns-short.",
                        "        02 whour             usage uns-short.",
                        "        02 wminute           usage uns-short.",
                        "        02 wsecond           usage uns-short.",
                        "        02 wmilliseconds     usage uns-short.",
                        "",
                        "       01  SYSTEMTIME        is typedef       usage 1-systemtime.",
                    });
  EXPECT_EQ(record_size(out, "1-SYSTEMTIME"), 16);
  EXPECT_NE(std::find(out.begin(), out.end(),
                      "           call-convention std-convention-val is std-conv."),
            out.end());
  expect_block(out, {
                        "      $set constant GetLastError \"GetLastError\"",
                        "       entry GetLastError std-conv",
                        "           returning         uns-long",
                        "           .",
                    });
  expect_block(out, {
                        "      $set constant CreateFileA \"CreateFileA\"",
                        "       entry CreateFileA std-conv using",
                        "               by reference  any",
                        "               by value      uns-long",
                        "               by value      uns-long",
                        "               by value      data-pointer",
                        "               by value      uns-long",
                        "               by value      uns-long",
                        "               by value      data-pointer",
                        "           returning         data-pointer",
                        "           .",
                    });
}

}  // namespace
