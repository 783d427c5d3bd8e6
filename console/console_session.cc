/*
 * Holds the process's console session: it opens the screen, keeps what must be put back at the
 * end, and turns console events into queued keys. console_start and console_stop bracket the
 * session, and between them the console can be handed to a command and taken back. Reading a key
 * or the keyboard state starts the session if needed. Input passes through queue_event, which
 * updates the shift and insert state, the size and the key queue that console_read_key empties.
 */
#include "console/console_session.h"

#include <cstdio>
#include <string>

#include "console/control_handler.h"
#include "console/dbcs_table.h"
#include "console/key_queue.h"
#include "console/keyboard_codes.h"
#include "console/program_title.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/time.h"
#include "runtime/signals.h"
#include "runtime/switches.h"

namespace qx::con {

namespace {

using platform::ConsoleEvent;
using platform::ConsoleSize;
using platform::KeyEvent;
using platform::kOk;

// Each have_ flag records that the value was really read, so console_stop does not write defaults
// over settings it could not obtain.
struct Saved {
  ConsoleSize size{80, 25};
  bool size_changed = false;
  int cursor_percent = 25;
  bool cursor_visible = true;
  bool have_cursor = false;
  uint32_t input_mode = 0;
  bool have_input_mode = false;
  std::string title;
  bool have_title = false;
};

// `started` can be true without `screen`: the session then runs with no console, and text output
// does nothing.
struct Session {
  bool started = false;
  bool screen = false;
  bool handed_over = false;  // closed for a command on the same console
  ConsoleSize size{80, 25};
  Saved saved;
  KeyQueue keys;
  uint32_t control_state = 0;
  bool insert = false;
  uint32_t flags = kFocusTerminationMessage;
  bool dbcs = false;
  DbcsTables dbcs_tables{};
  MouseHandler mouse = nullptr;
};

Session& session() {
  static Session s;
  return s;
}

int switch_lines() {
  // Bit 5 is tested first, so it wins when both bits are set.
  if (rt::switch_bit('C', 5)) return 50;
  if (rt::switch_bit('C', 4)) return 43;
  return 25;
}

// One lead byte in 0x81 to 0xFE is enough to treat the system as double-byte.
bool system_has_dbcs() {
  for (int b = 0x81; b <= 0xFE; ++b)
    if (platform::is_dbcs_lead_byte(static_cast<uint8_t>(b))) return true;
  return false;
}

bool output_usable() {
  platform::Handle out = platform::std_handle(platform::StdStream::kOutput);
  return out != platform::kNoHandle && platform::file_type(out) != platform::FileType::kUnknown;
}

// Leaving early keeps the size console_start set and s.screen false. Old settings are read before
// they are changed, since console_stop puts them back.
void open_screen(Session& s) {
  if (!output_usable() || !platform::console_present() || platform::open_console() != kOk) return;
  s.screen = true;
  s.saved.size = platform::console_size();
  int lines = switch_lines();
  if (lines != 25 && s.saved.size.lines != lines &&
      platform::set_console_size({s.saved.size.columns, lines}) == kOk)
    s.saved.size_changed = true;
  // The size is read again because the request for more lines may have failed.
  s.size = platform::console_size();
  s.saved.have_cursor =
      platform::get_console_cursor_shape(&s.saved.cursor_percent, &s.saved.cursor_visible) == kOk;
  s.saved.have_input_mode = platform::get_console_input_mode(&s.saved.input_mode) == kOk;
  // Mouse input is masked out of the mode; the saved value keeps the original bits.
  if (s.saved.have_input_mode)
    platform::set_console_input_mode(s.saved.input_mode & ~platform::kInputMouse);
  s.saved.have_title = platform::get_console_title(&s.saved.title) == kOk;
  platform::set_console_title(console_title_for(program_base_name(), false, 0));
  route_console_events();
  s.keys.allocate();
  s.control_state = platform::console_keyboard_state();
  s.dbcs = system_has_dbcs();
  if (s.dbcs) {
    load_system_dbcs_table(true, platform::code_page(), &s.dbcs_tables);
    // The last line is held back: a cursor on it moves up with the screen.
    platform::ConsolePos pos{0, 0};
    if (s.size.lines > 1 && platform::get_console_cursor(&pos) == kOk &&
        pos.line >= s.size.lines - 1) {
      platform::scroll_console({0, 0, s.size.columns - 1, s.size.lines - 1}, 1,
                               {' ', platform::kAttrDefault});
      platform::set_console_cursor({pos.column, s.size.lines - 2});
    }
    --s.size.lines;
  }
}

void queue_event(Session& s, const ConsoleEvent& ev) {
  switch (ev.kind) {
    case ConsoleEvent::Kind::kKey:
      // The state is taken before the filter, so keys that are not queued still update it.
      s.control_state = ev.key.control_state;
      if (!is_queued_key(ev.key)) return;
      // Insert toggles the mode only when pressed alone, but it is queued either way.
      if (ev.key.virtual_key == platform::kVkInsert &&
          !(ev.key.control_state &
            (platform::kAltPressed | platform::kCtrlPressed | platform::kShiftPressed)))
        s.insert = !s.insert;
      s.keys.push(ev.key);
      return;
    case ConsoleEvent::Kind::kMouse:
      if (s.mouse) s.mouse(ev.mouse);
      return;
    case ConsoleEvent::Kind::kFocus:
      s.control_state = platform::console_keyboard_state();
      return;
    case ConsoleEvent::Kind::kResize:
      s.size = ev.size;
      // The held-back line is taken off again, because the event carries the full console size.
      if (s.dbcs && s.size.lines > 1) --s.size.lines;
      return;
    default:
      return;
  }
}

}  // namespace

int32_t console_start() {
  Session& s = session();
  if (s.started) return 0;
  s.started = true;
  // This size stands when no screen can be opened.
  s.size = {80, switch_lines()};
  open_screen(s);
  return 0;
}

// A console that is handed over is already closed, so nothing is restored through it. The flags
// and the mouse handler survive for a later start.
void console_stop() {
  Session& s = session();
  if (!s.started) return;
  if (s.screen && !s.handed_over) {
    if (s.saved.have_input_mode) platform::set_console_input_mode(s.saved.input_mode);
    if (s.saved.have_cursor)
      platform::set_console_cursor_shape(s.saved.cursor_percent, s.saved.cursor_visible);
    if (s.saved.size_changed) platform::set_console_size(s.saved.size);
    if (s.saved.have_title) platform::set_console_title(s.saved.title);
    platform::close_console();
  }
  s.keys.release();
  s.started = false;
  s.screen = false;
  s.handed_over = false;
  s.saved = Saved{};
  s.insert = false;
}

// Only the input mode is put back for the command. Size, title and cursor shape stay as the
// session set them, and the saved values remain for console_stop.
void console_hand_over() {
  Session& s = session();
  if (!s.screen || s.handed_over) return;
  if (s.saved.have_input_mode) platform::set_console_input_mode(s.saved.input_mode);
  platform::close_console();
  s.handed_over = true;
}

void console_take_back() {
  Session& s = session();
  if (!s.handed_over) return;
  s.handed_over = false;
  if (platform::open_console() != kOk) {
    s.screen = false;  // the screen operations become no-ops
    return;
  }
  // The mode is derived from the saved one, so whatever the command left behind is replaced.
  if (s.saved.have_input_mode)
    platform::set_console_input_mode(s.saved.input_mode & ~platform::kInputMouse);
}

bool console_started() { return session().started; }
bool console_has_screen() {
  return session().started && session().screen && !session().handed_over;
}
ConsoleSize screen_size() { return session().size; }
bool console_dbcs() { return session().dbcs; }
void set_mouse_handler(MouseHandler handler) { session().mouse = handler; }

bool console_owns_stream(platform::StdStream stream) {
  return console_has_screen() && platform::is_terminal(platform::std_handle(stream));
}

int32_t console_write_text(const char* text, size_t length) {
  if (!console_has_screen()) return 0;
  return platform::write_console_text(text, length) == kOk ? 0 : -1;
}

void drain_console_input() {
  Session& s = session();
  if (!console_has_screen()) return;
  ConsoleEvent ev;
  while (platform::read_console_event(&ev, 0) == platform::ReadStatus::kEvent) queue_event(s, ev);
}

// A wait of 0 polls once, a negative wait has no time limit, and -1 means no screen, no key in
// time, or the end of input.
int32_t console_read_key(int32_t wait_ms) {
  console_start();
  Session& s = session();
  if (!s.screen) return -1;
  uint64_t waited = 0;
  for (;;) {
    drain_console_input();
    QueuedKey k;
    while (s.keys.pop(&k)) {
      if (!k.is_key) continue;
      KeyEvent e;
      e.virtual_key = k.virtual_key;
      e.character = k.character;
      e.control_state = k.control_state;
      return key_value(e);
    }
    // An interrupt is delivered as a Ctrl+C key, after any keys already queued.
    if (rt::take_interrupt_flag()) {
      KeyEvent e;
      e.virtual_key = 'C';
      e.character = 0x03;
      e.control_state = platform::kLeftCtrlPressed;
      return key_value(e);
    }
    if (wait_ms == 0 || (wait_ms > 0 && waited >= static_cast<uint64_t>(wait_ms))) return -1;
    // Short slices let the loop look at the interrupt flag at least every 50 ms while idle. A wait
    // of 120 runs as 50, 50 and 20.
    int slice = 50;
    if (wait_ms > 0 && static_cast<uint64_t>(wait_ms) - waited < 50)
      slice = static_cast<int>(wait_ms - static_cast<int32_t>(waited));
    ConsoleEvent ev;
    platform::ReadStatus st = platform::read_console_event(&ev, slice);
    if (st == platform::ReadStatus::kEvent) {
      queue_event(s, ev);
    } else if (st == platform::ReadStatus::kTimeout) {
      // Only slices that time out are counted, so arriving events can stretch the total wait.
      waited += static_cast<uint64_t>(slice);
    } else {
      return -1;  // the input ended or failed
    }
  }
}

int32_t console_read_line(char* area, size_t length) {
  std::string line;
  for (;;) {
    int32_t v = console_read_key(-1);
    // When input ends after some characters, their count is returned without copying them to
    // `area`.
    if (v < 0) return line.empty() ? -1 : static_cast<int32_t>(line.size());
    uint8_t ch = static_cast<uint8_t>(v & 0xFF);
    uint8_t code = static_cast<uint8_t>(v >> 8);
    if (code == 0x1C || ch == '\r' || ch == '\n') {
      console_write_text("\r\n", 2);
      break;
    }
    if (code == 0x0E || ch == 0x08) {
      if (!line.empty()) {
        // The echo steps back, overwrites the character with a blank and steps back again.
        line.pop_back();
        console_write_text("\b \b", 3);
      }
      continue;
    }
    if (ch < 0x20 || ch == 0x7F) continue;
    // Characters beyond `length` are dropped without echo, so the screen shows only what is kept.
    // Backspace and the end of the line still work.
    if (line.size() < length) {
      line += static_cast<char>(ch);
      console_write_text(reinterpret_cast<const char*>(&ch), 1);
    }
  }
  // No terminator is added; the returned count is the only mark of the end.
  for (size_t i = 0; i < line.size(); ++i) area[i] = line[i];
  return static_cast<int32_t>(line.size());
}

uint8_t console_keyboard_state() {
  console_start();
  // Pending events are handled first so that the reported shift and insert states are up to date.
  // Keys found on the way stay queued.
  drain_console_input();
  Session& s = session();
  return keyboard_state_bits(s.control_state, s.insert);
}

uint32_t console_focus_flags() {
  Session& s = session();
  uint32_t f = s.flags & (kFocusTerminationMessage | kFocusNoErrorBoxes);
  if (s.started) f |= kFocusStarted;
  if (console_has_screen() && platform::console_in_front()) f |= kFocusInFront;
  return f;
}

// Only bits 0x01 and 0x08 of `mask` have an effect. Mask 0x09 with value 0x08 clears the
// termination-message flag and sets 0x08.
void console_set_flags(uint32_t mask, uint32_t value) {
  Session& s = session();
  if (mask & 0x01) s.flags = (s.flags & ~kFocusTerminationMessage) | (value & 0x01);
  if (mask & 0x08) s.flags = (s.flags & ~kFocusNoErrorBoxes) | (value & 0x08);
}

}  // namespace qx::con
