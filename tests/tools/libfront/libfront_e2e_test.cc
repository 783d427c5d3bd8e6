// libfront as a separate process, with a stand-in linker that records what
// it receives, in fresh directories set up for each case.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/spawn.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
const char kPathListSeparator = ';';
const char kNewline[] = "\r\n";  // the C library's text-mode standard output
#else
const char kPathListSeparator = ':';
const char kNewline[] = "\n";
#endif

// The exit code starts at a value none of the tests expects, so a run that never sets it cannot
// pass for one that returned 0 or 1.
struct Outcome {
  bool started = false;
  int exit_code = -12345;
  std::string out;
  std::string err;
};

// What the stand-in linker recorded: its own path and its argument vector.
struct LinkerLog {
  // Stays false when the log held no record, which is how a test sees that no linker was started.
  bool ran = false;
  std::string executable;
  std::vector<std::string> argv;
};

// Reads the "<length>:<bytes>\n" records by their length, not by looking for line ends, so an
// argument may be empty or hold colons and newlines itself. For "5:a:b\nc\n" the colon is at 1,
// the five bytes from 2 are the record "a:b\nc", and the next record would start at 1 + 1 + 5 + 1
// = 8. The text before a colon must be a number, as std::stoul throws otherwise.
LinkerLog parse_log(const std::string& bytes) {
  LinkerLog log;
  std::vector<std::string> records;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t colon = bytes.find(':', pos);
    if (colon == std::string::npos) break;
    size_t size = std::stoul(bytes.substr(pos, colon - pos));
    records.push_back(bytes.substr(colon + 1, size));
    pos = colon + 1 + size + 1;  // the record and its '\n'
  }
  if (records.empty()) return log;
  log.ran = true;
  log.executable = records[0];
  log.argv.assign(records.begin() + 1, records.end());
  return log;
}

class Libfront : public ::testing::Test {
 protected:
  // Directories under a fresh root: libfront's own, one that the search path
  // names, one that it names but which stays empty, and the working
  // directory of the run (empty, so that the current directory holds no
  // linker).
  Libfront()
      : front_(dir("front")), on_path_(dir("on_path")), empty_(dir("empty")), work_(dir("work")) {
    libfront_ = install(qxtest::program_path("libfront"), front_);
  }

  std::string dir(const std::string& name) {
    std::string path = root_.file(name);
    fs::create_directory(path);
    return path;
  }

  // Copies the program under its own file name and returns the new path. copy_file throws when the
  // target exists, so a test can install the same program only once in a directory.
  static std::string install(const std::string& program, const std::string& directory) {
    fs::path target = fs::path(directory) / fs::path(program).filename();
    fs::copy_file(program, target);
    return target.string();
  }

  static std::string install_linker(const std::string& directory) {
    return install((fs::path(qxtest::program_dir()) / "fake_link" / "link.exe").string(),
                   directory);
  }

  // Runs libfront under the name `argv0` with `args`, the search path made of
  // `path_dirs` and the stand-in linker's exit code set to `linker_exit`.
  Outcome start(const std::string& argv0, const std::vector<std::string>& args,
          const std::vector<std::string>& path_dirs, int linker_exit = 0) {
    // The separator goes only between entries: on POSIX an empty PATH element means the current
    // directory, which would add a place to search that the test did not name.
    std::string path_list;
    for (const std::string& d : path_dirs) {
      if (!path_list.empty()) path_list += kPathListSeparator;
      path_list += d;
    }
    platform::SpawnOptions options;
    options.stdout_path = root_.file("out");
    options.stderr_path = root_.file("err");
    options.directory = work_;
    // The linker is started by libfront and not by the test, so the log path and the wanted exit
    // code can reach it only through the environment.
    options.env = {"PATH=" + path_list, "QX_FAKE_LINK_LOG=" + log_path(),
                   "QX_FAKE_LINK_EXIT=" + std::to_string(linker_exit)};
    // The program to run is always libfront_, while element 0 is whatever the test chose, so the
    // name libfront sees can differ from where it really is.
    std::vector<std::string> argv{argv0};
    argv.insert(argv.end(), args.begin(), args.end());
    std::error_code ec;
    // Without this, a run that starts no linker would be judged by the log of the run before it.
    // The error_code overload keeps a failed removal from throwing.
    fs::remove(log_path(), ec);  // what an earlier run recorded
    Outcome result;
    result.started = platform::spawn_and_wait(libfront_, argv, false, &result.exit_code,
                                              options) == platform::kOk;
    result.out = qxtest::read_file(options.stdout_path);
    result.err = qxtest::read_file(options.stderr_path);
    return result;
  }

  std::string log_path() const { return root_.file("link.log"); }
  LinkerLog linker_log() const { return parse_log(qxtest::read_file(log_path())); }

  // Compares the files themselves, since one file can be reached by differently spelled paths. An
  // error, such as a path that does not exist, counts as not the same.
  static bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
  }

  // Must be declared before the directory members: their initializers call dir(), which already
  // uses root_.
  qxtest::TempDir root_;
  std::string front_, on_path_, empty_, work_;
  std::string libfront_;
};

