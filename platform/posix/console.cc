// The console on POSIX: the controlling terminal, driven with VT sequences.
//
// The terminal cannot report what it shows, so a shadow copy of the screen
// (characters and attributes) is kept and every change is made to the shadow
// first and then painted with explicit cursor positioning, which keeps the
// terminal and the shadow in step whatever the terminal's wrap rules are.
//
// The saved terminal modes are given back at close, at exit() and from a
// handler of the terminating signals; the handler is installed only on
// signals that have their default action and are not blocked at open, so a
// router of the signals (platform/signals.h, which blocks them and waits for
// them on a thread of its own) is left alone, replaces the handler when it
// routes later, and then owns the way out.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/console.h"
#include "platform/handle.h"
#include "platform/key_decoder.h"
#include "platform/posix/posix_error.h"
#include "platform/time.h"

namespace platform {

namespace {

// How long the rest of an escape sequence may take to arrive before the
// bytes so far are taken as they are (a lone ESC is the Escape key).
constexpr int kEscapeWaitMs = 50;
// How long open waits for the terminal to report the cursor position.
constexpr int kCursorReportWaitMs = 200;

const int kGuardedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kGuardedCount = sizeof(kGuardedSignals) / sizeof(kGuardedSignals[0]);

// What the signal handler and the exit hook need, in plain storage.
volatile sig_atomic_t g_tty_fd = -1;
struct termios g_saved_modes;
volatile sig_atomic_t g_resized = 0;
// Written by the resize handler so that a wait for input wakes up even when
// the signal arrives just before it starts.
volatile sig_atomic_t g_wake_fd = -1;

const char kResetSequence[] = "\x1b[0m\x1b[?25h";

void restore_terminal_now() {
  int fd = g_tty_fd;
  if (fd < 0) return;
  ::tcsetattr(fd, TCSANOW, &g_saved_modes);
  ssize_t ignored = ::write(fd, kResetSequence, sizeof(kResetSequence) - 1);
  (void)ignored;
}

void terminating_signal_handler(int sig) {
  int saved_errno = errno;
  restore_terminal_now();
  g_tty_fd = -1;
  struct sigaction sa = {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  ::sigaction(sig, &sa, nullptr);
  // Delivered with its default action once this handler returns.
  ::raise(sig);
  errno = saved_errno;
}

void resize_signal_handler(int) {
  int saved_errno = errno;
  g_resized = 1;
  int fd = g_wake_fd;
  if (fd >= 0) {
    char one = 1;
    ssize_t ignored = ::write(fd, &one, 1);
    (void)ignored;
  }
  errno = saved_errno;
}

struct Console {
  int fd = -1;
  ConsoleSize size{80, 25};
  std::vector<ConsoleCell> shadow;
  ConsolePos cursor{0, 0};
  int cursor_percent = 25;
  bool cursor_visible = true;
  bool cursor_shape_changed = false;
  uint16_t text_attr = kAttrDefault;
  std::string title;
  uint32_t input_mode_extra = 0;  // kInputWindow, kInputMouse: remembered only
  std::string input;              // bytes read from the terminal, not yet decoded
  uint32_t last_modifiers = 0;
  bool utf8 = false;
  bool guarded[kGuardedCount] = {};
  struct sigaction previous[kGuardedCount];
  bool resize_guarded = false;
  struct sigaction previous_resize;
  bool cursor_report_pending = false;  // asked at open, not answered in time
  int wake_read = -1;                  // the resize handler's wake-up pipe
  int wake_write = -1;
};

Console& state() {
  static Console* c = new Console;  // never destroyed: the exit hook uses it
  return *c;
}

bool is_open() { return state().fd >= 0; }

bool locale_is_utf8() {
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* n : names) {
    const char* v = std::getenv(n);
    if (!v || !*v) continue;
    std::string s(v);
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s.find("utf-8") != std::string::npos || s.find("utf8") != std::string::npos;
  }
  return false;
}

OsError emit(const std::string& bytes) {
  Console& c = state();
  if (c.fd < 0 || bytes.empty()) return kOk;
  return write_all(static_cast<Handle>(c.fd), bytes.data(), bytes.size());
}

void append_move(std::string* out, int column, int line) {
  *out += "\x1b[" + std::to_string(line + 1) + ";" + std::to_string(column + 1) + "H";
}

// The bytes that show a cell's character: control characters as '?', and in
// a UTF-8 terminal the upper half as the Latin-1 characters.
void append_char(std::string* out, uint8_t ch) {
  if (ch < 0x20 || ch == 0x7F) {
    *out += '?';
  } else if (ch < 0x80 || !state().utf8) {
    *out += static_cast<char>(ch);
  } else if (ch < 0xA0) {
    *out += '?';
  } else {
    *out += static_cast<char>(0xC0 | (ch >> 6));
    *out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

ConsoleCell& cell_at(int column, int line) {
  Console& c = state();
  return c.shadow[static_cast<size_t>(line) * static_cast<size_t>(c.size.columns) +
                  static_cast<size_t>(column)];
}

// Paints columns [left, right] of `line` from the shadow.
void append_paint(std::string* out, int line, int left, int right) {
  append_move(out, left, line);
  int current = -1;
  for (int col = left; col <= right; ++col) {
    const ConsoleCell& cell = cell_at(col, line);
    if (cell.attr != current) {
      *out += sgr_for_attribute(cell.attr);
      current = cell.attr;
    }
    append_char(out, cell.ch);
  }
}

void append_cursor(std::string* out) { append_move(out, state().cursor.column, state().cursor.line); }

bool on_screen(ConsolePos pos) {
  const Console& c = state();
  return pos.column >= 0 && pos.line >= 0 && pos.column < c.size.columns && pos.line < c.size.lines;
}

size_t cell_index(ConsolePos pos) {
  return static_cast<size_t>(pos.line) * static_cast<size_t>(state().size.columns) +
         static_cast<size_t>(pos.column);
}

// Paints the cells [first, first + count) of the shadow, line by line, and
// puts the terminal's cursor back where the console's cursor is.
OsError paint_range(size_t first, size_t count) {
  if (count == 0) return kOk;
  Console& c = state();
  size_t cols = static_cast<size_t>(c.size.columns);
  std::string out;
  size_t end = first + count;
  for (size_t i = first; i < end;) {
    int line = static_cast<int>(i / cols);
    int left = static_cast<int>(i % cols);
    size_t line_end = std::min(end, (i / cols + 1) * cols);
    int right = static_cast<int>((line_end - 1) % cols);
    append_paint(&out, line, left, right);
    i = line_end;
  }
  append_cursor(&out);
  return emit(out);
}

ConsoleSize terminal_size(int fd) {
  struct winsize ws = {};
  if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
    return ConsoleSize{ws.ws_col, ws.ws_row};
  return ConsoleSize{80, 25};
}

// Gives the shadow a new size, keeping the cells that are on both.
void resize_shadow(ConsoleSize size) {
  Console& c = state();
  std::vector<ConsoleCell> next(static_cast<size_t>(size.columns) * static_cast<size_t>(size.lines),
                                ConsoleCell{' ', kAttrDefault});
  for (int line = 0; line < std::min(size.lines, c.size.lines); ++line)
    for (int col = 0; col < std::min(size.columns, c.size.columns); ++col)
      next[static_cast<size_t>(line) * static_cast<size_t>(size.columns) + static_cast<size_t>(col)] =
          c.shadow[static_cast<size_t>(line) * static_cast<size_t>(c.size.columns) +
                   static_cast<size_t>(col)];
  c.shadow.swap(next);
  c.size = size;
  c.cursor.column = std::min(c.cursor.column, size.columns - 1);
  c.cursor.line = std::min(c.cursor.line, size.lines - 1);
}

// Waits up to `timeout_ms` (negative: no limit) for input; true when some
// is there. A resize wakes it early with false, so that it is seen.
bool wait_input(int fd, int timeout_ms) {
  int wake = state().wake_read;
  struct pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
  int n = ::poll(p, wake >= 0 ? 2 : 1, timeout_ms);
  if (n <= 0) return false;
  if (wake >= 0 && (p[1].revents & POLLIN)) {
    char buf[16];
    while (::read(wake, buf, sizeof buf) > 0) {
    }
  }
  return (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Reads what is there into the input buffer. false at end of input or on
// an error (`*error` set for an error).
bool read_input(int fd, OsError* error) {
  char buf[256];
  ssize_t n = ::read(fd, buf, sizeof buf);
  if (n > 0) {
    state().input.append(buf, static_cast<size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  // A hung-up terminal reads as end of input (EIO on a pseudo-terminal
  // whose other side closed).
  if (n < 0 && errno != EIO) *error = error_from_errno(errno);
  return false;
}

// Takes a cursor position report (ESC [ row ; col R) out of the input
// buffer, wherever it stands in it.
bool take_cursor_report(ConsolePos* pos) {
  Console& c = state();
  for (size_t at = c.input.find("\x1b["); at != std::string::npos; at = c.input.find("\x1b[", at + 1)) {
    size_t i = at + 2;
    int row = 0, col = 0;
    bool semi = false, ok = false;
    for (; i < c.input.size(); ++i) {
      char ch = c.input[i];
      if (ch >= '0' && ch <= '9') {
        int& v = semi ? col : row;
        if (v < 10000) v = v * 10 + (ch - '0');
      } else if (ch == ';' && !semi) {
        semi = true;
      } else {
        ok = ch == 'R' && semi && row > 0 && col > 0;
        break;
      }
    }
    if (ok) {
      c.input.erase(at, i + 1 - at);
      pos->line = row - 1;
      pos->column = col - 1;
      return true;
    }
  }
  return false;
}

// Asks the terminal where its cursor is. Bytes that arrive before the
// answer are typed-ahead keys and stay in the input buffer. An answer that
// comes too late is dropped by the key reader (it would read as F3).
bool query_cursor(ConsolePos* pos) {
  Console& c = state();
  if (emit("\x1b[6n") != kOk) return false;
  uint64_t deadline = monotonic_ms() + kCursorReportWaitMs;
  for (;;) {
    if (take_cursor_report(pos)) return true;
    uint64_t now = monotonic_ms();
    if (now >= deadline) break;
    if (!wait_input(c.fd, static_cast<int>(deadline - now))) continue;
    OsError ignored = kOk;
    if (!read_input(c.fd, &ignored)) break;
  }
  c.cursor_report_pending = true;
  return false;
}

void install_guards() {
  Console& c = state();
  // A signal blocked here is taken by a signal-waiting thread (signals.h):
  // its router owns the way out, and a handler would only look foreign.
  sigset_t blocked;
  sigemptyset(&blocked);
  ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  for (int i = 0; i < kGuardedCount; ++i) {
    struct sigaction cur;
    c.guarded[i] = false;
    if (sigismember(&blocked, kGuardedSignals[i]) == 1) continue;
    if (::sigaction(kGuardedSignals[i], nullptr, &cur) != 0) continue;
    if (cur.sa_handler != SIG_DFL || (cur.sa_flags & SA_SIGINFO)) continue;
    struct sigaction sa = {};
    sa.sa_handler = terminating_signal_handler;
    sigemptyset(&sa.sa_mask);
    for (int s : kGuardedSignals) sigaddset(&sa.sa_mask, s);
    if (::sigaction(kGuardedSignals[i], &sa, &c.previous[i]) == 0) c.guarded[i] = true;
  }
  struct sigaction cur;
  c.resize_guarded = false;
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
  c.wake_read = wake[0];
  c.wake_write = wake[1];
  g_wake_fd = wake[1];
  if (::sigaction(SIGWINCH, nullptr, &cur) == 0 && cur.sa_handler == SIG_DFL &&
      !(cur.sa_flags & SA_SIGINFO)) {
    struct sigaction sa = {};
    sa.sa_handler = resize_signal_handler;
    sigemptyset(&sa.sa_mask);
    if (::sigaction(SIGWINCH, &sa, &c.previous_resize) == 0) c.resize_guarded = true;
  }
}

void remove_guards() {
  Console& c = state();
  for (int i = 0; i < kGuardedCount; ++i) {
    if (!c.guarded[i]) continue;
    c.guarded[i] = false;
    struct sigaction cur;
    // Only a handler that is still ours is taken back.
    if (::sigaction(kGuardedSignals[i], nullptr, &cur) == 0 &&
        cur.sa_handler == terminating_signal_handler)
      ::sigaction(kGuardedSignals[i], &c.previous[i], nullptr);
  }
  if (c.resize_guarded) {
    c.resize_guarded = false;
    struct sigaction cur;
    if (::sigaction(SIGWINCH, nullptr, &cur) == 0 && cur.sa_handler == resize_signal_handler)
      ::sigaction(SIGWINCH, &c.previous_resize, nullptr);
  }
  g_wake_fd = -1;
  if (c.wake_read >= 0) ::close(c.wake_read);
  if (c.wake_write >= 0) ::close(c.wake_write);
  c.wake_read = c.wake_write = -1;
}

void close_at_exit() { close_console(); }

}  // namespace

bool console_present() {
  if (is_open()) return true;
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  bool tty = ::isatty(fd) == 1;
  ::close(fd);
  return tty;
}

OsError open_console() {
  Console& c = state();
  if (c.fd >= 0) return kOk;
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return error_from_errno(errno);
  struct termios modes;
  if (::tcgetattr(fd, &modes) != 0) {
    OsError err = error_from_errno(errno);
    ::close(fd);
    return err;
  }
  static bool exit_hook = false;
  if (!exit_hook) {
    exit_hook = true;
    std::atexit(close_at_exit);
  }
  g_saved_modes = modes;
  struct termios raw = modes;
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | INPCK | PARMRK);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Ctrl-Z is a key, as on a Win32 console, not a stop of the program
  // (which would leave the terminal raw under the shell).
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  install_guards();
  g_tty_fd = fd;
  if (::tcsetattr(fd, TCSADRAIN, &raw) != 0) {
    OsError err = error_from_errno(errno);
    g_tty_fd = -1;
    remove_guards();
    ::close(fd);
    return err;
  }
  c.fd = fd;
  c.utf8 = locale_is_utf8();
  c.size = terminal_size(fd);
  c.shadow.assign(static_cast<size_t>(c.size.columns) * static_cast<size_t>(c.size.lines),
                  ConsoleCell{' ', kAttrDefault});
  c.cursor = ConsolePos{0, 0};
  c.cursor_percent = 25;
  c.cursor_visible = true;
  c.cursor_shape_changed = false;
  c.text_attr = kAttrDefault;
  c.input_mode_extra = 0;
  c.input.clear();
  c.last_modifiers = 0;
  c.cursor_report_pending = false;
  g_resized = 0;
  ConsolePos pos;
  if (query_cursor(&pos) && on_screen(pos)) c.cursor = pos;
  return kOk;
}

void close_console() {
  Console& c = state();
  if (c.fd < 0) return;
  std::string out = "\x1b[0m";
  if (c.cursor_shape_changed) out += "\x1b[0 q";
  out += "\x1b[?25h";
  emit(out);
  ::tcsetattr(c.fd, TCSADRAIN, &g_saved_modes);
  g_tty_fd = -1;
  remove_guards();
  ::close(c.fd);
  c.fd = -1;
  c.input.clear();
  c.shadow.clear();
  c.size = ConsoleSize{80, 25};
}

bool console_is_open() { return is_open(); }

ConsoleSize console_size() { return state().size; }

OsError set_console_size(ConsoleSize) { return is_open() ? kErrorNotSupported : kErrorInvalidHandle; }

OsError write_console_chars(ConsolePos pos, const char* text, size_t count, uint16_t attr,
                            size_t* written) {
  if (written) *written = 0;
  if (!is_open()) return kErrorInvalidHandle;
  if (!on_screen(pos)) return kErrorInvalidParameter;
  size_t first = cell_index(pos);
  size_t n = std::min(count, state().shadow.size() - first);
  for (size_t i = 0; i < n; ++i)
    state().shadow[first + i] = ConsoleCell{static_cast<uint8_t>(text[i]), attr};
  OsError err = paint_range(first, n);
  if (written) *written = n;
  return err;
}

OsError write_console_cells(ConsolePos pos, const ConsoleCell* cells, size_t count, size_t* written) {
  if (written) *written = 0;
  if (!is_open()) return kErrorInvalidHandle;
  if (!on_screen(pos)) return kErrorInvalidParameter;
  size_t first = cell_index(pos);
  size_t n = std::min(count, state().shadow.size() - first);
  std::copy(cells, cells + n, state().shadow.begin() + static_cast<std::ptrdiff_t>(first));
  OsError err = paint_range(first, n);
  if (written) *written = n;
  return err;
}

OsError write_console_attrs(ConsolePos pos, const uint16_t* attrs, size_t count, size_t* written) {
  if (written) *written = 0;
  if (!is_open()) return kErrorInvalidHandle;
  if (!on_screen(pos)) return kErrorInvalidParameter;
  size_t first = cell_index(pos);
  size_t n = std::min(count, state().shadow.size() - first);
  for (size_t i = 0; i < n; ++i) state().shadow[first + i].attr = attrs[i];
  OsError err = paint_range(first, n);
  if (written) *written = n;
  return err;
}

OsError read_console_cells(ConsolePos pos, ConsoleCell* cells, size_t count, size_t* got) {
  *got = 0;
  if (!is_open()) return kErrorInvalidHandle;
  if (!on_screen(pos)) return kErrorInvalidParameter;
  size_t first = cell_index(pos);
  size_t n = std::min(count, state().shadow.size() - first);
  std::copy(state().shadow.begin() + static_cast<std::ptrdiff_t>(first),
            state().shadow.begin() + static_cast<std::ptrdiff_t>(first + n), cells);
  *got = n;
  return kOk;
}

namespace {

// Where the terminal's cursor is and which attribute it shows while a
// teletype write is painted, so that a run of characters on one line goes
// out as plain text. -1 means not known.
struct TeletypeRun {
  int column = -1;
  int line = -1;
  int attr = -1;
};

// Scrolls the whole screen up one line for the teletype: the terminal does
// it with a line feed on the bottom line, and the new line is painted in
// the text attribute.
void teletype_scroll(std::string* out, TeletypeRun* run) {
  Console& c = state();
  size_t cols = static_cast<size_t>(c.size.columns);
  std::move(c.shadow.begin() + static_cast<std::ptrdiff_t>(cols), c.shadow.end(), c.shadow.begin());
  std::fill(c.shadow.end() - static_cast<std::ptrdiff_t>(cols), c.shadow.end(),
            ConsoleCell{' ', c.text_attr});
  append_move(out, 0, c.size.lines - 1);
  *out += "\x1b[0m\n";
  append_paint(out, c.size.lines - 1, 0, c.size.columns - 1);
  *run = TeletypeRun{};
}

void teletype_newline(std::string* out, TeletypeRun* run) {
  Console& c = state();
  c.cursor.column = 0;
  if (c.cursor.line + 1 < c.size.lines)
    ++c.cursor.line;
  else
    teletype_scroll(out, run);
}

void teletype_put(std::string* out, TeletypeRun* run, uint8_t ch) {
  Console& c = state();
  cell_at(c.cursor.column, c.cursor.line) = ConsoleCell{ch, c.text_attr};
  if (run->column != c.cursor.column || run->line != c.cursor.line)
    append_move(out, c.cursor.column, c.cursor.line);
  if (run->attr != c.text_attr) *out += sgr_for_attribute(c.text_attr);
  append_char(out, ch);
  run->attr = c.text_attr;
  run->line = c.cursor.line;
  // After the last column terminals differ (pending wrap): position again.
  run->column = c.cursor.column + 1 < c.size.columns ? c.cursor.column + 1 : -1;
  if (++c.cursor.column >= c.size.columns) teletype_newline(out, run);
}

}  // namespace

OsError write_console_text(const char* text, size_t count) {
  if (!is_open()) return kErrorInvalidHandle;
  Console& c = state();
  std::string out;
  TeletypeRun run;
  for (size_t i = 0; i < count; ++i) {
    uint8_t ch = static_cast<uint8_t>(text[i]);
    switch (ch) {
      case '\r': c.cursor.column = 0; break;
      case '\n': teletype_newline(&out, &run); break;
      case '\b':
        if (c.cursor.column > 0) --c.cursor.column;
        break;
      case '\a': out += '\a'; break;
      case '\t':
        do teletype_put(&out, &run, ' ');
        while (c.cursor.column % 8 != 0);
        break;
      default: teletype_put(&out, &run, ch); break;
    }
  }
  if (run.column != c.cursor.column || run.line != c.cursor.line) append_cursor(&out);
  return emit(out);
}

OsError set_console_text_attr(uint16_t attr) {
  if (!is_open()) return kErrorInvalidHandle;
  state().text_attr = attr;
  return kOk;
}

OsError get_console_cursor(ConsolePos* pos) {
  if (!is_open()) return kErrorInvalidHandle;
  *pos = state().cursor;
  return kOk;
}

OsError set_console_cursor(ConsolePos pos) {
  if (!is_open()) return kErrorInvalidHandle;
  if (!on_screen(pos)) return kErrorInvalidParameter;
  state().cursor = pos;
  std::string out;
  append_cursor(&out);
  return emit(out);
}

OsError get_console_cursor_shape(int* percent, bool* visible) {
  if (!is_open()) return kErrorInvalidHandle;
  *percent = state().cursor_percent;
  *visible = state().cursor_visible;
  return kOk;
}

OsError set_console_cursor_shape(int percent, bool visible) {
  if (!is_open()) return kErrorInvalidHandle;
  if (percent < 1 || percent > 100) return kErrorInvalidParameter;
  Console& c = state();
  c.cursor_percent = percent;
  c.cursor_visible = visible;
  c.cursor_shape_changed = true;
  // DECSCUSR 1: blinking block, 3: blinking underline.
  return emit(std::string(percent >= 50 ? "\x1b[1 q" : "\x1b[3 q") + (visible ? "\x1b[?25h" : "\x1b[?25l"));
}

OsError scroll_console(ConsoleRect rect, int lines, ConsoleCell fill) {
  if (!is_open()) return kErrorInvalidHandle;
  Console& c = state();
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min(rect.right, c.size.columns - 1);
  rect.bottom = std::min(rect.bottom, c.size.lines - 1);
  if (rect.left > rect.right || rect.top > rect.bottom) return kOk;
  int height = rect.bottom - rect.top + 1;
  int width = rect.right - rect.left + 1;
  std::vector<ConsoleCell> old;
  old.reserve(static_cast<size_t>(height) * static_cast<size_t>(width));
  for (int line = rect.top; line <= rect.bottom; ++line)
    for (int col = rect.left; col <= rect.right; ++col) old.push_back(cell_at(col, line));
  for (int line = rect.top; line <= rect.bottom; ++line) {
    long from = static_cast<long>(line) + lines;  // the line whose cells come here
    for (int col = rect.left; col <= rect.right; ++col) {
      ConsoleCell& dst = cell_at(col, line);
      if (from >= rect.top && from <= rect.bottom)
        dst = old[static_cast<size_t>(from - rect.top) * static_cast<size_t>(width) +
                  static_cast<size_t>(col - rect.left)];
      else
        dst = fill;
    }
  }
  std::string out;
  for (int line = rect.top; line <= rect.bottom; ++line) append_paint(&out, line, rect.left, rect.right);
  append_cursor(&out);
  return emit(out);
}

OsError clear_console(uint16_t attr) {
  if (!is_open()) return kErrorInvalidHandle;
  Console& c = state();
  std::fill(c.shadow.begin(), c.shadow.end(), ConsoleCell{' ', attr});
  c.cursor = ConsolePos{0, 0};
  std::string out;
  for (int line = 0; line < c.size.lines; ++line) append_paint(&out, line, 0, c.size.columns - 1);
  append_cursor(&out);
  return emit(out);
}

OsError set_console_title(const std::string& title) {
  if (!is_open()) return kErrorInvalidHandle;
  state().title = title;
  std::string out = "\x1b]0;";
  for (char ch : title)
    if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F) out += ch;
  out += '\a';
  return emit(out);
}

OsError get_console_title(std::string* title) {
  if (!is_open()) return kErrorInvalidHandle;
  *title = state().title;
  return kOk;
}

OsError console_bell(uint32_t, uint32_t) {
  if (!is_open()) return kErrorInvalidHandle;
  return emit("\a");
}

OsError get_console_input_mode(uint32_t* mode) {
  if (!is_open()) return kErrorInvalidHandle;
  struct termios t;
  if (::tcgetattr(state().fd, &t) != 0) return error_from_errno(errno);
  uint32_t m = state().input_mode_extra;
  if (t.c_lflag & ISIG) m |= kInputProcessed;
  if (t.c_lflag & ICANON) m |= kInputLine;
  if (t.c_lflag & ECHO) m |= kInputEcho;
  *mode = m;
  return kOk;
}

OsError set_console_input_mode(uint32_t mode) {
  if (!is_open()) return kErrorInvalidHandle;
  struct termios t;
  if (::tcgetattr(state().fd, &t) != 0) return error_from_errno(errno);
  auto set = [&t](tcflag_t flag, bool on) {
    if (on)
      t.c_lflag |= flag;
    else
      t.c_lflag &= ~flag;
  };
  set(ISIG, (mode & kInputProcessed) != 0);
  set(ICANON, (mode & kInputLine) != 0);
  set(ECHO, (mode & kInputEcho) != 0);
  if (::tcsetattr(state().fd, TCSADRAIN, &t) != 0) return error_from_errno(errno);
  state().input_mode_extra = mode & (kInputWindow | kInputMouse);
  return kOk;
}

ReadStatus read_console_event(ConsoleEvent* event, int timeout_ms, OsError* error) {
  if (!is_open()) return ReadStatus::kEnd;
  Console& c = state();
  uint64_t deadline = timeout_ms < 0 ? 0 : monotonic_ms() + static_cast<uint64_t>(timeout_ms);
  auto remaining = [&]() -> int {
    if (timeout_ms < 0) return -1;
    uint64_t now = monotonic_ms();
    return now >= deadline ? 0 : static_cast<int>(deadline - now);
  };
  for (;;) {
    if (g_resized) {
      g_resized = 0;
      ConsoleSize size = terminal_size(c.fd);
      if (size.columns != c.size.columns || size.lines != c.size.lines) {
        resize_shadow(size);
        *event = ConsoleEvent{};
        event->kind = ConsoleEvent::Kind::kResize;
        event->size = size;
        return ReadStatus::kEvent;
      }
    }
    ConsolePos late;
    if (c.cursor_report_pending && take_cursor_report(&late)) c.cursor_report_pending = false;
    if (!c.input.empty()) {
      KeyEvent key;
      size_t used = 0;
      const uint8_t* data = reinterpret_cast<const uint8_t*>(c.input.data());
      DecodeStatus s = decode_key(data, c.input.size(), false, &key, &used, c.utf8);
      if (s == DecodeStatus::kNeedMore) {
        // The rest of a sequence comes at once or not at all.
        if (wait_input(c.fd, kEscapeWaitMs)) {
          OsError err = kOk;
          if (read_input(c.fd, &err)) continue;
        }
        data = reinterpret_cast<const uint8_t*>(c.input.data());
        s = decode_key(data, c.input.size(), true, &key, &used, c.utf8);
      }
      c.input.erase(0, used);
      if (s == DecodeStatus::kKey) {
        *event = ConsoleEvent{};
        event->kind = ConsoleEvent::Kind::kKey;
        event->key = key;
        c.last_modifiers = key.control_state & (kShiftPressed | kCtrlPressed | kAltPressed);
        return ReadStatus::kEvent;
      }
      continue;
    }
    int wait = remaining();
    if (!wait_input(c.fd, wait)) {
      if (g_resized) continue;
      if (wait == 0 || (timeout_ms >= 0 && remaining() == 0)) return ReadStatus::kTimeout;
      continue;
    }
    OsError err = kOk;
    if (!read_input(c.fd, &err)) {
      if (err == kOk) return ReadStatus::kEnd;
      if (error) *error = err;
      return ReadStatus::kError;
    }
  }
}

uint32_t console_keyboard_state() { return is_open() ? state().last_modifiers : 0; }

bool console_in_front() { return is_open(); }

OsError bring_console_to_front() { return is_open() ? kErrorNotSupported : kErrorInvalidHandle; }

MessageBoxAnswer show_message_box(const std::string& title, const std::string& text,
                                  MessageBoxButtons buttons, MessageBoxIcon) {
  std::string out = title + "\n" + text + "\n";
  Handle err = std_handle(StdStream::kError);
  if (err != kNoHandle) write_all(err, out.data(), out.size());
  switch (buttons) {
    case MessageBoxButtons::kYesNo:
    case MessageBoxButtons::kYesNoCancel: return MessageBoxAnswer::kYes;
    default: return MessageBoxAnswer::kOk;
  }
}

}  // namespace platform
