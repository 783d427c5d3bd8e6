// cvthdr_benchmark DIRECTORY [REPETITIONS] [INCLUDE-DIR]
//
// Converts windows.h with everything it includes (from INCLUDE-DIR, by
// default the mingw-w64 headers /usr/share/mingw-w64/include) with the
// cvthdr beside this program, then preprocesses the same input with
// `i686-w64-mingw32-gcc -E` given the same include directories and macros,
// REPETITIONS times each (default 7), and prints the best and the median
// time of each and their ratio. DIRECTORY holds the runs' files.
//
// It prints figures only: the exit code says whether both programs ran and
// succeeded, never how fast they were.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/handle.h"
#include "platform/process.h"
#include "platform/spawn.h"
#include "platform/time.h"

namespace {

#ifdef _WIN32
const char kSep = '\\';
#else
const char kSep = '/';
#endif

void say(const std::string& text) {
  platform::write_all(platform::std_handle(platform::StdStream::kOutput), text.data(), text.size());
}

bool write_text(const std::string& path, const std::string& text) {
  platform::UniqueFile f;
  platform::OpenOptions opt;
  opt.access = platform::kAccessWrite;
  opt.disposition = platform::Disposition::kCreateAlways;
  if (f.open(path, opt) != platform::kOk) return false;
  return platform::write_all(f.get(), text.data(), text.size()) == platform::kOk;
}

std::string beside_this_program(const std::string& name) {
  std::string self = platform::executable_path();
  size_t slash = self.find_last_of("/\\");
  std::string path = (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + name;
#ifdef _WIN32
  path += ".exe";
#endif
  return path;
}

struct Timing {
  std::vector<double> ms;
  bool ok = true;
  std::string failure;
  double best() const { return *std::min_element(ms.begin(), ms.end()); }
  double median() const {
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    size_t n = s.size();
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
  }
};

// Runs `argv` `repetitions` times in `dir`, standard input an empty file,
// standard output and error into files there.
Timing time_runs(const std::string& program, const std::vector<std::string>& argv, bool search_path,
                 const std::string& dir, int repetitions, const std::string& label) {
  platform::SpawnOptions options;
  options.directory = dir;
  options.stdin_path = dir + kSep + label + ".in";
  options.stdout_path = dir + kSep + label + ".out";
  options.stderr_path = dir + kSep + label + ".err";
  write_text(options.stdin_path, "");
  Timing t;
  for (int i = 0; i < repetitions; ++i) {
    int exit_code = -1;
    uint64_t start = platform::monotonic_ms();
    platform::OsError e = platform::spawn_and_wait(program, argv, search_path, &exit_code, options);
    uint64_t end = platform::monotonic_ms();
    if (e != platform::kOk || exit_code != 0) {
      t.ok = false;
      t.failure = label + (e != platform::kOk ? ": could not be started\n"
                                              : ": exit code " + std::to_string(exit_code) +
                                                    " (see " + options.stdout_path + ", " +
                                                    options.stderr_path + ")\n");
      return t;
    }
    t.ms.push_back(static_cast<double>(end - start));
  }
  return t;
}

std::string figures(const char* label, const Timing& t) {
  char text[160];
  std::snprintf(text, sizeof text, "%-28s best %7.0f ms   median %7.0f ms\n", label, t.best(),
                t.median());
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    say("usage: cvthdr_benchmark DIRECTORY [REPETITIONS] [INCLUDE-DIR]\n");
    return 1;
  }
  std::string dir = argv[1];
  int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  std::string include = argc > 3 ? argv[3] : "/usr/share/mingw-w64/include";
  std::string header = include + kSep + "windows.h";
  platform::FileDetails details;
  if (platform::file_details(header, &details) != platform::kOk) {
    say(header + " is not there; nothing measured\n");
    return 1;
  }

  // The one header of the compiler's own directory that the closure needs
  // (its version is in that directory's name): an empty stand-in, which
  // both programs read.
  std::string stand_ins = dir + kSep + "cc";
  platform::create_directory(stand_ins);
  if (!write_text(stand_ins + kSep + "mm_malloc.h", "/* stand-in */\n")) {
    say("cannot write into " + dir + "\n");
    return 1;
  }

  const std::vector<std::string> common{"-I" + include, "-Icc", "-D_WIN32", "-DWIN32",
                                        "-D_X86_",      "-D__i386__", "-D__GNUC__=4",
                                        "-D__MINGW32__"};
  std::string cvthdr = beside_this_program("cvthdr");
  std::vector<std::string> cvthdr_argv{cvthdr, "-q"};
#ifdef _WIN32
  cvthdr_argv.push_back("-v");  // no banner
#endif
  cvthdr_argv.insert(cvthdr_argv.end(), common.begin(), common.end());
  cvthdr_argv.push_back(header);

  // -nostdinc: the same files as cvthdr reads, none of the compiler's own.
  const std::string gcc = "i686-w64-mingw32-gcc";
  std::vector<std::string> gcc_argv{gcc, "-E", "-nostdinc", "-w"};
  gcc_argv.insert(gcc_argv.end(), common.begin(), common.end());
  gcc_argv.insert(gcc_argv.end(), {header, "-o", "windows.i"});

  Timing a = time_runs(cvthdr, cvthdr_argv, false, dir, repetitions, "cvthdr");
  Timing b = time_runs(gcc, gcc_argv, true, dir, repetitions, "gcc");
  if (!a.ok || !b.ok) {
    say(a.failure + b.failure);
    return 1;
  }
  uint64_t copy_size = 0, preprocessed_size = 0;
  if (platform::file_details(dir + kSep + "windows.cpy", &details) == platform::kOk)
    copy_size = details.size;
  if (platform::file_details(dir + kSep + "windows.i", &details) == platform::kOk)
    preprocessed_size = details.size;

  char text[400];
  std::snprintf(text, sizeof text,
                "windows.h closure from %s, %d runs each\n"
                "copy file %llu bytes, preprocessed text %llu bytes\n",
                include.c_str(), repetitions, static_cast<unsigned long long>(copy_size),
                static_cast<unsigned long long>(preprocessed_size));
  say(text);
  say(figures("cvthdr (convert):", a));
  say(figures("i686-w64-mingw32-gcc -E:", b));
  std::snprintf(text, sizeof text, "ratio cvthdr/gcc:            best %7.2f      median %7.2f\n",
                b.best() > 0 ? a.best() / b.best() : 0.0,
                b.median() > 0 ? a.median() / b.median() : 0.0);
  say(text);
  return 0;
}
