/*
 * Turns the state number a handler reports into the two-byte file status a program sees. A table
 * holds an ANSI'85 and an ANSI'74 status for each state, and the end-of-file states are first
 * adjusted by the previous status. A separate conversion reduces 9/nnn statuses to two digits.
 */
#include "filehandler/frontend/handler_states.h"

namespace qx::fh {

namespace {

struct StatePair {
  FileStatus ansi85;
  FileStatus ansi74;
};

// Indexed by HandlerState, so rows must stay in the order of the enum: row 6, kStateKeyTooLarge,
// gives "14" or 9/196. Row 28 only keeps the place of kStateError, whose number comes from the
// caller.
constexpr StatePair kStates[] = {
    {status('0', '0'), status('0', '0')}, {status('0', '2'), status('0', '2')},
    {status('0', '4'), status('0', '0')}, {status('0', '5'), status('0', '0')},
    {status('0', '7'), status('0', '0')}, {status('1', '0'), status('1', '0')},
    {status('1', '4'), status9(196)},     {status('2', '1'), status('2', '1')},
    {status('2', '2'), status('2', '2')}, {status('2', '3'), status('2', '3')},
    {status('2', '4'), status('2', '4')}, {status('3', '0'), status9(33)},
    {status9(18), status9(18)},           {status('3', '4'), status9(194)},
    {status('3', '5'), status9(13)},      {status('3', '7'), status9(37)},
    {status('3', '8'), status9(210)},     {status('3', '9'), status9(139)},
    {status('4', '1'), status9(141)},     {status('4', '2'), status9(142)},
    {status('4', '3'), status9(143)},     {status('4', '4'), status9(139)},
    {status('4', '6'), status9(146)},     {status('4', '7'), status9(147)},
    {status('4', '8'), status9(148)},     {status('4', '9'), status9(149)},
    {status9(65), status9(65)},           {status9(68), status9(68)},
    {status9(0), status9(0)},             {status9(43), status9(43)},
    {status9(126), status9(126)},         {status9(9), status9(9)},
};
static_assert(sizeof(kStates) / sizeof(kStates[0]) == 32, "one row per state");

// Key 2 of 9/nnn to the two digits of the converted status.
uint8_t conversion_for(uint8_t key2) {
  // The high nibble is the first digit and the low nibble the second, so 0x94 stands for "94".
  // Numbers not listed become "30".
  switch (key2) {
    case 194: return 0x34;
    case 143: case 147: case 148: case 149: return 0x90;
    case 142: return 0x91;
    case 141: return 0x92;
    case 138: case 210: return 0x93;
    case 13: case 35: case 37: case 139: case 182: case 183: case 188: return 0x94;
    case 146: return 0x96;
    case 71: return 0x98;
    case 65: case 68: return 0x99;
    default: return 0x30;
  }
}

}  // namespace

FileStatus status_for_state(uint8_t state, bool ansi85, uint8_t error_number,
                            FileStatus previous) {
  // Keeps the table index in range; the table ends at state 31.
  if (state >= 32) return status9(161);
  const FileStatus at_end = status('1', '0');
  if (ansi85 && state == kStateAtEnd && previous == at_end) state = kStateNoValidNext;
  else if (!ansi85 && state == kStateNoValidNext && previous == at_end) state = kStateAtEnd;
  // Must precede the table lookup, because row 28 would lose the recorded number.
  if (state == kStateError) return status9(error_number);
  return ansi85 ? kStates[state].ansi85 : kStates[state].ansi74;
}

FileStatus converted_status(FileStatus s) {
  if (s.key1 != '9') return s;
  // For example 9/065 finds 0x99 and comes back as "99".
  uint8_t digits = conversion_for(s.key2);
  return status(static_cast<char>('0' + (digits >> 4)), static_cast<char>('0' + (digits & 0xF)));
}

}  // namespace qx::fh
