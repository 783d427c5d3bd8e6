// The console screen and keyboard.
//
// One console per process, opened once and closed at shutdown. On Win32 it is
// the real console ("CONOUT$" and "CONIN$", opened shared for reading and
// writing). On POSIX it is the controlling terminal (/dev/tty), driven with
// VT (xterm) sequences: the terminal is put into raw input mode at open and
// its modes are restored at close, at exit() and when a terminating signal
// (Ctrl-C, Ctrl-\, hang-up, SIGTERM) ends the process. Ctrl-C still becomes a
// SIGINT and Ctrl-\ a SIGQUIT (Ctrl-Break); Ctrl-Z is a key, as on Win32,
// not a job-control stop. The signal handler that restores the
// modes is installed at open only on those signals that have their default
// action and are not blocked then; once signals.h routes a signal, that
// route owns the way out, and it must end through exit() (or close the
// console) for the modes to come back.
//
// Coordinates are zero-based: column 0, line 0 is the top left cell.
//
// Attributes are the 16-bit Win32 character attributes on both backends
// (kAttr* below). The POSIX backend shows them with SGR colours and keeps a
// shadow copy of the screen so that characters and attributes can be read
// back; the shadow starts as spaces of attribute 0x07, since a terminal
// cannot report what it shows.
//
// Keys arrive as Win32 key events (virtual-key code, character, control-key
// state). The POSIX backend decodes the terminal's byte sequences into the
// same events (see key_decoder.h); a terminal sends only key presses, and
// only the modifier combinations that it can encode.
//
// On POSIX a write that the terminal refuses returns the OS error; the
// shadow keeps the change. Text that reaches the terminal by another way
// (standard output) is not in the shadow and moves the terminal's cursor
// behind the console's back: while the console is open, text for the
// screen goes through write_console_text().
//
// Every operation except console_present() and open_console() returns
// kErrorInvalidHandle while the console is not open, so that the layer above
// can treat a missing console as "no-op". None of them is thread-safe: the
// console belongs to the run unit's thread. A run ended from the signal
// thread closes the console at exit(), so it must stop the main thread
// first (park_main_thread() in signals.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/error.h"

