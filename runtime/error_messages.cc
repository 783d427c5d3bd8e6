/*
 * Finds the printf format of a numbered message and prints it to standard error. A lookup first
 * tries the installed reader, whose texts land in a cache inside one shared static state object,
 * and falls back to the built-in table when the reader has nothing usable. A file text must take
 * the same values as the built-in one, since callers pass arguments chosen for the latter.
 */
#include "runtime/error_messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "runtime/rt_error.h"

namespace qx::rt {

namespace {

constexpr int kCacheSlots = 35;
constexpr size_t kSlotSize = 81;

const char* const kBuiltIn[kMessageCount] = {
    "%c%d.%d revision %d build %d",
    "/%d",
    "/%d",
    " %c; %05d. %s ",
    "%s\n",
    "UNKNOWN",
    "Load",
    "I/O",
    "Runtime",
    "Execution",
    "9/%03d (ANS74)",
    "%c/%c (Alternate)",
    "%d",
    "\n%s error : file '%s'\nerror code: %s, pc=%X, call=%d, seg=%d\n",
    "%s ",
    "%d      error message text not found ",
    "Object Code",
    "PLEASE LOAD VOLUME %d OF FILE %s FOR %s\n",
    "OUTPUT",
    "INPUT",
    "ENTER NEW DEVICE (IF REQUIRED) AND <CR> WHEN READY\n",
    "PLEASE ENTER CAPACITY OF DEVICE IN 1024 BYTE BLOCKS\n",
    "%c/%c (ANS85)",
    "(Signal %d)",
    "(Symbol `%s')",
    "(file `%s', line `%d')",
    "Concurrent",
    "User terminated run\n",
    "Press any key to continue...\n",
    "(in %s, line %u)",
    "(%s)",
    "(%s)",
    "Do you require additional information on this error ?",
    "(%s API error %d)...",
};

struct MessageFileState {
  bool flag = true;
  MessageFileReader reader = nullptr;
  std::unique_ptr<char[]> cache;  // kCacheSlots slots of kSlotSize bytes
  bool told_no_memory = false;
};

MessageFileState& file_state() {
  static MessageFileState s;
  return s;
}

void write_stderr(const char* text, size_t size) {
  platform::Handle h = platform::std_handle(platform::StdStream::kError);
  if (h != platform::kNoHandle) platform::write_all(h, text, size);
}

// The conversion letters of a format, in order ('%' for "%%").
bool conversions(const char* format, std::string* out) {
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    // A literal percent sign takes no value, so nothing is recorded for it.
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0123456789.", *p)) ++p;
    while (*p && std::strchr("hlLqjzt", *p)) out->push_back(*p++);
    if (!*p || !std::strchr("diouxXcsfeEgGaAp", *p)) return false;  // also rejects %n and %*
    // Flags, width and precision were skipped but length letters kept: %05d and %d both give d,
    // while %ld gives ld and so differs.
    out->push_back(*p);
  }
  return true;
}

// The caller has checked that a reader is installed and that the number is 0-33; message 33 starts
// at byte 33 * 81 = 2673 of the 2835.
const char* from_message_file(int number) {
  MessageFileState& s = file_state();
  if (!s.cache) {
    s.cache.reset(new (std::nothrow) char[kCacheSlots * kSlotSize]);
    if (!s.cache) return nullptr;
    std::memset(s.cache.get(), 0, kCacheSlots * kSlotSize);
  }
  char* slot = s.cache.get() + static_cast<size_t>(number) * kSlotSize;
  // A zero first byte marks a slot without a text, so a message the reader could not supply is
  // asked for again at the next lookup.
  if (slot[0]) return slot;
  int rc = s.reader("rts.msg", number + 1, slot, kSlotSize);
  slot[kSlotSize - 1] = '\0';
  // A text with other conversions is thrown away: %s in place of %d would make the formatter read
  // an integer as a pointer.
  if (rc == 0 && same_conversions(slot, kBuiltIn[number])) return slot[0] ? slot : nullptr;
  slot[0] = '\0';
  if (rc == kErrorNoMemory && !s.told_no_memory) {
    s.told_no_memory = true;
    static const char kLine[] = "rts32: Not enough memory for message\n";
    write_stderr(kLine, sizeof kLine - 1);
  }
  return nullptr;
}

}  // namespace

const char* builtin_message(int number) {
  return number >= 0 && number < kMessageCount ? kBuiltIn[number] : nullptr;
}

const char* message_text(int number) {
  if (number < 0 || number >= kMessageCount) return "";
  MessageFileState& s = file_state();
  if (s.flag && s.reader)
    if (const char* text = from_message_file(number)) return text;
  return kBuiltIn[number];
}

void print_message(int number, ...) {
  const char* format = message_text(number);
  va_list ap;
  va_start(ap, number);
  va_list again;
  // The measuring pass uses up the first argument list, so the writing pass needs its own copy.
  va_copy(again, ap);
  int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  if (n > 0) {
    std::vector<char> text(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    write_stderr(text.data(), static_cast<size_t>(n));
  }
  va_end(again);
}

void set_message_file_reader(MessageFileReader reader) {
  MessageFileState& s = file_state();
  s.reader = reader;
  // Texts of the old reader must not outlive it; a pointer into the cache that a caller still
  // holds now reads as an empty string.
  if (s.cache) std::memset(s.cache.get(), 0, kCacheSlots * kSlotSize);
}

void set_message_file_flag(bool on) { file_state().flag = on; }

bool same_conversions(const char* candidate, const char* reference) {
  std::string a, b;
  return conversions(candidate, &a) && conversions(reference, &b) && a == b;
}

}  // namespace qx::rt
