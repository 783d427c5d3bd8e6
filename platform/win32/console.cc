// The console on Win32: "CONOUT$" and "CONIN$" of the attached console.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/console.h"

namespace platform {

namespace {

// The one console of the process: its two device handles, the settings to put back on close, and
// the attribute for streamed text. open_console sets both handles together and close_console
// resets both, so a valid `out` implies a valid `in`, and is_open() needs to test only `out`.
struct Console {
  HANDLE out = INVALID_HANDLE_VALUE;
  HANDLE in = INVALID_HANDLE_VALUE;
  DWORD saved_mode = 0;
  // Set only when the mode was really read, so that close_console never writes back the
  // placeholder value; `cursor_saved` does the same for the cursor shape.
  bool mode_saved = false;
  CONSOLE_CURSOR_INFO saved_cursor = {25, TRUE};
  bool cursor_saved = false;
  // Used by write_console_text alone; the calls that write at a position take their attributes as
  // arguments.
  uint16_t text_attr = kAttrDefault;
};

// A function-local static is built on first use, so the state is ready even for a call made during
// static initialisation.
Console& state() {
  static Console c;
  return c;
}

bool is_open() { return state().out != INVALID_HANDLE_VALUE; }

// The device names reach the attached console even when the standard streams are redirected. Read
// access is asked for on the output side too, because querying the screen buffer needs it.
HANDLE open_device(const char* name) {
  return ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// A zero code would read as success, so a failure that left none is reported as
// kErrorInvalidFunction. Call this before any other system call that could replace the code.
OsError last_error() {
  DWORD e = ::GetLastError();
  return e != 0 ? static_cast<OsError>(e) : kErrorInvalidFunction;
}

// Narrows to SHORT without a check; the callers first pass the position through cells_left, which
// rejects what lies outside the buffer.
COORD coord(ConsolePos pos) {
  COORD c;
  c.X = static_cast<SHORT>(pos.column);
  c.Y = static_cast<SHORT>(pos.line);
  return c;
}

bool buffer_info(CONSOLE_SCREEN_BUFFER_INFO* info) {
  return ::GetConsoleScreenBufferInfo(state().out, info) != 0;
}

// Cells from `pos` to the end of the screen, 0 when `pos` is off it.
size_t cells_left(ConsolePos pos) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  // A failed query also gives 0, so callers report it as an invalid position.
  if (!buffer_info(&info)) return 0;
  if (pos.column < 0 || pos.line < 0 || pos.column >= info.dwSize.X || pos.line >= info.dwSize.Y)
    return 0;
  return static_cast<size_t>(info.dwSize.Y - pos.line) * static_cast<size_t>(info.dwSize.X) -
         static_cast<size_t>(pos.column);
}

// The high bit of GetKeyState tells that a key is down and the low bit that it is toggled on, so
// Shift, Ctrl and Alt test 0x8000 while the three lock keys test 1.
uint32_t key_state_bits() {
  uint32_t s = 0;
  if (::GetKeyState(VK_SHIFT) & 0x8000) s |= kShiftPressed;
  if (::GetKeyState(VK_LCONTROL) & 0x8000) s |= kLeftCtrlPressed;
  if (::GetKeyState(VK_RCONTROL) & 0x8000) s |= kRightCtrlPressed;
  if (::GetKeyState(VK_LMENU) & 0x8000) s |= kLeftAltPressed;
  if (::GetKeyState(VK_RMENU) & 0x8000) s |= kRightAltPressed;
  if (::GetKeyState(VK_CAPITAL) & 1) s |= kCapsLockOn;
  if (::GetKeyState(VK_NUMLOCK) & 1) s |= kNumLockOn;
  if (::GetKeyState(VK_SCROLL) & 1) s |= kScrollLockOn;
  return s;
}

}  // namespace

// Without an open console this probes with a temporary handle and leaves the shared state alone,
// so asking does not open the console.
bool console_present() {
  if (is_open()) return true;
  HANDLE h = open_device("CONOUT$");
  if (h == INVALID_HANDLE_VALUE) return false;
  CONSOLE_SCREEN_BUFFER_INFO info;
  bool ok = ::GetConsoleScreenBufferInfo(h, &info) != 0;
  ::CloseHandle(h);
  return ok;
}

// Nothing is stored until both devices are open, so a failure leaves the state closed. A second
// call while open returns kOk and keeps the settings saved by the first.
OsError open_console() {
  Console& c = state();
  if (is_open()) return kOk;
  HANDLE out = open_device("CONOUT$");
  if (out == INVALID_HANDLE_VALUE) return last_error();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(out, &info)) {
    // The code is taken before CloseHandle, which may overwrite it.
    OsError err = last_error();
    ::CloseHandle(out);
    return err;
  }
  HANDLE in = open_device("CONIN$");
  if (in == INVALID_HANDLE_VALUE) {
    OsError err = last_error();
    ::CloseHandle(out);
    return err;
  }
  c.out = out;
  c.in = in;
  c.mode_saved = ::GetConsoleMode(in, &c.saved_mode) != 0;
  c.cursor_saved = ::GetConsoleCursorInfo(out, &c.saved_cursor) != 0;
  // Streamed text starts with the colours the console already had, until set_console_text_attr
  // changes them.
  c.text_attr = info.wAttributes;
  return kOk;
}

