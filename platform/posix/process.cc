/*
 * Answers questions about the running process and its environment, and ends it. The command line
 * and the program's path come from /proc/self, and an empty result stands for a failed read there.
 * Environment calls work on the C library's own table, so a change made by set_env shows up in
 * get_env and environment.
 */
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/posix/posix_error.h"
#include "platform/process.h"

extern char** environ;

namespace platform {

namespace {

// The argument vector of this process, from the kernel's copy.
std::vector<std::string> argument_vector() {
  std::vector<std::string> args;
  int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return args;
  std::string raw;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    raw.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  size_t start = 0;
  while (start < raw.size()) {
    // Each argument ends with a NUL, so two in a row mark an empty argument, which is kept.
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    args.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

}  // namespace

std::string command_line() {
  std::string line;
  for (const std::string& arg : argument_vector()) {
    if (!line.empty()) line += ' ';
    // Quotes keep an empty argument or one with spaces recognisable as a single argument.
    if (arg.empty() || arg.find(' ') != std::string::npos) {
      line += '"';
      line += arg;
      line += '"';
    } else {
      line += arg;
    }
  }
  return line;
}

std::string executable_path() {
  // The program's file does not change while it runs: asked once.
  static const std::string path = [] {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink adds no terminator, so the length comes from its result.
    return n <= 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
  }();
  return path;
}

bool get_env(const std::string& name, std::string* value) {
  const char* v = ::getenv(name.c_str());
  if (!v) return false;
  if (value) *value = v;
  return true;
}

OsError set_env(const std::string& name, const std::string& value) {
  if (name.empty() || name.find('=') != std::string::npos) return kErrorInvalidParameter;
  // An empty value removes the variable instead of storing "".
  int rc = value.empty() ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value.c_str(), 1);
  return rc == 0 ? kOk : error_from_errno(errno);
}

std::vector<std::string> environment() {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

// _exit skips atexit handlers and stdio flushing. Only the low byte reaches the parent, so 256
// arrives as 0.
void exit_process(int code) { ::_exit(code & 0xFF); }

uint32_t process_id() { return static_cast<uint32_t>(::getpid()); }

// Fills closed standard descriptors with /dev/null. Otherwise the next file opened could land on 1
// or 2 and receive the program's output.
void guard_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: `fd` itself, since those below are open.
    int null_fd = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (null_fd >= 0 && null_fd != fd) ::close(null_fd);
  }
}

bool process_exists(uint32_t pid) {
  // kill treats 0 and negative numbers as process groups, and a larger value would turn negative
  // in the cast.
  if (pid == 0 || pid > static_cast<uint32_t>(INT32_MAX)) return false;
  // Signal 0 only tests for the process; EPERM means that it exists but belongs to someone else.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace platform

namespace platform {

void suppress_error_dialogs() {}

}  // namespace platform