namespace platform {

// Win32 character attributes.
constexpr uint16_t kAttrForegroundBlue = 0x0001;
constexpr uint16_t kAttrForegroundGreen = 0x0002;
constexpr uint16_t kAttrForegroundRed = 0x0004;
constexpr uint16_t kAttrForegroundIntensity = 0x0008;
constexpr uint16_t kAttrBackgroundBlue = 0x0010;
constexpr uint16_t kAttrBackgroundGreen = 0x0020;
constexpr uint16_t kAttrBackgroundRed = 0x0040;
constexpr uint16_t kAttrBackgroundIntensity = 0x0080;
constexpr uint16_t kAttrGridHorizontal = 0x0400;
constexpr uint16_t kAttrGridLeft = 0x0800;
constexpr uint16_t kAttrGridRight = 0x1000;
constexpr uint16_t kAttrReverse = 0x4000;
constexpr uint16_t kAttrUnderscore = 0x8000;
constexpr uint16_t kAttrDefault = 0x0007;  // white on black

// Win32 control-key state bits of a key event.
constexpr uint32_t kRightAltPressed = 0x0001;
constexpr uint32_t kLeftAltPressed = 0x0002;
constexpr uint32_t kRightCtrlPressed = 0x0004;
constexpr uint32_t kLeftCtrlPressed = 0x0008;
constexpr uint32_t kShiftPressed = 0x0010;
constexpr uint32_t kNumLockOn = 0x0020;
constexpr uint32_t kScrollLockOn = 0x0040;
constexpr uint32_t kCapsLockOn = 0x0080;
constexpr uint32_t kEnhancedKey = 0x0100;
constexpr uint32_t kAltPressed = kRightAltPressed | kLeftAltPressed;
constexpr uint32_t kCtrlPressed = kRightCtrlPressed | kLeftCtrlPressed;

// Win32 virtual-key codes that the decoder produces (letters are 'A'-'Z',
// 0x41-0x5A, and digits '0'-'9', 0x30-0x39, as on Win32).
constexpr uint16_t kVkBack = 0x08;
constexpr uint16_t kVkTab = 0x09;
constexpr uint16_t kVkClear = 0x0C;
constexpr uint16_t kVkReturn = 0x0D;
constexpr uint16_t kVkShift = 0x10;
constexpr uint16_t kVkControl = 0x11;
constexpr uint16_t kVkMenu = 0x12;  // alt
constexpr uint16_t kVkPause = 0x13;
constexpr uint16_t kVkCapital = 0x14;
constexpr uint16_t kVkEscape = 0x1B;
constexpr uint16_t kVkSpace = 0x20;
constexpr uint16_t kVkPrior = 0x21;  // page up
constexpr uint16_t kVkNext = 0x22;   // page down
constexpr uint16_t kVkEnd = 0x23;
constexpr uint16_t kVkHome = 0x24;
constexpr uint16_t kVkLeft = 0x25;
constexpr uint16_t kVkUp = 0x26;
constexpr uint16_t kVkRight = 0x27;
constexpr uint16_t kVkDown = 0x28;
constexpr uint16_t kVkInsert = 0x2D;
constexpr uint16_t kVkDelete = 0x2E;
constexpr uint16_t kVkF1 = 0x70;  // F1-F24 are 0x70-0x87
constexpr uint16_t kVkNumLock = 0x90;
constexpr uint16_t kVkScroll = 0x91;
constexpr uint16_t kVkOem1 = 0xBA;       // ;:
constexpr uint16_t kVkOemPlus = 0xBB;    // =+
constexpr uint16_t kVkOemComma = 0xBC;   // ,<
constexpr uint16_t kVkOemMinus = 0xBD;   // -_
constexpr uint16_t kVkOemPeriod = 0xBE;  // .>
constexpr uint16_t kVkOem2 = 0xBF;       // /?
constexpr uint16_t kVkOem3 = 0xC0;       // `~
constexpr uint16_t kVkOem4 = 0xDB;       // [{
constexpr uint16_t kVkOem5 = 0xDC;       // \|
constexpr uint16_t kVkOem6 = 0xDD;       // ]}
constexpr uint16_t kVkOem7 = 0xDE;       // '"

// Win32 console input mode bits (get/set_console_input_mode).
constexpr uint32_t kInputProcessed = 0x0001;  // Ctrl-C is a signal, not a key
constexpr uint32_t kInputLine = 0x0002;       // cooked line editing
constexpr uint32_t kInputEcho = 0x0004;
constexpr uint32_t kInputWindow = 0x0008;  // resize events
constexpr uint32_t kInputMouse = 0x0010;   // mouse events

struct ConsoleSize {
  int columns;
  int lines;
};

struct ConsolePos {
  int column;
  int line;
};

// One screen cell: a character of the console's single-byte code page and
// its attribute.
struct ConsoleCell {
  uint8_t ch;
  uint16_t attr;
};

// A rectangle of cells, both corners included.
struct ConsoleRect {
  int left;
  int top;
  int right;
  int bottom;
};

struct KeyEvent {
  bool key_down = true;
  uint16_t virtual_key = 0;  // kVk*; 0 for a character with no key of its own
  uint8_t character = 0;     // 0 when the key gives none
  uint16_t repeat_count = 1;
  uint32_t control_state = 0;  // k*Pressed, k*On, kEnhancedKey
};

struct MouseEvent {
  ConsolePos pos;
  uint32_t buttons;        // Win32 button state bits
  uint32_t control_state;  // as in KeyEvent
  uint32_t flags;          // Win32 event flags (moved, double click, wheel)
};

struct ConsoleEvent {
  enum class Kind { kKey, kMouse, kResize, kFocus, kOther };
  Kind kind = Kind::kOther;
  KeyEvent key;       // kKey
  MouseEvent mouse{};  // kMouse
  ConsoleSize size{};  // kResize: the new screen size
  bool focus = false;  // kFocus: gained (true) or lost
};

enum class ReadStatus {
  kEvent,    // *event holds the next event
  kTimeout,  // nothing arrived in the time given (or at once, for 0)
  kEnd,      // no more input: the console is not open or its input ended
  kError,    // the read failed; *error holds the OS error
};

// Whether the process has a console that open_console() can open: on Win32
// an attached console, on POSIX a controlling terminal. Does not open it.
bool console_present();

// Opens the console and saves the state that close_console() gives back:
// Win32 the input mode and cursor information; POSIX the terminal modes,
// after which input is raw (no echo, no line editing, no flow control, a
// Return arrives as 0x0D, Ctrl-C and Ctrl-\ kept as signals, Ctrl-Z a key)
// and output keeps its newline translation. POSIX then asks the terminal
// where its cursor is (waiting up to 200 ms for the answer; home without
// one). Opening an open console does nothing and succeeds.
// Fails with the OS error (kErrorFileNotFound or kErrorInvalidHandle when
// there is no console), leaving nothing open.
OsError open_console();

// Restores what open_console() saved (cursor visible again and colours reset
// on POSIX) and closes the handles. Safe to call when not open.
void close_console();

bool console_is_open();

// The screen size: the Win32 screen buffer, or the terminal's window.
// 80 x 25 when the console is not open or does not report a size.
ConsoleSize console_size();

// Sets the screen buffer to `size` (Win32: narrowing the window first and
// widening it to the largest size the display allows). On POSIX the window
// belongs to the terminal and this returns kErrorNotSupported.
OsError set_console_size(ConsoleSize size);

// Writes `count` characters from `text` starting at `pos` with one attribute,
// continuing on the next line at the right edge and stopping at the end of
// the screen; the cursor does not move. `*written` (when not null) gets the
// number of cells written. A position off the screen is kErrorInvalidParameter.
OsError write_console_chars(ConsolePos pos, const char* text, size_t count, uint16_t attr,
                            size_t* written = nullptr);

// The same with an attribute for each cell.
OsError write_console_cells(ConsolePos pos, const ConsoleCell* cells, size_t count,
                            size_t* written = nullptr);

// Sets the attributes of `count` cells from `pos`, leaving their characters.
OsError write_console_attrs(ConsolePos pos, const uint16_t* attrs, size_t count,
                            size_t* written = nullptr);

// Reads `count` cells from `pos` on (stopping at the end of the screen);
// `*got` gets the number read.
OsError read_console_cells(ConsolePos pos, ConsoleCell* cells, size_t count, size_t* got);

// Writes text at the cursor as a teletype does, with the attribute of
// set_console_text_attr(): CR, LF (to the start of the next line), BS, BEL
// and TAB (to the next multiple of 8) are obeyed, lines wrap, and the screen
// scrolls up at the bottom. The cursor ends after the text.
OsError write_console_text(const char* text, size_t count);

// The attribute write_console_text() uses (kAttrDefault at open).
OsError set_console_text_attr(uint16_t attr);

OsError get_console_cursor(ConsolePos* pos);
OsError set_console_cursor(ConsolePos pos);

// Cursor height in percent of the cell (1-100) and visibility. POSIX shows
// heights of 50 or more as a block and smaller ones as an underline, and
// reports what was set last (25, visible, at open).
OsError get_console_cursor_shape(int* percent, bool* visible);
OsError set_console_cursor_shape(int percent, bool visible);

// Moves the cells of `rect` by `lines` lines, up for a positive number and
// down for a negative one; the cells uncovered inside `rect` become `fill`.
// Cells outside `rect` are left alone. A rectangle that is empty after
// clipping to the screen does nothing.
OsError scroll_console(ConsoleRect rect, int lines, ConsoleCell fill);

// Fills the whole screen with spaces of `attr` and puts the cursor home.
OsError clear_console(uint16_t attr);

// Win32 SetConsoleTitle/GetConsoleTitle; on POSIX the title is sent to the
// terminal (OSC 0) and get returns the last title set here ("" before).
OsError set_console_title(const std::string& title);
OsError get_console_title(std::string* title);

// Sounds the bell: Win32 Beep(frequency, duration); POSIX rings the
// terminal's bell (BEL), which has no pitch or length.
OsError console_bell(uint32_t frequency_hz, uint32_t duration_ms);

// The input mode as kInput* bits. POSIX keeps kInputProcessed, kInputLine
// and kInputEcho in the terminal's ISIG, ICANON and ECHO; kInputWindow and
// kInputMouse are only remembered. open_console() leaves POSIX in
// kInputProcessed.
OsError get_console_input_mode(uint32_t* mode);
OsError set_console_input_mode(uint32_t mode);

// The next input event. `timeout_ms` 0 returns at once, a negative value
// waits for as long as it takes. Win32 passes every console event through
// (key releases and bare modifier keys included); POSIX gives key presses
// and, after the terminal window changed size, one kResize event.
ReadStatus read_console_event(ConsoleEvent* event, int timeout_ms, OsError* error = nullptr);

// The current state of shift, control, alt and the lock keys as
// control-key state bits. POSIX cannot see the keyboard: it reports the
// modifiers of the last key read and no lock keys.
uint32_t console_keyboard_state();

// Whether the console window has the focus or is in front. A terminal
// cannot tell: POSIX answers true while the console is open.
bool console_in_front();

// Gives the console window the focus and brings it to the foreground. On
// POSIX the terminal window is not the program's to raise:
// kErrorNotSupported.
OsError bring_console_to_front();

enum class MessageBoxButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class MessageBoxIcon { kNone, kInformation, kWarning, kError };
enum class MessageBoxAnswer { kNone, kOk, kCancel, kYes, kNo };

// Shows a message box with `title` over `text` and waits for the answer.
// Win32: MessageBox, owned by no window and kept above the others;
// kNone when it could not be shown. POSIX has no such box: the title and
// the text are written to standard error, each followed by a line feed,
// and the answer is the box's first button (kOk or kYes), as Enter gives.
// Needs no open console.
MessageBoxAnswer show_message_box(const std::string& title, const std::string& text,
                                  MessageBoxButtons buttons, MessageBoxIcon icon);

}  // namespace platform