void close_console() {
  Console& c = state();
  if (!is_open()) return;
  // The settings must go back before the handles are closed, since they are restored through those
  // handles.
  if (c.mode_saved) ::SetConsoleMode(c.in, c.saved_mode);
  if (c.cursor_saved) ::SetConsoleCursorInfo(c.out, &c.saved_cursor);
  ::CloseHandle(c.in);
  ::CloseHandle(c.out);
  c.in = INVALID_HANDLE_VALUE;
  c.out = INVALID_HANDLE_VALUE;
  // Clearing the flags keeps a later open whose queries fail from restoring settings of this
  // session.
  c.mode_saved = false;
  c.cursor_saved = false;
}

bool console_is_open() { return is_open(); }

// Gives the size of the whole screen buffer, which may be larger than the visible window. With no
// usable answer it falls back to 80 by 25, so callers never get a zero or negative size.
ConsoleSize console_size() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!is_open() || !buffer_info(&info) || info.dwSize.X <= 0 || info.dwSize.Y <= 0)
    return ConsoleSize{80, 25};
  return ConsoleSize{info.dwSize.X, info.dwSize.Y};
}

// Works in three steps, because Windows refuses a buffer smaller than its window: shrink the
// window, resize the buffer, then grow the window. Going from a 120 by 30 window to 80 by 50, the
// window first becomes 80 by 30, the buffer 80 by 50, and the window then grows towards 50 lines
// as the display permits.
OsError set_console_size(ConsoleSize size) {
  if (!is_open()) return kErrorInvalidHandle;
  HANDLE out = state().out;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!buffer_info(&info)) return last_error();
  if (size.columns <= 0 || size.lines <= 0) return kErrorInvalidParameter;
  // The window must fit inside the buffer: narrow it first.
  SMALL_RECT win = info.srWindow;
  SHORT width = static_cast<SHORT>(std::min<int>(win.Right - win.Left + 1, size.columns));
  SHORT height = static_cast<SHORT>(std::min<int>(win.Bottom - win.Top + 1, size.lines));
  // SMALL_RECT edges are inclusive, hence the minus one: 80 columns run from 0 to 79.
  SMALL_RECT small = {0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
  if (!::SetConsoleWindowInfo(out, TRUE, &small)) return last_error();
  COORD buf;
  buf.X = static_cast<SHORT>(size.columns);
  buf.Y = static_cast<SHORT>(size.lines);
  if (!::SetConsoleScreenBufferSize(out, buf)) return last_error();
  // Then widen it as far as the display allows.
  COORD largest = ::GetLargestConsoleWindowSize(out);
  // When the largest window size is reported as zero, the requested size is used unchanged.
  SHORT w = static_cast<SHORT>(std::min<int>(size.columns, largest.X > 0 ? largest.X : size.columns));
  SHORT h = static_cast<SHORT>(std::min<int>(size.lines, largest.Y > 0 ? largest.Y : size.lines));
  SMALL_RECT full = {0, 0, static_cast<SHORT>(w - 1), static_cast<SHORT>(h - 1)};
  ::SetConsoleWindowInfo(out, TRUE, &full);
  // The result of the last window call is not checked: the buffer already has the requested size,
  // and only the visible part may be smaller.
  return kOk;
}

