// The table of screen operations through which the run-time reaches the
// console text window. Installed by the run-time's start-up, removed at
// shutdown; null outside that time. Unless an entry says otherwise it
// returns 0 on success.
//
// Positions are zero-based (column, line). Attribute words are those of
// attribute_word.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx::con {

// Read-key modes.
constexpr int32_t kKeyNoWait = 0;
constexpr int32_t kKeyWait = -1;  // any other positive number waits that many ms

struct ScreenOperations {
  int32_t (*start)();
  void (*stop)();
  // Through the line-output hook.
  int32_t (*write_text)(const char* text, size_t length);
  // Through the line-input hook: the count, -1 at the end, -2 on an error.
  int32_t (*read_line)(char* area, size_t length);
  // Code << 8 | character, or -1 when no key is available.
  int32_t (*read_key)(int32_t wait);
  uint8_t (*keyboard_state)();
  int32_t (*get_cursor)(int32_t* column, int32_t* line);
  int32_t (*set_cursor)(int32_t column, int32_t line);
  // Two signed bytes: negative a percentage, else 128ths of the cell.
  int32_t (*cursor_shape)(int8_t a, int8_t b);
  // `count` characters with one attribute word each (a null `words`
  // writes every cell with `word`).
  int32_t (*write_cells)(int32_t column, int32_t line, const char* text, const uint32_t* words,
                         uint32_t word, size_t count);
  int32_t (*read_cells)(int32_t column, int32_t line, char* text, uint32_t* words, size_t count);
  // Lines `top` to `bottom` of the whole width by `lines`: up when
  // positive, down when negative; freed lines become spaces of attribute 7.
  int32_t (*scroll)(int32_t top, int32_t bottom, int32_t lines);
  int32_t (*bell)();
  int32_t (*resize)(int32_t columns, int32_t lines);
  uint32_t (*focus)();
  void (*set_flags)(uint32_t mask, uint32_t value);
  int32_t (*message_box)(const char* caption, const char* text, int32_t type, int32_t icon);
  int32_t (*set_title)(const char* title);
  // Copies the title into `area` (NUL-terminated when there is room).
  int32_t (*get_title)(char* area, size_t length);
  int32_t (*bring_to_front)();
  // Colours and attributes (attribute_state.h, colour_names.h).
  int32_t (*colour_by_name)(const uint8_t* name, uint8_t* rgb);
  void (*query_colours)(uint8_t* out);
  int32_t (*match_colours)(uint16_t count, uint8_t* requests, uint8_t* answers);
  int32_t (*read_colours)(uint16_t count, const uint8_t* numbers, uint8_t* colours);
  int32_t (*begin_change)();
  int32_t (*end_change)();
  int32_t (*set_attributes)(uint16_t count, const uint8_t* numbers, const uint8_t* records);
  int32_t (*read_attributes)(uint16_t count, const uint8_t* numbers, uint8_t* records);
  uintptr_t (*save_state)();
  int32_t (*restore_state)(uintptr_t state);
  void (*reset_state)();
};

// The installed table, or null.
const ScreenOperations* screen_operations();

// The console's table (whether or not it is installed).
const ScreenOperations& console_screen_operations();

// The cursor height in percent for the shape bytes a and b.
int cursor_height_percent(int8_t a, int8_t b);

}  // namespace qx::con
