/*
 * Fills the operation table with thin adapters, so that callers reach the console session, the
 * platform console, the hooks and the shared attribute state through plain function pointers.
 * Adapters that touch the screen first call screen(), which starts the session; without a screen
 * they report success and do nothing, or give back position zero or an empty title. Platform
 * failures come back as the numeric OS error. The adapters keep no state of their own; the only
 * variable here is the pointer to the installed table, which stays null until start-up sets it.
 */
#include "console/screen_operations.h"

#include <cstring>
#include <string>
#include <vector>

#include "console/attribute_state.h"
#include "console/attribute_word.h"
#include "console/colour_names.h"
#include "console/console_session.h"
#include "console/line_hooks.h"
#include "console/message_box.h"
#include "platform/console.h"

namespace qx::con {

namespace {

using platform::kOk;

constexpr uint32_t kBellHz = 1800;
constexpr uint32_t kBellMs = 50;

// An OS failure of a screen operation.
int32_t result_of(platform::OsError err) { return err == kOk ? 0 : static_cast<int32_t>(err); }

// Starts the session; true when the screen is there to act on.
bool screen() {
  // The result of the start is not looked at: the session itself is asked whether a screen exists.
  // Since each screen operation comes through here, console_start must bear repeated calls.
  console_start();
  return console_has_screen();
}

// The hook is fetched on each call and not kept. This and the next three adapters skip screen()
// and leave the session to what they call.
int32_t op_write_text(const char* text, size_t length) { return line_output_hook()(text, length); }
int32_t op_read_line(char* area, size_t length) { return line_input_hook()(area, length); }
int32_t op_read_key(int32_t wait) { return console_read_key(wait); }
uint8_t op_keyboard_state() { return console_keyboard_state(); }

int32_t op_get_cursor(int32_t* column, int32_t* line) {
  platform::ConsolePos pos{0, 0};
  if (screen()) {
    platform::OsError err = platform::get_console_cursor(&pos);
    // On a failure the caller's column and line keep their old values; without a screen both
    // become 0.
    if (err != kOk) return result_of(err);
  }
  *column = pos.column;
  *line = pos.line;
  return 0;
}

int32_t op_set_cursor(int32_t column, int32_t line) {
  if (!screen()) return 0;
  return result_of(platform::set_console_cursor({column, line}));
}

int32_t op_cursor_shape(int8_t a, int8_t b) {
  if (!screen()) return 0;
  return result_of(platform::set_console_cursor_shape(cursor_height_percent(a, b), true));
}

uint16_t default_attribute() { return platform::kAttrDefault; }

int32_t op_write_cells(int32_t column, int32_t line, const char* text, const uint32_t* words,
                       uint32_t word, size_t count) {
  // A zero count returns before the buffer is made and the platform called.
  if (!screen() || count == 0) return 0;
  std::vector<platform::ConsoleCell> cells(count);
  bool dbcs = console_dbcs();
  for (size_t i = 0; i < count; ++i) {
    // The cast through uint8_t keeps a character from 80h up from being sign-extended where char
    // is signed.
    cells[i].ch = static_cast<uint8_t>(text[i]);
    cells[i].attr = word_to_console_attribute(words ? words[i] : word, default_attribute(), dbcs);
  }
  return result_of(platform::write_console_cells({column, line}, cells.data(), count));
}

int32_t op_read_cells(int32_t column, int32_t line, char* text, uint32_t* words, size_t count) {
  if (!screen() || count == 0) return 0;
  std::vector<platform::ConsoleCell> cells(count);
  size_t got = 0;
  platform::OsError err = platform::read_console_cells({column, line}, cells.data(), count, &got);
  if (err != kOk) return result_of(err);
  bool dbcs = console_dbcs();
  // Only the cells really read are handed over. With a count of 80 and 60 cells got, the last 20
  // entries of text and words stay as the caller left them, and the result is still 0.
  for (size_t i = 0; i < got; ++i) {
    // Either output may be null when the caller wants only the other.
    if (text) text[i] = static_cast<char>(cells[i].ch);
    if (words) words[i] = console_attribute_to_word(cells[i].attr, dbcs);
  }
  return 0;
}

int32_t op_scroll(int32_t top, int32_t bottom, int32_t lines) {
  if (!screen()) return 0;
  // The size is asked for on each scroll, as the window can be resized in between. The right edge
  // is inclusive, hence columns - 1: 79 for a width of 80.
  platform::ConsoleSize size = screen_size();
  return result_of(platform::scroll_console({0, top, size.columns - 1, bottom}, lines,
                                            {' ', platform::kAttrDefault}));
}

int32_t op_bell() {
  if (!screen()) return 0;
  return result_of(platform::console_bell(kBellHz, kBellMs));
}

int32_t op_resize(int32_t columns, int32_t lines) {
  if (!screen()) return 0;
  return result_of(platform::set_console_size({columns, lines}));
}

uint32_t op_focus() { return console_focus_flags(); }
void op_set_flags(uint32_t mask, uint32_t value) { console_set_flags(mask, value); }

int32_t op_message_box(const char* caption, const char* text, int32_t type, int32_t icon) {
  return message_box(caption ? caption : "", text ? text : "", type, icon);
}

int32_t op_set_title(const char* title) {
  if (!screen()) return 0;
  return result_of(platform::set_console_title(title ? title : ""));
}

int32_t op_get_title(char* area, size_t length) {
  std::string title;
  if (screen()) {
    platform::OsError err = platform::get_console_title(&title);
    if (err != kOk) return result_of(err);
  }
  // Must come before the next line, where length - 1 would wrap round for a zero length. A title
  // longer than the area is cut: a length of 5 takes 4 characters and the NUL.
  if (length == 0) return 0;
  size_t n = title.size() < length - 1 ? title.size() : length - 1;
  std::memcpy(area, title.data(), n);
  area[n] = '\0';
  return 0;
}

int32_t op_bring_to_front() {
  if (!screen()) return 0;
  return result_of(platform::bring_console_to_front());
}

void op_query(uint8_t* out) { attribute_states().query(out); }
int32_t op_match(uint16_t count, uint8_t* requests, uint8_t* answers) {
  return attribute_states().match(count, requests, answers);
}
int32_t op_read_colours(uint16_t count, const uint8_t* numbers, uint8_t* colours) {
  return attribute_states().read_colours(count, numbers, colours);
}
// A change bracket and the saved states belong to the one object behind attribute_states(), so all
// users of the table share them.
int32_t op_begin() { return attribute_states().begin_change(); }
int32_t op_end() { return attribute_states().end_change(); }
int32_t op_set_attributes(uint16_t count, const uint8_t* numbers, const uint8_t* records) {
  return attribute_states().set_attributes(count, numbers, records);
}
int32_t op_read_attributes(uint16_t count, const uint8_t* numbers, uint8_t* records) {
  return attribute_states().read_attributes(count, numbers, records);
}
uintptr_t op_save() { return attribute_states().save(); }
int32_t op_restore(uintptr_t state) { return attribute_states().restore(state); }
void op_reset() { attribute_states().reset(); }

// The entries are matched to ScreenOperations by position alone. Neighbours of the same signature,
// such as op_begin and op_end, could be swapped without a compile error, so keep both lists in
// step.
const ScreenOperations kConsoleOperations = {
    console_start,     console_stop,
    op_write_text,     op_read_line,
    op_read_key,       op_keyboard_state,
    op_get_cursor,     op_set_cursor,
    op_cursor_shape,   op_write_cells,
    op_read_cells,     op_scroll,
    op_bell,           op_resize,
    op_focus,          op_set_flags,
    op_message_box,    op_set_title,
    op_get_title,      op_bring_to_front,
    colour_by_name,    op_query,
    op_match,          op_read_colours,
    op_begin,          op_end,
    op_set_attributes, op_read_attributes,
    op_save,           op_restore,
    op_reset,
};

}  // namespace

// Both bytes become percentages and the height is their inclusive distance, held between 17 and
// 100. For a = 64 and b = 0 that is 50 - 0 + 1 = 51; for a = 16 it is 13, raised to 17. When a
// lies below b the result is 1, which skips the lower limit.
int cursor_height_percent(int8_t a, int8_t b) {
  auto percent = [](int8_t v) { return v < 0 ? -static_cast<int>(v) : v * 100 / 128; };
  int pa = percent(a), pb = percent(b);
  if (pa < pb) return 1;
  int h = pa - pb + 1;
  if (h < 17) h = 17;
  if (h > 100) h = 100;
  return h;
}

const ScreenOperations& console_screen_operations() { return kConsoleOperations; }

namespace detail {
// Outside the unnamed namespace so that code in other sources can set it.
const ScreenOperations* g_installed = nullptr;
}

const ScreenOperations* screen_operations() { return detail::g_installed; }

}  // namespace qx::con