// Writes characters from `pos`, running on into the following rows, and gives them all one
// attribute. Text beyond the end of the buffer is cut off rather than scrolled, and `*written`
// tells how much went out. The cursor does not move.
OsError write_console_chars(ConsolePos pos, const char* text, size_t count, uint16_t attr,
                            size_t* written) {
  if (written) *written = 0;
  if (!is_open()) return kErrorInvalidHandle;
  size_t room = cells_left(pos);
  if (room == 0) return kErrorInvalidParameter;
  DWORD n = static_cast<DWORD>(std::min(count, room));
  DWORD done = 0;
  if (!::WriteConsoleOutputCharacterA(state().out, text, n, coord(pos), &done)) return last_error();
  DWORD filled = 0;
  // Colours just the `done` cells that received a character, not the `n` requested.
  if (!::FillConsoleOutputAttribute(state().out, attr, done, coord(pos), &filled)) return last_error();
  if (written) *written = done;
  return kOk;
}

OsError write_console_cells(ConsolePos pos, const ConsoleCell* cells, size_t count, size_t* written) {
  if (written) *written = 0;
  if (!is_open()) return kErrorInvalidHandle;
  size_t room = cells_left(pos);
  if (room == 0) return kErrorInvalidParameter;
  size_t n = std::min(count, room);
  // The console takes characters and attributes in separate calls, so the cells are split into two
  // parallel arrays.
  std::vector<char> chars(n);
  std::vector<WORD> attrs(n);
  for (size_t i = 0; i < n; ++i) {
    chars[i] = static_cast<char>(cells[i].ch);
    attrs[i] = cells[i].attr;
  }
  DWORD done = 0, done_attrs = 0;
  // With a count of 0 both calls are skipped and the result is kOk; a position off the screen has
  // already failed by then.
  if (n && !::WriteConsoleOutputCharacterA(state().out, chars.data(), static_cast<DWORD>(n),
                                           coord(pos), &done))
    return last_error();
  if (n && !::WriteConsoleOutputAttribute(state().out, attrs.data(), static_cast<DWORD>(n),
                                          coord(pos), &done_attrs))
    return last_error();
  // The smaller count covers the cells that got both their character and their attribute.
  if (written) *written = std::min(done, done_attrs);
  return kOk;
}

// Recolours cells and leaves their characters as they are, with the same clipping at the end of
// the buffer as write_console_cells.
OsError write_console_attrs(ConsolePos pos, const uint16_t* attrs, size_t count, size_t* written) {
  if (written) *written = 0;
  if (!is_open()) return kErrorInvalidHandle;
  size_t room = cells_left(pos);
  if (room == 0) return kErrorInvalidParameter;
  size_t n = std::min(count, room);
  std::vector<WORD> words(attrs, attrs + n);
  DWORD done = 0;
  if (n && !::WriteConsoleOutputAttribute(state().out, words.data(), static_cast<DWORD>(n),
                                          coord(pos), &done))
    return last_error();
  if (written) *written = done;
  return kOk;
}

OsError read_console_cells(ConsolePos pos, ConsoleCell* cells, size_t count, size_t* got) {
  *got = 0;
  if (!is_open()) return kErrorInvalidHandle;
  size_t room = cells_left(pos);
  if (room == 0) return kErrorInvalidParameter;
  size_t n = std::min(count, room);
  if (n == 0) return kOk;
  std::vector<char> chars(n);
  std::vector<WORD> attrs(n);
  DWORD nc = 0, na = 0;
  if (!::ReadConsoleOutputCharacterA(state().out, chars.data(), static_cast<DWORD>(n), coord(pos),
                                     &nc))
    return last_error();
  if (!::ReadConsoleOutputAttribute(state().out, attrs.data(), static_cast<DWORD>(n), coord(pos), &na))
    return last_error();
  // Only cells for which both reads delivered a value are handed back; the rest of `cells` stays
  // untouched.
  size_t m = std::min<size_t>(nc, na);
  for (size_t i = 0; i < m; ++i) cells[i] = ConsoleCell{static_cast<uint8_t>(chars[i]), attrs[i]};
  *got = m;
  return kOk;
}

