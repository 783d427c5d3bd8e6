// The VT (xterm) terminal codec of the console: key byte sequences in,
// attribute sequences out. Portable code with no OS calls, so that both
// backends' tests can feed it bytes; the POSIX console uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/console.h"

namespace platform {

enum class DecodeStatus {
  kKey,       // *key holds a key; `*used` bytes were consumed
  kSkipped,   // `*used` bytes formed a sequence with no key (unknown); drop them
  kNeedMore,  // the bytes are the start of a longer sequence: wait for more
};

// Decodes the first key at the start of `data` (`size` > 0 bytes).
//
// `at_end` says that no more bytes are coming soon (the terminal went quiet):
// a prefix that could still grow into a longer sequence is then taken as it
// stands, so a lone ESC is the Escape key and ESC followed by one character
// is that key with alt. Without `at_end` such a prefix gives kNeedMore.
//
// The forms understood:
//   * printable ASCII: the key of a US keyboard that types it (letters
//     'A'-'Z', digits, kVkOem*, kVkSpace), with shift for the shifted
//     characters; the character is the byte itself;
//   * 0x0D Return, 0x09 Tab, 0x7F Backspace (character 0x08), 0x0A control
//     Return, 0x08 control Backspace, 0x00 control Space, 0x01-0x1A control
//     letters, 0x1C-0x1F control \ ] ^ _;
//   * CSI (ESC [) and SS3 (ESC O) sequences for the cursor keys, Home, End,
//     Insert, Delete, Page Up/Down, F1-F20 and back-tab, with the xterm
//     modifier parameter (;2 shift, ;3 alt, ;4 shift+alt, ;5 control, ...,
//     meta taken as alt), the Linux console's ESC [ [ A-E for F1-F5, and
//     rxvt's modified forms (CSI n ^ control, CSI n @ control shift,
//     CSI a-d shift and SS3 a-d control with the arrows);
//   * ESC before any of these: the same key with alt;
//   * bytes 0x80-0xFF: a character with no virtual key; with `utf8` (a
//     terminal that sends UTF-8) a whole UTF-8 sequence is one character,
//     the code point itself up to U+00FF (the Latin-1 characters, as
//     the console shows them) and '?' above it.
// Navigation keys carry kEnhancedKey, as the grey keys do on Win32.
DecodeStatus decode_key(const uint8_t* data, size_t size, bool at_end, KeyEvent* key,
                        size_t* used, bool utf8 = false);

// The SGR sequence that shows a Win32 character attribute: reset, then
// foreground and background colour (30-37/40-47, or 90-97/100-107 with the
// intensity bits), underline for kAttrUnderscore and reverse for
// kAttrReverse. Grid-line bits have no terminal form and are not shown.
std::string sgr_for_attribute(uint16_t attr);

// The ANSI colour number (0-7: black, red, green, yellow, blue, magenta,
// cyan, white) of the three colour bits of a Win32 attribute nibble.
int ansi_colour(uint16_t nibble);

}  // namespace platform
