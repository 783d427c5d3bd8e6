/*
 * Maps words to one-byte codes through a sorted table of fixed-width names. add_keyword appends,
 * build_keyword_table adds the built-in groups and sorts, and find_keyword then searches by
 * halves. Words added by the user must come before the build, since a later one would sit outside
 * the sorted order. Code 0 means "not found", so no keyword may use it.
 */
#include <cstring>

#include "tools/cvthdr/console_io.h"
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/keyword_table.h"

namespace qx::cvthdr {

namespace {

struct Fixed {
  const char* name;
  uint8_t code;
};

const Fixed kCKeywords[] = {
    {"auto", 1},      {"break", 2},     {"case", 3},     {"char", 4},      {"const", 5},
    {"continue", 6},  {"default", 7},   {"do", 8},       {"double", 9},    {"else", 10},
    {"enum", 11},     {"extern", 12},   {"float", 13},   {"for", 14},      {"goto", 15},
    {"if", 16},       {"int", 17},      {"long", 18},    {"register", 19}, {"return", 20},
    {"short", 21},    {"signed", 22},   {"sizeof", 23},  {"static", 24},   {"struct", 25},
    {"switch", 26},   {"typedef", 27},  {"union", 28},   {"unsigned", 29}, {"void", 30},
    {"volatile", 31}, {"while", 32}};
// Spellings of one modifier share a code: "_far", "far" and "__far" are all 38. "_segment" has 21,
// the code of "short", so later stages cannot tell those two apart.
const Fixed kSingleUnderscore[] = {
    {"_asm", 33},      {"_based", 34},    {"_cdecl", 35},     {"_emit", 36},   {"_export", 37},
    {"_far", 38},      {"_fastcall", 39}, {"_fortran", 40},   {"_huge", 41},   {"_interrupt", 42},
    {"_loadds", 43},   {"_near", 44},     {"_pascal", 45},    {"_saveregs", 46}, {"_segment", 21},
    {"_segname", 48},  {"_self", 49},     {"cdecl", 35},      {"far", 38},     {"fortran", 40},
    {"huge", 41},      {"interrupt", 42}, {"near", 44},       {"pascal", 45}};
const Fixed kDoubleUnderscore[] = {
    {"__asm", 33},     {"__based", 34},   {"__cdecl", 35},    {"__export", 37},  {"__far", 38},
    {"__fastcall", 39}, {"__fortran", 40}, {"__huge", 41},    {"__loadds", 43},  {"__near", 44},
    {"__pascal", 45},  {"__saveregs", 46}, {"__segment", 21}, {"__segname", 48}, {"__self", 49}};
const Fixed kDeclspecGroup[] = {{"__declspec", 50}, {"_declspec", 50}, {"__inline", 51},
                                {"_inline", 51},    {"__stdcall", 52}, {"_stdcall", 52}};
const Fixed kCapitalised[] = {{"_Cdecl", 35},   {"_Export", 37}, {"_Far16", 53},  {"_Far32", 54},
                              {"_Fastcall", 39}, {"_Inline", 51}, {"_Optlink", 55}, {"_Packed", 56},
                              {"_Pascal", 45},  {"_Seg16", 57},  {"_System", 58}};

// The array size is deduced, so a group can grow without a count to update. With all groups
// loaded, 32 + 24 + 15 + 6 + 11 = 88 of the 128 slots are taken, which leaves 40 for added words.
template <size_t N>
void add_group(Context& cx, const Fixed (&group)[N]) {
  for (const Fixed& k : group) add_keyword(cx, k.name, k.code);
}

// Stored names and looked-up names must both pass through here, or they would not compare equal.
// Longer names are cut: "_interrupted" becomes "_interrupt" and matches that keyword.
void padded_key(const uint8_t* name, int length, uint8_t* key) {
  std::memset(key, ' ', kKeywordNameLength);
  std::memcpy(key, name, length < kKeywordNameLength ? length : kKeywordNameLength);
}

}  // namespace

void add_keyword(Context& cx, const std::string& name, uint8_t code) {
  KeywordTable& t = cx.keywords;
  if (t.count >= kKeywordSlots) {
    display_line(cx, "Internal error: keyword table overflow > 128");
    return;
  }
  KeywordEntry& e = t.slots[t.count++];
  padded_key(reinterpret_cast<const uint8_t*>(name.data()), static_cast<int>(name.size()), e.name);
  e.code = code;
  // find_keyword rejects a word whose first character is not marked here, so an entry stored
  // without this mark would not be found.
  cx.keywords.first_characters[e.name[0]] = true;
}

void build_keyword_table(Context& cx) {
  add_group(cx, kCKeywords);
  if (cx.options.load_modifiers) {
    add_group(cx, kSingleUnderscore);
    add_group(cx, kDoubleUnderscore);
    add_group(cx, kDeclspecGroup);
  }
  if (cx.options.load_capitalised) add_group(cx, kCapitalised);
  // Empty slots hold high values and sort after every name.
  KeywordEntry* s = cx.keywords.slots;
  // The last pass, with gap 1, is a plain insertion sort and by itself guarantees the order; the
  // wider gaps only shorten its moves.
  for (int gap : {121, 40, 13, 4, 1}) {
    for (int i = gap; i < kKeywordSlots; ++i) {
      KeywordEntry item = s[i];
      int j = i;
      // memcmp compares unsigned bytes, the same order that find_keyword relies on.
      while (j >= gap && std::memcmp(s[j - gap].name, item.name, kKeywordNameLength) > 0) {
        s[j] = s[j - gap];
        j -= gap;
      }
      s[j] = item;
    }
  }
}

uint8_t find_keyword(Context& cx, const uint8_t* name, int length) {
  if (length <= 0 || !cx.keywords.first_characters[name[0]]) return 0;
  uint8_t key[kKeywordNameLength];
  padded_key(name, length, key);
  // The search covers the unused slots too, which works because they sort last. If a name was
  // entered twice, whichever copy is hit first supplies the code.
  int low = 0, high = kKeywordSlots - 1;
  while (low <= high) {
    int middle = (low + high) / 2;
    int c = std::memcmp(cx.keywords.slots[middle].name, key, kKeywordNameLength);
    if (c == 0) return cx.keywords.slots[middle].code;
    if (c < 0) low = middle + 1;
    else high = middle - 1;
  }
  return 0;
}

bool classify_keyword(Context& cx) {
  Token& t = cx.token;
  uint8_t code = find_keyword(cx, t.text, t.length);
  if (code == 0) return false;
  t.token_class = kTokenKeyword;
  // The code overwrites the first character of the name, so the spelling must not be needed after
  // this.
  t.text[0] = code;
  t.length = 1;
  return true;
}

}  // namespace qx::cvthdr