// Writes at the cursor as a stream, so the cursor advances and the console may wrap and scroll,
// unlike the calls that take a position. The console's own attribute is swapped for `text_attr`
// during the write and put back afterwards.
OsError write_console_text(const char* text, size_t count) {
  if (!is_open()) return kErrorInvalidHandle;
  HANDLE out = state().out;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!buffer_info(&info)) return last_error();
  ::SetConsoleTextAttribute(out, state().text_attr);
  size_t done = 0;
  while (done < count) {
    // Long text goes out in pieces: 40000 bytes become 16384, 16384 and 7232.
    DWORD n = static_cast<DWORD>(std::min<size_t>(count - done, 16384));
    DWORD wrote = 0;
    if (!::WriteConsoleA(out, text + done, n, &wrote, nullptr)) {
      ::SetConsoleTextAttribute(out, info.wAttributes);
      return last_error();
    }
    // A successful call that wrote nothing would otherwise repeat for ever.
    if (wrote == 0) break;
    done += wrote;
  }
  ::SetConsoleTextAttribute(out, info.wAttributes);
  return kOk;
}

// Only records the attribute; write_console_text applies it, and text already on the screen keeps
// its colours.
OsError set_console_text_attr(uint16_t attr) {
  if (!is_open()) return kErrorInvalidHandle;
  state().text_attr = attr;
  return kOk;
}

OsError get_console_cursor(ConsolePos* pos) {
  if (!is_open()) return kErrorInvalidHandle;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!buffer_info(&info)) return last_error();
  *pos = ConsolePos{info.dwCursorPosition.X, info.dwCursorPosition.Y};
  return kOk;
}

OsError set_console_cursor(ConsolePos pos) {
  if (!is_open()) return kErrorInvalidHandle;
  // Serves as the range check: every position inside the buffer has at least its own cell left.
  if (cells_left(pos) == 0) return kErrorInvalidParameter;
  if (!::SetConsoleCursorPosition(state().out, coord(pos))) return last_error();
  return kOk;
}

OsError get_console_cursor_shape(int* percent, bool* visible) {
  if (!is_open()) return kErrorInvalidHandle;
  CONSOLE_CURSOR_INFO ci;
  if (!::GetConsoleCursorInfo(state().out, &ci)) return last_error();
  *percent = static_cast<int>(ci.dwSize);
  *visible = ci.bVisible != 0;
  return kOk;
}

OsError set_console_cursor_shape(int percent, bool visible) {
  if (!is_open()) return kErrorInvalidHandle;
  // The percentage is the part of the cell that the cursor fills; hiding it is done with
  // `visible`, not with 0.
  if (percent < 1 || percent > 100) return kErrorInvalidParameter;
  CONSOLE_CURSOR_INFO ci;
  ci.dwSize = static_cast<DWORD>(percent);
  ci.bVisible = visible ? TRUE : FALSE;
  if (!::SetConsoleCursorInfo(state().out, &ci)) return last_error();
  return kOk;
}

// Moves the contents of `rect` up by `lines`, or down when negative, and puts `fill` in the rows
// set free. The rectangle's edges are inclusive and are first clipped to the buffer; if nothing
// remains, the call succeeds without effect.
OsError scroll_console(ConsoleRect rect, int lines, ConsoleCell fill) {
  if (!is_open()) return kErrorInvalidHandle;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!buffer_info(&info)) return last_error();
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min<int>(rect.right, info.dwSize.X - 1);
  rect.bottom = std::min<int>(rect.bottom, info.dwSize.Y - 1);
  if (rect.left > rect.right || rect.top > rect.bottom) return kOk;
  SMALL_RECT area = {static_cast<SHORT>(rect.left), static_cast<SHORT>(rect.top),
                     static_cast<SHORT>(rect.right), static_cast<SHORT>(rect.bottom)};
  CHAR_INFO ci;
  ci.Char.AsciiChar = static_cast<CHAR>(fill.ch);
  ci.Attributes = fill.attr;
  int height = rect.bottom - rect.top + 1;
  // A shift of the full height or more leaves no row to move. With rows 5 to 14 the height is 10,
  // so 10 or -10 already fills the area.
  if (lines >= height || -lines >= height) {
    // Everything moves out: the whole area becomes fill.
    for (int line = rect.top; line <= rect.bottom; ++line) {
      DWORD n = 0;
      COORD at = {static_cast<SHORT>(rect.left), static_cast<SHORT>(line)};
      DWORD width = static_cast<DWORD>(rect.right - rect.left + 1);
      ::FillConsoleOutputCharacterA(state().out, ci.Char.AsciiChar,
                                    width, at, &n);
      ::FillConsoleOutputAttribute(state().out, fill.attr, width, at, &n);
    }
    return kOk;
  }
  if (lines == 0) return kOk;
  // For rows 5 to 14 and `lines` 3 the block goes to row 2. Passing `area` as the clip region as
  // well protects rows 2 to 4, so old rows 8 to 14 land on 5 to 11 and rows 12 to 14 become fill.
  COORD dest = {static_cast<SHORT>(rect.left), static_cast<SHORT>(rect.top - lines)};
  if (!::ScrollConsoleScreenBufferA(state().out, &area, &area, dest, &ci)) return last_error();
  return kOk;
}

