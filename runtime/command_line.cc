/*
 * Splits the command line into words once at start-up, keeps the result in g_cl and answers the
 * ACCEPT and DISPLAY services from it. Two forms live side by side: the words with the program
 * name in front, and the area, a text of the words after it. Replacing or emptying the area leaves
 * the words as they were. The argument mode decides which form is counted and indexed, and one
 * running index links DISPLAY of a number to the next value read.
 */
#include "runtime/command_line.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/process.h"
#include "runtime/big_endian.h"
#include "runtime/registration.h"
#include "runtime/rt_error.h"
#include "runtime/switches.h"

namespace qx::rt {

namespace {

constexpr size_t kAreaLimit = 256;

// The entries of words point into copy's buffer. Moving the record keeps that buffer and the
// pointers with it, whereas copying would leave them aimed at the source's buffer.
struct CommandLine {
  std::vector<char> copy;      // the line with two NULs behind it, split in place
  std::vector<char*> words;    // entry 0 the program name
  std::string area;            // words after the program name, single spaces
  uint32_t value_index = 0;    // the next ARGUMENT-VALUE
  bool services_used = false;  // the index is set to 1 at the first use
  uint8_t mode = 1;
  bool pending = true;
};

CommandLine g_cl;

bool is_space(char c) { return c == ' '; }

// The argument services start counting at 1 when first used.
uint32_t& value_index() {
  if (!g_cl.services_used) {
    g_cl.services_used = true;
    g_cl.value_index = 1;
  }
  return g_cl.value_index;
}

// Ends the word that starts at p, honouring double quotes, and returns the
// position after it.
char* end_of_word(char* p) {
  // Quotes stay in the word, and one left open carries it to the end of the line.
  bool quoted = false;
  while (*p && (quoted || !is_space(*p))) {
    if (*p == '"') quoted = !quoted;
    ++p;
  }
  return p;
}

// Splits on spaces alone: a quoted "b c" that the capture kept as one word counts as two here.
std::vector<std::string> area_words() {
  std::vector<std::string> out;
  const std::string& a = g_cl.area;
  size_t i = 0;
  while (i < a.size()) {
    while (i < a.size() && is_space(a[i])) ++i;
    if (i >= a.size()) break;
    size_t j = i;
    while (j < a.size() && !is_space(a[j])) ++j;
    out.push_back(a.substr(i, j - i));
    i = j;
  }
  return out;
}

// For the line "prog a b" mode 0 gives 3 and mode 1 gives 2; mode 2 counts the area's present
// words.
uint32_t argument_count_for_mode() {
  switch (g_cl.mode) {
    case 0: return static_cast<uint32_t>(g_cl.words.size());
    case 2: return static_cast<uint32_t>(area_words().size());
    default: return g_cl.words.empty() ? 0 : static_cast<uint32_t>(g_cl.words.size() - 1);
  }
}

void fill(uint8_t* field, uint32_t length, const char* text, size_t size) {
  size_t n = std::min<size_t>(size, length);
  std::memcpy(field, text, n);
  std::memset(field + n, ' ', length - n);
}

void capture_initialiser() { capture_command_line(platform::command_line()); }

void release_terminator() {
  g_cl.words.clear();
  g_cl.words.shrink_to_fit();
  g_cl.copy.clear();
  g_cl.copy.shrink_to_fit();
  g_cl.area.clear();
  g_cl.area.shrink_to_fit();
}

QX_INITIALISER(capture_initialiser, 2010);
QX_TERMINATOR(release_terminator, 2010);

}  // namespace

void capture_command_line(const std::string& line) {
  CommandLine fresh;
  try {
    fresh.copy.assign(line.begin(), line.end());
    fresh.copy.push_back('\0');
    fresh.copy.push_back('\0');
  } catch (const std::bad_alloc&) {
    raise_error(kErrorNoMemory);
  }
  std::string switch_text;
  bool have_switches = false;
  try {
    char* p = fresh.copy.data();
    bool examined_group = false;
    for (;;) {
      while (is_space(*p)) ++p;
      if (!*p) break;
      // A switch group is looked for once, after the program name and a space. In "prog (x) (y)"
      // the text x becomes switches, while (y) is an ordinary word.
      if (fresh.words.size() == 1 && !examined_group) {
        examined_group = true;
        if (*p == '(') {
          char* close = std::strchr(p, ')');
          if (!close) raise_error(kErrorUnmatchedParenthesis);
          switch_text.assign(p + 1, close);
          have_switches = true;
          p = close + 1;
          continue;
        }
      }
      char* end = end_of_word(p);
      fresh.words.push_back(p);
      // The test must come before the NUL is written, as stepping past the last word's terminator
      // would lead beyond the text.
      if (!*end) break;
      *end = '\0';
      p = end + 1;
    }
    for (size_t i = 1; i < fresh.words.size(); ++i) {
      if (i > 1) fresh.area += ' ';
      fresh.area += fresh.words[i];
    }
  } catch (const std::bad_alloc&) {
    raise_error(kErrorNoMemory);
  }
  g_cl = std::move(fresh);
  if (have_switches) apply_switch_text(switch_text.c_str());
}

const std::vector<char*>& argument_vector() { return g_cl.words; }

uint8_t argument_mode() { return g_cl.mode; }
void set_argument_mode(uint8_t mode) { g_cl.mode = mode; }

void accept_argument_number(uint8_t* field, uint32_t length, uint8_t* exception) {
  value_index();
  uint32_t n = argument_count_for_mode();
  if (n >= 100 && exception) *exception = kExceptionSet;
  // Fills from the right: 12 in a field of 4 gives 0012, in a field of 1 just 2.
  for (uint32_t i = length; i > 0; --i) {
    field[i - 1] = static_cast<uint8_t>('0' + n % 10);
    n /= 10;
  }
}

void accept_argument_number_binary(uint8_t* field, uint8_t* exception) {
  value_index();
  uint32_t n = argument_count_for_mode();
  if (n >= 100 && exception) *exception = kExceptionSet;
  store_be32(field, n);
}

void accept_argument_value(uint8_t* field, uint32_t length, uint8_t* exception) {
  uint32_t& index = value_index();
  uint32_t i = index;
  // Advances even when no value is found below, so a failed read still uses up its index.
  ++index;
  std::string value;
  bool found = false;
  if (g_cl.mode == 2) {
    std::vector<std::string> words = area_words();
    if (i >= 1 && i <= words.size()) {
      value = words[i - 1];
      found = true;
    }
  } else {
    size_t count = g_cl.words.size();
    // With three words, mode 0 takes index 1 to 3 and reads entries 0 to 2, while mode 1 reads the
    // entry of the same number, so index 0 there yields the program name.
    size_t limit = g_cl.mode == 0 ? count + 1 : count;
    if (i < limit && i < 100 && (g_cl.mode == 1 || i >= 1)) {
      const char* w = g_cl.words[g_cl.mode == 1 ? i : i - 1];
      while (*w == ' ') ++w;
      value = w;
      found = true;
    }
  }
  if (!found) {
    if (exception) *exception = kExceptionSet;
    return;
  }
  fill(field, length, value.data(), value.size());
  if (exception) *exception = 0;
}

void display_argument_number(const uint8_t* item, uint32_t length) {
  uint32_t start = length > 4 ? length - 4 : 0;
  uint32_t n = 0;
  for (uint32_t i = start; i < length; ++i)
    n = n * 10 + (item[i] >= '0' && item[i] <= '9' ? item[i] - '0' : 0);
  // Going through value_index() marks the first use, so the starting value 1 cannot later replace
  // n.
  value_index() = n;
}

void accept_command_line(uint8_t* field, uint32_t length) {
  fill(field, length, g_cl.area.data(), g_cl.area.size());
}

void display_command_line(const uint8_t* item, int32_t length) {
  size_t n = length < 0 ? 0 : std::min<size_t>(static_cast<size_t>(length), kAreaLimit);
  try {
    replace_command_line_area(std::string(reinterpret_cast<const char*>(item), n));
  } catch (const std::bad_alloc&) {
    raise_error(kErrorNoMemory);
  }
  // Mode 1 moves to 2 so that counts and values now come from the new text; mode 0 stays with the
  // captured words.
  if (g_cl.mode == 1) g_cl.mode = 2;
}

const std::string& command_line_area() { return g_cl.area; }

void replace_command_line_area(const std::string& text) {
  g_cl.area = text;
  g_cl.pending = true;
}

int32_t take_pending_command_line(uint8_t* record, uint32_t length) {
  if (!g_cl.pending || g_cl.area.find_first_not_of(' ') == std::string::npos) return -1;
  // Characters beyond length are lost, since the whole area is emptied below. A later call returns
  // -1 until the area is filled again.
  size_t n = std::min<size_t>(g_cl.area.size(), length);
  fill(record, length, g_cl.area.data(), g_cl.area.size());
  g_cl.area.clear();
  g_cl.pending = false;
  return static_cast<int32_t>(n);
}

}  // namespace qx::rt
