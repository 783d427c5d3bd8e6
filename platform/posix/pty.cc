// Pseudo-terminals for the console tests.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/posix_error.h"
#include "platform/pty.h"
#include "platform/time.h"

namespace platform {

namespace {

// The pointers borrow the strings of `argv`, which must outlive the result. execv needs the null
// at the end.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> v;
  for (const std::string& a : argv) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  return v;
}

void close_handle(Handle* h) {
  if (*h != kNoHandle) ::close(static_cast<int>(*h));
  *h = kNoHandle;
}

}  // namespace

// A program still running is killed and then reaped, so no zombie remains. The test on pid_
// matters: kill with -1, the value wait() leaves behind, would signal every process within reach.
PtySession::~PtySession() {
  if (pid_ > 0) {
    ::kill(static_cast<pid_t>(pid_), SIGKILL);
    int status = 0;
    ::waitpid(static_cast<pid_t>(pid_), &status, 0);
  }
  close_handle(&master_);
  close_handle(&slave_);
}

bool PtySession::supported() { return true; }

// The members take over the descriptors only after fork succeeds; each earlier failure closes what
// was opened and saves errno before doing so.
OsError PtySession::start(const std::string& program, const std::vector<std::string>& argv,
                          ConsoleSize size) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return error_from_errno(errno);
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    OsError err = error_from_errno(errno);
    ::close(master);
    return err;
  }
  std::string slave_name = ::ptsname(master);
  int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    OsError err = error_from_errno(errno);
    ::close(master);
    return err;
  }
  struct winsize ws = {};
  ws.ws_col = static_cast<unsigned short>(size.columns);
  ws.ws_row = static_cast<unsigned short>(size.lines);
  ::ioctl(slave, TIOCSWINSZ, &ws);
  // Lent to modes() for one call, so that initial_ holds the settings from before the program
  // could change them. It is reset because a failed fork closes the descriptor.
  slave_ = static_cast<Handle>(slave);
  initial_ = modes();
  slave_ = kNoHandle;
  // Built before the fork, so that the child need not allocate memory.
  std::vector<char*> args = c_argv(argv);
  pid_t pid = ::fork();
  if (pid < 0) {
    OsError err = error_from_errno(errno);
    ::close(master);
    ::close(slave);
    return err;
  }
  if (pid == 0) {
    // A new session whose controlling terminal is the slave.
    ::setsid();
    // Exit code 126 means that the terminal could not be attached, 127 below that the program
    // could not be started.
    if (::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(126);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    // Ignored signals and the signal mask survive execv, so both are reset; otherwise the program
    // might never see Ctrl+C or a size change.
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH}) ::sigaction(s, &sa, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(program.c_str(), args.data());
    ::_exit(127);
  }
  pid_ = pid;
  master_ = static_cast<Handle>(master);
  // The parent keeps the slave open so that modes() can still read the settings, even after the
  // program has ended.
  slave_ = static_cast<Handle>(slave);
  return kOk;
}

OsError PtySession::resize(ConsoleSize size) {
  if (master_ == kNoHandle) return kErrorInvalidHandle;
  struct winsize ws = {};
  ws.ws_col = static_cast<unsigned short>(size.columns);
  ws.ws_row = static_cast<unsigned short>(size.lines);
  // The kernel signals a changed size to the terminal's foreground processes with SIGWINCH.
  if (::ioctl(static_cast<int>(master_), TIOCSWINSZ, &ws) != 0) return error_from_errno(errno);
  return kOk;
}

OsError PtySession::write(const std::string& bytes) {
  if (master_ == kNoHandle) return kErrorInvalidHandle;
  return write_all(master_, bytes.data(), bytes.size());
}

// Waits at most `timeout_ms` for output and appends a single read of up to 4096 bytes; callers
// loop for more.
void PtySession::drain(int timeout_ms) {
  if (master_ == kNoHandle) return;
  struct pollfd p = {static_cast<int>(master_), POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return;
  char buf[4096];
  ssize_t n = ::read(static_cast<int>(master_), buf, sizeof buf);
  if (n > 0) output_.append(buf, static_cast<size_t>(n));
}

bool PtySession::read_until(const std::string& marker, int timeout_ms) {
  uint64_t deadline = monotonic_ms() + static_cast<uint64_t>(timeout_ms);
  for (;;) {
    // The whole collected output is searched, so a marker split over two reads, or one that
    // arrived before the call, is found.
    if (output_.find(marker) != std::string::npos) return true;
    uint64_t now = monotonic_ms();
    if (now >= deadline) return false;
    drain(static_cast<int>(deadline - now));
  }
}

TerminalModes PtySession::modes() const {
  TerminalModes m;
  struct termios t;
  // Without an open slave the default-constructed modes are returned, with no error.
  if (slave_ == kNoHandle || ::tcgetattr(static_cast<int>(slave_), &t) != 0) return m;
  m.input_flags = t.c_iflag;
  m.output_flags = t.c_oflag;
  m.control_flags = t.c_cflag;
  m.local_flags = t.c_lflag;
  m.canonical = (t.c_lflag & ICANON) != 0;
  m.echo = (t.c_lflag & ECHO) != 0;
  m.signals = (t.c_lflag & ISIG) != 0;
  return m;
}

// Polls for the end of the program; on a timeout it returns false, leaves both results untouched
// and can be called again.
bool PtySession::wait(int timeout_ms, int* exit_code, int* signal) {
  if (pid_ <= 0) return false;
  uint64_t deadline = monotonic_ms() + static_cast<uint64_t>(timeout_ms);
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
    if (r == static_cast<pid_t>(pid_)) {
      // The process is reaped and its number may be reused, so the destructor must not signal it.
      pid_ = -1;
      drain(0);
      *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      return true;
    }
    if (monotonic_ms() >= deadline) return false;
    // Reading while waiting also keeps the program from blocking on a full terminal buffer.
    drain(10);
  }
}

OsError inject_console_key(const KeyEvent&) { return kErrorNotSupported; }

OsError run_without_terminal(const std::string& program, const std::vector<std::string>& argv,
                             const std::string& stdin_path, const std::string& stdout_path,
                             int* exit_code) {
  int in = ::open(stdin_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return error_from_errno(errno);
  int out = ::open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    OsError err = error_from_errno(errno);
    ::close(in);
    return err;
  }
  std::vector<char*> args = c_argv(argv);
  // Output and errors go to copies of one descriptor and share its file position, so neither
  // overwrites the other.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // a new session has no controlling terminal
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execv(program.c_str(), args.data());
    ::_exit(127);
  }
  // errno is saved before the closes can change it.
  OsError err = pid < 0 ? error_from_errno(errno) : kOk;
  ::close(in);
  ::close(out);
  if (pid < 0) return err;
  int status = 0;
  // Only an interrupted wait is repeated. A program ended by a signal reports 128 plus its number,
  // so SIGKILL (9) gives 137.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return kOk;
}

}  // namespace platform
