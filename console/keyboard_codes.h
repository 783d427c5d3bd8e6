// The keyboard code table: for each Win32 virtual-key code, the PC keyboard
// code of the key in the states normal, shift, control and alt, and the
// keyboard state bits.
#pragma once

#include <cstdint>

#include "platform/console.h"

namespace qx::con {

constexpr int kKeyboardCodeRows = 254;

enum KeyState { kStateNormal = 0, kStateShift = 1, kStateControl = 2, kStateAlt = 3 };

struct KeyboardCodeRow {
  uint8_t code[4];  // indexed by KeyState
};

// The row of virtual-key code `vk` (all zero for codes without one and for
// codes of 254 and above).
KeyboardCodeRow keyboard_code_row(uint16_t vk);

// The state a key event is read in: alt before control before shift.
KeyState key_state_of(uint32_t control_state);

// The 16-bit value of a key read: the table's code in the high byte and the
// event's character in the low byte, with the adjustments for Backspace
// (0x7F with control, 0 with alt), Tab (0 with shift, control or alt),
// Return (0x0A with control) and Escape (0 with alt).
uint16_t key_value(const platform::KeyEvent& key);

// Keyboard state bits.
constexpr uint8_t kKbInsert = 0x80;
constexpr uint8_t kKbCapsLock = 0x40;
constexpr uint8_t kKbNumLock = 0x20;
constexpr uint8_t kKbScrollLock = 0x10;
constexpr uint8_t kKbAlt = 0x08;
constexpr uint8_t kKbControl = 0x04;
constexpr uint8_t kKbLeftShift = 0x02;
constexpr uint8_t kKbRightShift = 0x01;

// The keyboard state bits of a control-key state (a shift key is reported
// as the left one: the console does not tell them apart), with `insert` for
// the insert toggle.
uint8_t keyboard_state_bits(uint32_t control_state, bool insert);

// Whether a key event is one that the key queue keeps: a key press that is
// not a bare shift, control, alt, pause or lock key.
bool is_queued_key(const platform::KeyEvent& key);

}  // namespace qx::con
