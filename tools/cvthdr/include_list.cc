/*
 * Holds the include directories as fixed-width, space-padded entries whose position is their
 * search priority. build_include_list starts the list afresh, so directories must be added after
 * it, or they are lost. Each add_include_directory call inserts at the front, so the directory
 * added last is searched first.
 */
#include <cstring>

#include "library/environment_access.h"
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/include_list.h"
#include "tools/cvthdr/messages.h"

namespace qx::cvthdr {

namespace {

constexpr int kIncludeValueLength = 512;

void set_entry(Context& cx, int i, const char* text, int length) {
  char* e = cx.includes.entries[i];
  std::memset(e, ' ', kIncludeEntryLength);
  std::memcpy(e, text, length < kIncludeEntryLength ? length : kIncludeEntryLength);
}

bool all_spaces(const char* e) {
  for (int i = 0; i < kIncludeEntryLength; ++i)
    if (e[i] != ' ') return false;
  return true;
}

}  // namespace

void build_include_list(Context& cx) {
  IncludeList& list = cx.includes;
  list.count = 0;
  char value[kIncludeValueLength];
  if (qX_GET_ENV("INCLUDE", value, kIncludeValueLength) != 0) {
    if (cx.options.os_type == 128 || cx.options.os_type == 129) {
      set_entry(cx, 0, "/usr/include", 12);
      list.count = 1;
    }
    return;
  }
  int start = 0;
  // The loop goes one step past the buffer so that the last piece is closed without a ";". The
  // length test comes first, so value[512] is not read.
  for (int i = 0; i <= kIncludeValueLength; ++i) {
    if (i < kIncludeValueLength && value[i] != ';') continue;
    // Once the list is full, count stops growing and further pieces land in the last slot.
    int slot = list.count < kIncludeEntries ? list.count++ : kIncludeEntries - 1;
    set_entry(cx, slot, value + start, i - start);
    start = i + 1;
  }
  // A final ";" followed by padding leaves such an entry. An empty piece between two ";" is kept
  // and later reads back as an empty string.
  if (list.count > 0 && all_spaces(list.entries[list.count - 1])) --list.count;
}

void add_include_directory(Context& cx, const std::string& directory) {
  IncludeList& list = cx.includes;
  if (list.count >= kIncludeEntries) {
    std::string insert = "14";
    report_message(cx, 34, &insert);
    return;
  }
  // The ranges overlap, hence memmove. The check above leaves at least one free entry for the
  // shift.
  std::memmove(list.entries[1], list.entries[0],
               static_cast<size_t>(list.count) * kIncludeEntryLength);
  set_entry(cx, 0, directory.data(), static_cast<int>(directory.size()));
  ++list.count;
}

// Cuts only at the end, so spaces inside a directory name are kept.
std::string include_entry(Context& cx, int i) {
  std::string e(cx.includes.entries[i], kIncludeEntryLength);
  size_t end = e.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : e.substr(0, end + 1);
}

}  // namespace qx::cvthdr
