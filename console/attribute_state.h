// The colour map and the attribute table: together the attribute state of
// the screen layer, with its use count, the built-in state that is current
// at the start, private copies made before a change, the change copy of
// begin/end change, and save, restore and reset.
//
// Big-endian layouts of the operations' records:
//   colour request   red, green, blue, 16 bits each (6 bytes)
//   match answer     entry number (4 bytes), flag byte (1 inexact)
//   attribute record foreground entry (4), background entry (4), flag byte,
//                    three bytes not examined (12 bytes)
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace qx::con {

struct Rgb8 {
  uint8_t red, green, blue;
};

// What the screen reports about its colours. `count` 0 is a two-colour
// screen that reports none.
struct ScreenColours {
  int count = 0;
  bool changeable = false;
  int bits = 0;               // the largest number of bits per component
  std::vector<Rgb8> palette;  // `count` entries (high bytes of the components)
};

// The colours of the console: 16 fixed colours in attribute order.
ScreenColours console_screen_colours();

struct ColourEntry {
  uint8_t red = 0, green = 0, blue = 0;
  bool in_use = false;
};

struct AttributeState {
  std::vector<ColourEntry> map;
  uint32_t table[256] = {};
  int uses = 0;
  bool built_in = false;
};

// Results of the operations.
constexpr int32_t kColourOk = 0;
constexpr int32_t kColourBadEntry = 2;
constexpr int32_t kColourInexact = 4;
constexpr int32_t kColourFixed = 5;
constexpr int32_t kColourNoMemory = 6;
constexpr int32_t kColourNoChange = 7;
constexpr int32_t kColourBadState = 1;

class AttributeStates {
 public:
  explicit AttributeStates(ScreenColours screen);

  int entries() const { return n_; }

  // Fills 5 bytes: kind, the number of colours (2 bytes), kind again (2 for
  // a two-colour screen), bits per component.
  void query(uint8_t* out) const;

  // `count` requests of 6 bytes (their low bytes are cleared) and as many
  // 5-byte answers. kColourInexact when any answer is inexact.
  int32_t match(uint16_t count, uint8_t* requests, uint8_t* answers);

  // `count` 4-byte entry numbers in, 6-byte colours out; kColourBadEntry for
  // a number of n or more (the answers before it are written).
  int32_t read_colours(uint16_t count, const uint8_t* numbers, uint8_t* colours) const;

  int32_t begin_change();
  int32_t end_change();
  bool change_under_way() const { return change_ != nullptr; }

  // `count` attribute numbers and as many 12-byte records.
  int32_t set_attributes(uint16_t count, const uint8_t* numbers, const uint8_t* records);
  int32_t read_attributes(uint16_t count, const uint8_t* numbers, uint8_t* records) const;

  // The attribute word of an attribute number in the current state.
  uint32_t word(uint8_t number) const { return current_->table[number]; }

  // Save returns the current state (a handle for restore) with one use
  // more; restore makes a saved state current again with one use less (the
  // private state it replaces is released when nobody uses it);
  // kColourBadState for a handle that is not a state. Reset makes the
  // built-in state current.
  uintptr_t save();
  int32_t restore(uintptr_t handle);
  void reset();

  bool current_is_built_in() const { return current_->built_in; }
  int current_uses() const { return current_->uses; }
  size_t private_states() const { return privates_.size(); }

 private:
  // The map matches and reads work on: the change copy while a change is
  // under way, else the current state's.
  std::vector<ColourEntry>& active_map();
  const std::vector<ColourEntry>& active_map() const;
  // Gives the caller a private current state before a change; false when
  // there is no memory.
  bool make_private();
  void switch_to(AttributeState* next);

  ScreenColours screen_;
  int n_;
  AttributeState built_in_;
  AttributeState* current_;
  std::vector<std::unique_ptr<AttributeState>> privates_;
  std::unique_ptr<std::vector<ColourEntry>> change_;
};

// The process's attribute state, for the console's screen.
AttributeStates& attribute_states();

}  // namespace qx::con