OsError clear_console(uint16_t attr) {
  if (!is_open()) return kErrorInvalidHandle;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!buffer_info(&info)) return last_error();
  // Covers the whole buffer, including what is scrolled out of the window; 80 by 25 gives 2000
  // cells.
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  COORD home = {0, 0};
  DWORD n = 0;
  if (!::FillConsoleOutputCharacterA(state().out, ' ', cells, home, &n)) return last_error();
  if (!::FillConsoleOutputAttribute(state().out, attr, cells, home, &n)) return last_error();
  if (!::SetConsoleCursorPosition(state().out, home)) return last_error();
  return kOk;
}

OsError set_console_title(const std::string& title) {
  if (!is_open()) return kErrorInvalidHandle;
  if (!::SetConsoleTitleA(title.c_str())) return last_error();
  return kOk;
}

OsError get_console_title(std::string* title) {
  if (!is_open()) return kErrorInvalidHandle;
  std::vector<char> buf(1024);
  ::SetLastError(0);
  DWORD n = ::GetConsoleTitleA(buf.data(), static_cast<DWORD>(buf.size()));
  // A length of 0 may mean an empty title or a failure. The error code was cleared before the
  // call, so a nonzero code now marks the failure.
  if (n == 0 && ::GetLastError() != 0) return last_error();
  // The cap keeps the copy within the buffer should the reported length exceed it; at most 1023
  // characters are returned.
  title->assign(buf.data(), std::min<size_t>(n, buf.size() - 1));
  return kOk;
}

OsError console_bell(uint32_t frequency_hz, uint32_t duration_ms) {
  if (!is_open()) return kErrorInvalidHandle;
  // Beep returns when the sound has ended, so the caller is held for the duration.
  if (!::Beep(frequency_hz, duration_ms)) return last_error();
  return kOk;
}

OsError get_console_input_mode(uint32_t* mode) {
  if (!is_open()) return kErrorInvalidHandle;
  DWORD m = 0;
  if (!::GetConsoleMode(state().in, &m)) return last_error();
  *mode = m;
  return kOk;
}

// The change lasts until close_console, which puts back the mode found on opening if it could be
// read.
OsError set_console_input_mode(uint32_t mode) {
  if (!is_open()) return kErrorInvalidHandle;
  if (!::SetConsoleMode(state().in, mode)) return last_error();
  return kOk;
}

