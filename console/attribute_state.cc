/*
 * Answers colour and attribute requests against one current state, a colour map paired with a
 * table of 256 attribute words. The built-in map and table stay as constructed: an edit first
 * moves current_ to a private copy, as it does when the current state has been saved. Between
 * begin_change and end_change, match and read_colours work on a separate copy of the map, while
 * the attribute calls stay with the current state. Handles from save are state addresses, and the
 * use counts decide which private states may be edited in place or released.
 */
#include "console/attribute_state.h"

#include <cstdlib>
#include <new>

#include "console/attribute_word.h"
#include "runtime/big_endian.h"

namespace qx::con {

namespace {

constexpr size_t kRequestSize = 6;
constexpr size_t kAnswerSize = 5;
constexpr size_t kRecordSize = 12;

uint32_t top3(uint8_t component) { return component >> 5; }

// Only three bits per component survive, and `flags` fills the low byte below the colour groups.
// Red 0xFF on blue 0x80 with flags 1 gives 0x9C080401: group 7 at bit 26, group 4 at bit 8, and
// both "given" bits.
uint32_t word_for(const ColourEntry& fg, const ColourEntry& bg, uint8_t flags) {
  return kWordForegroundGiven | kWordBackgroundGiven | (top3(fg.red) << kWordForegroundRed) |
         (top3(fg.green) << kWordForegroundGreen) | (top3(fg.blue) << kWordForegroundBlue) |
         (top3(bg.red) << kWordBackgroundRed) | (top3(bg.green) << kWordBackgroundGreen) |
         (top3(bg.blue) << kWordBackgroundBlue) | flags;
}

// The first in-use entry whose top three component bits are those of the
// groups at `red`, `green`, `blue` of `word`; -1 when none.
int32_t entry_for_groups(const std::vector<ColourEntry>& map, uint32_t word, int red, int green,
                         int blue) {
  for (size_t i = 0; i < map.size(); ++i) {
    const ColourEntry& e = map[i];
    if (e.in_use && top3(e.red) == ((word >> red) & 7) && top3(e.green) == ((word >> green) & 7) &&
        top3(e.blue) == ((word >> blue) & 7))
      return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace

ScreenColours console_screen_colours() {
  ScreenColours s;
  s.count = 16;
  s.changeable = false;
  s.bits = 8;
  // Attribute order: bit 0 blue, bit 1 green, bit 2 red, bit 3 bright.
  for (int i = 0; i < 16; ++i) {
    uint8_t on = (i & 8) ? 0xFF : 0x80;
    Rgb8 c{static_cast<uint8_t>((i & 4) ? on : 0), static_cast<uint8_t>((i & 2) ? on : 0),
           static_cast<uint8_t>((i & 1) ? on : 0)};
    // The bit rule alone would make 7 a 0x80 grey and 8 plain black, because 8 has no colour bit
    // set.
    if (i == 7) c = Rgb8{0xC0, 0xC0, 0xC0};
    if (i == 8) c = Rgb8{0x80, 0x80, 0x80};
    s.palette.push_back(c);
  }
  return s;
}

// A map has at least two entries, even for a screen that reports one colour. Entries the palette
// does not cover become black but still count as in use.
AttributeStates::AttributeStates(ScreenColours screen)
    : screen_(std::move(screen)), n_(screen_.count > 0 ? screen_.count : 2) {
  if (n_ < 2) n_ = 2;
  built_in_.built_in = true;
  built_in_.map.resize(static_cast<size_t>(n_));
  if (screen_.count > 0) {
    for (int i = 0; i < n_; ++i) {
      Rgb8 c = i < static_cast<int>(screen_.palette.size()) ? screen_.palette[i] : Rgb8{0, 0, 0};
      built_in_.map[i] = ColourEntry{c.red, c.green, c.blue, true};
    }
  } else {
    built_in_.map[0] = ColourEntry{0, 0, 0, true};
    built_in_.map[1] = ColourEntry{0xFF, 0xFF, 0xFF, true};
  }
  for (int a = 0; a < 256; ++a) {
    uint16_t attr = static_cast<uint16_t>(a);
    if (screen_.count == 0) {
      // Two colours: white on black, or black on white for a background.
      attr = static_cast<uint16_t>(((a & 0x70) ? 0x70 : 0x07) | (a & 0x88));
    }
    built_in_.table[a] = console_attribute_to_word(attr, false);
  }
  // This points into the object itself, so the object has to stay where it was built.
  current_ = &built_in_;
}

// Kind is 1 for two colours, 2 for fixed colours and 3 for changeable ones. The 16-colour console
// gives the bytes 2, 0, 16, 2, 8.
void AttributeStates::query(uint8_t* out) const {
  bool two = screen_.count == 0;
  uint8_t kind = two ? 1 : (screen_.changeable ? 3 : 2);
  out[0] = kind;
  store_be16(out + 1, static_cast<uint16_t>(n_));
  out[3] = two ? 2 : kind;
  out[4] = two ? 0 : static_cast<uint8_t>(screen_.bits);
}

std::vector<ColourEntry>& AttributeStates::active_map() {
  return change_ ? *change_ : current_->map;
}

const std::vector<ColourEntry>& AttributeStates::active_map() const {
  return change_ ? *change_ : current_->map;
}

bool AttributeStates::make_private() {
  // A private state without saved handles can be edited in place. A saved one must keep its
  // contents for restore, and the built-in one for reset.
  if (!current_->built_in && current_->uses == 0) return true;
  std::unique_ptr<AttributeState> copy(new (std::nothrow) AttributeState(*current_));
  if (!copy) return false;
  copy->uses = 0;
  copy->built_in = false;
  try {
    privates_.push_back(std::move(copy));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The list holds pointers, so its growth moves no state, and current_ and the saved handles stay
  // valid.
  current_ = privates_.back().get();
  return true;
}

int32_t AttributeStates::match(uint16_t count, uint8_t* requests, uint8_t* answers) {
  int32_t result = kColourOk;
  for (uint16_t k = 0; k < count; ++k) {
    uint8_t* req = requests + k * kRequestSize;
    // Only the high byte of each 16-bit component is compared, so the caller's buffer is cut to
    // the precision used.
    req[1] = req[3] = req[5] = 0;
    int r = req[0], g = req[2], b = req[4];
    const std::vector<ColourEntry>& map = active_map();
    int best = -1;
    int best_diff = 0;
    // The scan runs downwards and replaces only on a smaller difference, so the highest number
    // wins a tie. On the console palette, red 0x40 is 64 away from both black (0) and dark red
    // (4), and 4 is chosen.
    for (int i = n_ - 1; i >= 0; --i) {
      const ColourEntry& e = map[i];
      if (!e.in_use) continue;
      int d = std::abs(e.red - r) + std::abs(e.green - g) + std::abs(e.blue - b);
      if (best < 0 || d < best_diff) {
        best = i;
        best_diff = d;
        if (d == 0) break;
      }
    }
    bool inexact = best < 0 || best_diff != 0;
    if (inexact && screen_.changeable) {
      int free_entry = -1;
      for (int i = 0; i < n_ && free_entry < 0; ++i)
        if (!map[i].in_use) free_entry = i;
      // With a change under way the new colour goes into the change copy and is lost at
      // end_change; otherwise the state must be private first.
      if (free_entry >= 0 && (change_ || make_private())) {
        // make_private may have replaced the current state, so the map is fetched again. The copy
        // has the same entries, which keeps free_entry valid.
        active_map()[free_entry] = ColourEntry{static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                               static_cast<uint8_t>(b), true};
        best = free_entry;
        inexact = false;
      }
    }
    uint8_t* ans = answers + k * kAnswerSize;
    store_be32(ans, static_cast<uint32_t>(best < 0 ? 0 : best));
    ans[4] = inexact ? 1 : 0;
    if (inexact) result = kColourInexact;
  }
  return result;
}

int32_t AttributeStates::read_colours(uint16_t count, const uint8_t* numbers,
                                      uint8_t* colours) const {
  const std::vector<ColourEntry>& map = active_map();
  for (uint16_t k = 0; k < count; ++k) {
    uint32_t i = load_be32(numbers + 4 * k);
    // The unsigned comparison also rejects 0xFFFFFFFF, which read_attributes stores when no entry
    // fits.
    if (i >= static_cast<uint32_t>(n_)) return kColourBadEntry;
    uint8_t* out = colours + kRequestSize * k;
    store_be16(out, static_cast<uint16_t>(map[i].red << 8));
    store_be16(out + 2, static_cast<uint16_t>(map[i].green << 8));
    store_be16(out + 4, static_cast<uint16_t>(map[i].blue << 8));
  }
  return kColourOk;
}

// A second call while a change is under way replaces the copy with a fresh one from the current
// state.
int32_t AttributeStates::begin_change() {
  if (!screen_.changeable) return kColourFixed;
  change_.reset(new (std::nothrow) std::vector<ColourEntry>());
  if (!change_) return kColourNoMemory;
  try {
    *change_ = current_->map;
  } catch (const std::bad_alloc&) {
    // An empty map left here would count as the active one, and match would index past its end.
    change_.reset();
    return kColourNoMemory;
  }
  return kColourOk;
}

// Dropping the copy makes the current state's map active again, without the entries match added to
// the copy.
int32_t AttributeStates::end_change() {
  if (!change_) return kColourNoChange;
  change_.reset();
  return kColourOk;
}

int32_t AttributeStates::set_attributes(uint16_t count, const uint8_t* numbers,
                                        const uint8_t* records) {
  // All records are checked before anything is written, so a bad entry number leaves the table and
  // the current state as they were.
  for (uint16_t k = 0; k < count; ++k) {
    const uint8_t* rec = records + kRecordSize * k;
    if (load_be32(rec) >= static_cast<uint32_t>(n_) ||
        load_be32(rec + 4) >= static_cast<uint32_t>(n_))
      return kColourBadEntry;
  }
  if (count && !make_private()) return kColourNoMemory;
  for (uint16_t k = 0; k < count; ++k) {
    const uint8_t* rec = records + kRecordSize * k;
    // The references are taken after make_private, so they point into the map of the state being
    // edited. A change copy is not consulted here.
    const ColourEntry& fg = current_->map[load_be32(rec)];
    const ColourEntry& bg = current_->map[load_be32(rec + 4)];
    // A byte index cannot leave the 256-word table. When a number occurs twice, the later record
    // wins.
    current_->table[numbers[k]] = word_for(fg, bg, rec[8]);
  }
  return kColourOk;
}

// Entry numbers are not stored, so they are searched for again from the three-bit groups.
// Components 0x80 and 0x9F both reduce to 4, so the result can be a lower entry than the one that
// was set.
int32_t AttributeStates::read_attributes(uint16_t count, const uint8_t* numbers,
                                         uint8_t* records) const {
  for (uint16_t k = 0; k < count; ++k) {
    uint32_t w = current_->table[numbers[k]];
    uint8_t* rec = records + kRecordSize * k;
    store_be32(rec,
               static_cast<uint32_t>(entry_for_groups(current_->map, w, kWordForegroundRed,
                                                      kWordForegroundGreen, kWordForegroundBlue)));
    store_be32(rec + 4,
               static_cast<uint32_t>(entry_for_groups(current_->map, w, kWordBackgroundRed,
                                                      kWordBackgroundGreen, kWordBackgroundBlue)));
    rec[8] = static_cast<uint8_t>(w & 0xFF);
  }
  return kColourOk;
}

void AttributeStates::switch_to(AttributeState* next) {
  AttributeState* old = current_;
  current_ = next;
  // The built-in state is a member outside the list, and a state with uses left must survive for
  // its restore.
  if (old == next || old->built_in || old->uses > 0) return;
  for (size_t i = 0; i < privates_.size(); ++i) {
    if (privates_[i].get() == old) {
      privates_.erase(privates_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// The added use stops make_private from editing this state in place and switch_to from releasing
// it. After saving the built-in state, set_attributes works on a copy, and restore then releases
// that copy.
uintptr_t AttributeStates::save() {
  ++current_->uses;
  return reinterpret_cast<uintptr_t>(current_);
}

// The handle is only compared with the addresses of existing states and not followed, so an
// unknown value yields kColourBadState.
int32_t AttributeStates::restore(uintptr_t handle) {
  AttributeState* state = nullptr;
  if (handle == reinterpret_cast<uintptr_t>(&built_in_)) state = &built_in_;
  for (const auto& p : privates_)
    if (reinterpret_cast<uintptr_t>(p.get()) == handle) state = p.get();
  if (!state) return kColourBadState;
  // A state can still be found after its uses are spent, for example while it is current, and the
  // count must not go below zero.
  if (state->uses > 0) --state->uses;
  switch_to(state);
  return kColourOk;
}

// Use counts and a change under way are left alone.
void AttributeStates::reset() { switch_to(&built_in_); }

AttributeStates& attribute_states() {
  static AttributeStates states(console_screen_colours());
  return states;
}

}  // namespace qx::con