TEST_F(Libfront, WithoutArgumentsTheLinkerGetsTheNameAndTheLibrarySwitch) {
  std::string linker = install_linker(front_);
  Outcome r = start(libfront_, {}, {empty_});
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  LinkerLog log = linker_log();
  ASSERT_TRUE(log.ran);
  EXPECT_TRUE(same_file(log.executable, linker)) << log.executable;
  EXPECT_EQ(log.argv, (std::vector<std::string>{libfront_, "-lib"}));
  EXPECT_EQ(r.out, std::string("link.exe ran") + kNewline);  // the linker's, nothing of libfront's
  EXPECT_EQ(r.err, "");
}

TEST_F(Libfront, ArgumentsArriveAsTheSameElements) {
  install_linker(front_);
  // On Windows the arguments travel as one command line, where spaces, quotes, empty elements and
  // backslashes before a quote need care: the closing backslash of "C:\my dir\" could otherwise
  // escape the quote that ends it. The last "-lib" shows that a switch given by the caller is kept
  // beside the inserted one.
  const std::vector<std::string> args{
      "/out:my lib.lib", "a b.obj", "", "say \"hi\"", "\"", "back\\slash", "trail\\",
      "C:\\my dir\\",    "\\\\",    "a\\\"b",        "tab\there", "two\nlines", " ", "-lib"};
  Outcome r = start(libfront_, args, {empty_});
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  std::vector<std::string> expected{libfront_, "-lib"};
  expected.insert(expected.end(), args.begin(), args.end());
  EXPECT_EQ(linker_log().argv, expected);
}

TEST_F(Libfront, StartedUnderABareNameItLooksInTheCurrentDirectory) {
  // The name carries no directory, so "beside libfront" is the working
  // directory; element 0 stays the bare name.
  work_ = front_;
  std::string linker = install_linker(front_);
  Outcome r = start("libfront", {"x.obj"}, {empty_});
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  LinkerLog log = linker_log();
  EXPECT_TRUE(same_file(log.executable, linker)) << log.executable;
  EXPECT_EQ(log.argv, (std::vector<std::string>{"libfront", "-lib", "x.obj"}));
}

TEST_F(Libfront, StartedUnderARelativePathEitherSeparatorFindsTheLinkerBeside) {
  // From the root, "front/libfront" leads to the directory holding the linker. On POSIX a
  // backslash is an ordinary file name character, so the second spelling works only if libfront
  // itself treats it as a separator.
  work_ = root_.path();
  std::string linker = install_linker(front_);
  for (const char* argv0 : {"front/libfront", "front\\libfront"}) {
    Outcome r = start(argv0, {}, {empty_});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0);
    LinkerLog log = linker_log();
    EXPECT_TRUE(same_file(log.executable, linker)) << argv0 << ": " << log.executable;
    EXPECT_EQ(log.argv, (std::vector<std::string>{argv0, "-lib"}));
  }
}

TEST_F(Libfront, TheLinkerBesideWinsOverTheSearchPath) {
  std::string beside = install_linker(front_);
  // Both copies behave alike, so only the recorded executable path tells which one ran.
  install_linker(on_path_);
  Outcome r = start(libfront_, {"x.obj"}, {on_path_});
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  LinkerLog log = linker_log();
  ASSERT_TRUE(log.ran);
  EXPECT_TRUE(same_file(log.executable, beside)) << log.executable;
}

TEST_F(Libfront, WithoutALinkerBesideTheSearchPathIsUsedAndItsExitCodeReturned) {
  std::string linker = install_linker(on_path_);
  // The empty directory comes first, so the search has to go on past an entry without a linker. 7
  // differs from the 1 that libfront returns when it finds none.
  Outcome r = start(libfront_, {"x.obj"}, {empty_, on_path_}, 7);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 7);
  LinkerLog log = linker_log();
  ASSERT_TRUE(log.ran);
  EXPECT_TRUE(same_file(log.executable, linker)) << log.executable;
  EXPECT_EQ(log.argv, (std::vector<std::string>{libfront_, "-lib", "x.obj"}));
  EXPECT_EQ(r.out, std::string("link.exe ran") + kNewline);
}

TEST_F(Libfront, TheLinkersExitCodeIsReturnedUnchanged) {
  install_linker(front_);
  // 1 is also libfront's own failure code, so the output check below is what tells the two apart;
  // 255 is the largest status a POSIX exit can carry.
  for (int code : {0, 1, 3, 255}) {
    Outcome r = start(libfront_, {}, {empty_}, code);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, code);
    EXPECT_EQ(r.out, std::string("link.exe ran") + kNewline) << code;  // no message of its own
  }
}

TEST_F(Libfront, WithoutAnyLinkerItSaysSoUnderTheNameItWasStartedUnder) {
  for (const std::string& argv0 : {libfront_, std::string("libfront")}) {
    // Nothing is installed in on_path_ here, so both the directory beside libfront and the search
    // path lack a linker. The message is expected on standard output, with standard error left
    // empty.
    Outcome r = start(argv0, {"x.obj"}, {empty_, on_path_});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, argv0 + " : error : cannot execute link.exe" + kNewline);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(linker_log().ran);
  }
}

}  // namespace