// Waits for one input record and translates it. A negative timeout waits without limit and 0 only
// polls. `*event` is written only for kEvent, and `*error`, when given, only for kError; a closed
// console gives kEnd.
ReadStatus read_console_event(ConsoleEvent* event, int timeout_ms, OsError* error) {
  if (!is_open()) return ReadStatus::kEnd;
  HANDLE in = state().in;
  DWORD wait = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
  DWORD r = ::WaitForSingleObject(in, wait);
  if (r == WAIT_TIMEOUT) return ReadStatus::kTimeout;
  if (r != WAIT_OBJECT_0) {
    if (error) *error = last_error();
    return ReadStatus::kError;
  }
  INPUT_RECORD rec;
  DWORD got = 0;
  if (!::ReadConsoleInputA(in, &rec, 1, &got)) {
    if (error) *error = last_error();
    return ReadStatus::kError;
  }
  // Waiting and reading are separate steps, so an empty read is treated like a timeout and the
  // caller can simply try again.
  if (got == 0) return ReadStatus::kTimeout;
  *event = ConsoleEvent{};
  switch (rec.EventType) {
    case KEY_EVENT: {
      const KEY_EVENT_RECORD& k = rec.Event.KeyEvent;
      event->kind = ConsoleEvent::Kind::kKey;
      event->key.key_down = k.bKeyDown != 0;
      event->key.virtual_key = k.wVirtualKeyCode;
      // The cast through uint8_t keeps characters above 127 positive: a signed -28 becomes 228.
      event->key.character = static_cast<uint8_t>(k.uChar.AsciiChar);
      event->key.repeat_count = k.wRepeatCount;
      event->key.control_state = k.dwControlKeyState;
      break;
    }
    case MOUSE_EVENT: {
      const MOUSE_EVENT_RECORD& m = rec.Event.MouseEvent;
      event->kind = ConsoleEvent::Kind::kMouse;
      event->mouse.pos = ConsolePos{m.dwMousePosition.X, m.dwMousePosition.Y};
      event->mouse.buttons = m.dwButtonState;
      event->mouse.control_state = m.dwControlKeyState;
      event->mouse.flags = m.dwEventFlags;
      break;
    }
    case WINDOW_BUFFER_SIZE_EVENT:
      event->kind = ConsoleEvent::Kind::kResize;
      event->size = ConsoleSize{rec.Event.WindowBufferSizeEvent.dwSize.X,
                                rec.Event.WindowBufferSizeEvent.dwSize.Y};
      break;
    case FOCUS_EVENT:
      event->kind = ConsoleEvent::Kind::kFocus;
      event->focus = rec.Event.FocusEvent.bSetFocus != 0;
      break;
    // The record has already been taken from the queue, so unlisted types are still passed on, as
    // kOther, without details.
    default:
      event->kind = ConsoleEvent::Kind::kOther;
      break;
  }
  return ReadStatus::kEvent;
}

uint32_t console_keyboard_state() { return is_open() ? key_state_bits() : 0; }

// Needs no open_console, as it asks about the window itself; false when there is no console
// window.
bool console_in_front() {
  HWND window = ::GetConsoleWindow();
  return window != nullptr && ::GetForegroundWindow() == window;
}

OsError bring_console_to_front() {
  if (!is_open()) return kErrorInvalidHandle;
  HWND window = ::GetConsoleWindow();
  if (window == nullptr) return kErrorInvalidHandle;
  ::ShowWindow(window, SW_SHOW);
  // Windows may refuse to change the foreground window; last_error() then still returns a failure
  // if no code was set.
  if (!::SetForegroundWindow(window)) return last_error();
  return kOk;
}

// Has no owner window and does not need an open console; the call blocks until the user answers.
MessageBoxAnswer show_message_box(const std::string& title, const std::string& text,
                                  MessageBoxButtons buttons, MessageBoxIcon icon) {
  UINT flags = MB_SETFOREGROUND | MB_TOPMOST;
  switch (buttons) {
    case MessageBoxButtons::kOk: flags |= MB_OK; break;
    case MessageBoxButtons::kOkCancel: flags |= MB_OKCANCEL; break;
    case MessageBoxButtons::kYesNo: flags |= MB_YESNO; break;
    case MessageBoxButtons::kYesNoCancel: flags |= MB_YESNOCANCEL; break;
  }
  switch (icon) {
    case MessageBoxIcon::kNone: break;
    case MessageBoxIcon::kInformation: flags |= MB_ICONINFORMATION; break;
    case MessageBoxIcon::kWarning: flags |= MB_ICONWARNING; break;
    case MessageBoxIcon::kError: flags |= MB_ICONERROR; break;
  }
  switch (::MessageBoxA(nullptr, text.c_str(), title.c_str(), flags)) {
    case IDOK: return MessageBoxAnswer::kOk;
    case IDCANCEL: return MessageBoxAnswer::kCancel;
    case IDYES: return MessageBoxAnswer::kYes;
    case IDNO: return MessageBoxAnswer::kNo;
    // Also covers the 0 that MessageBoxA returns when the box could not be shown.
    default: return MessageBoxAnswer::kNone;
  }
}

}  // namespace platform
