// The console text window's session: start and stop with the saved and
// restored console state, the screen size, the key queue behind key reads,
// line editing on the console, and the focus flags.
//
// The session starts at start-up on a Win32 console, and on a terminal at
// the first operation that needs the screen or the keyboard (or from the
// error report's starter hook); the run-time's terminator stops it. Without a console (no terminal,
// or a standard output that is missing or of an unknown type) the session still starts: the screen
// operations are then no-ops and reads report the end of input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/console.h"
#include "platform/handle.h"

namespace qx::con {

// Starts the session (once): opens the console, sets the screen height of
// switch C bit 4 (43 lines) or bit 5 (50 lines), saves the cursor, input
// mode, title and buffer size, switches mouse input off, titles the console
// with the program's name, routes the console events to the run-time's
// signals, allocates the key queue and reads the keyboard state. 0.
int32_t console_start();

// Gives back what start saved (input mode, cursor, buffer size, title),
// closes the console and frees the key queue. Safe when not started.
void console_stop();

bool console_started();
// Started with a console open: the screen operations act.
bool console_has_screen();

// The screen size: columns and lines (one line less on double-byte
// systems); 80 x 25 (43, 50) without a console.
platform::ConsoleSize screen_size();

// Whether the session holds the console and `stream` is the console, so
// that line I/O must go through the console rather than the stream.
bool console_owns_stream(platform::StdStream stream);

// Writes text at the cursor (CR, LF, BS, TAB obeyed). 0, or -1.
int32_t console_write_text(const char* text, size_t length);

// Reads a line typed on the console with echo and Backspace, up to Return;
// at most `length` characters are kept. The count, or -1 when the input
// ended with nothing typed.
int32_t console_read_line(char* area, size_t length);

// Reads a key: `wait_ms` 0 does not wait, a negative number waits for as
// long as it takes, a positive one that many milliseconds. The 16-bit key
// value (code in the high byte, character in the low byte), or -1 when no
// key is available. A Ctrl-C taken as the interrupt flag reads as
// control C.
int32_t console_read_key(int32_t wait_ms);

// Moves the pending console input into the key queue (key presses, mouse
// events to the mouse handler, focus events refresh the keyboard state).
void drain_console_input();

// The keyboard state bits (keyboard_codes.h).
uint8_t console_keyboard_state();

// Focus query and set flags.
constexpr uint32_t kFocusStarted = 0x80000000u;
constexpr uint32_t kFocusInFront = 0x40000000u;
constexpr uint32_t kFocusTerminationMessage = 0x01u;
constexpr uint32_t kFocusNoErrorBoxes = 0x08u;
uint32_t console_focus_flags();
// Mask bit 0 sets the termination-message flag from value bit 0; mask bit 3
// turns error boxes off (value bit 3 set) or on (clear).
void console_set_flags(uint32_t mask, uint32_t value);

// Around a command that another program runs on the same console: hand
// the console back in the state start found it (for a terminal, its usual
// modes), then take it again.
void console_hand_over();
void console_take_back();

// Whether the system has double-byte characters.
bool console_dbcs();

// Receives the mouse events drained from the console input (none by
// default).
using MouseHandler = void (*)(const platform::MouseEvent& event);
void set_mouse_handler(MouseHandler handler);

}  // namespace qx::con
