/*
 * Turns directory searches of the platform layer into numbered searches that a caller can continue
 * with a 16-bit handle. One process-wide table holds the open searches, and its unused entries are
 * chained by index into a free list. A new search gets its table entry only after a first entry
 * has passed the mask, so a search that finds nothing leaves the table as it was. A failing or
 * exhausted search closes its platform handle and gives its entry back at once. Results go through
 * one filter and one routine that builds the caller's record.
 */
#include "library/directory_search.h"

#include <new>
#include <vector>

#include "library/file_name_check.h"
#include "platform/directory.h"
#include "runtime/big_endian.h"

namespace qx::lib {

namespace {

constexpr size_t kTableStep = 32;
constexpr uint32_t kAlwaysReturned =
    0x01 | 0x20 | 0x80 | 0x800;  // read-only, archive, normal, compressed

struct SearchEntry {
  // kNoSearch here marks the entry as free; next_free means something only while it is.
  platform::SearchHandle search = platform::kNoSearch;
  int32_t next_free = -1;
};

static_assert(sizeof(SearchEntry) == 8, "a search-table entry is 8 bytes");

struct Table {
  std::vector<SearchEntry> entries;
  int32_t free_head = -1;
};

Table& table() {
  static Table t;
  return t;
}

// A free entry's number (1 up), or 0 when the table cannot grow.
uint16_t take_entry(platform::SearchHandle search) {
  Table& t = table();
  if (t.free_head == -1) {
    size_t old = t.entries.size();
    // The size is a multiple of 32, so growth stops at 65504 entries and the highest number still
    // fits in 16 bits.
    if (old + kTableStep > 0xFFFF) return 0;
    try {
      t.entries.resize(old + kTableStep);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    // Chained from the top down so that the lowest new index ends up at the head: a fresh table
    // hands out 1, 2, 3 and so on.
    for (size_t i = t.entries.size(); i-- > old;) {
      t.entries[i].next_free = t.free_head;
      t.free_head = static_cast<int32_t>(i);
    }
  }
  int32_t at = t.free_head;
  t.free_head = t.entries[at].next_free;
  // The old link must be read before this line, which overwrites it with -1.
  t.entries[at] = SearchEntry{search, -1};
  return static_cast<uint16_t>(at + 1);
}

SearchEntry* entry_of(uint16_t handle) {
  Table& t = table();
  if (handle == 0 || handle > t.entries.size()) return nullptr;
  SearchEntry* e = &t.entries[handle - 1];
  // A number inside the table may belong to a free entry, so a handle that was already ended is
  // refused here too.
  return e->search == platform::kNoSearch ? nullptr : e;
}

// Needs a handle that entry_of has accepted, as nothing is checked here. The entry goes to the
// head of the free list, so its number is the next one given out.
void free_entry(uint16_t handle) {
  Table& t = table();
  SearchEntry& e = t.entries[handle - 1];
  platform::find_close(e.search);
  e.search = platform::kNoSearch;
  e.next_free = t.free_head;
  t.free_head = handle - 1;
}

bool passes(uint32_t attributes, uint8_t mask) {
  // A directory (0x10) fails this test and needs bit 0x10 in the mask. A hidden file with the
  // archive bit (0x22) also fails it, but then passes with mask 0x20, because the archive bit
  // alone is enough of a match.
  if ((attributes & ~kAlwaysReturned) == 0) return true;
  uint32_t wanted = mask & 0x37u;
  return (attributes & wanted) != 0;
}

void fill(const platform::DirectoryEntry& found, DirectoryEntryRecord* record) {
  record->attributes = static_cast<uint8_t>(found.attributes & 0x37u);
  const platform::DateTime& m = found.modified;
  uint16_t time = 0, date = 0;
  // The year has seven bits, 0 to 127 from 1980, hence the limit of 2107. A date outside the range
  // leaves both words 0. For 13:45:30 the time is 13 << 11 | 45 << 5 | 15, or 0x6DAF.
  if (m.year >= 1980 && m.year <= 2107 && m.month >= 1 && m.month <= 12 && m.day >= 1) {
    time = static_cast<uint16_t>((m.hour << 11) | (m.minute << 5) | (m.second / 2));
    date = static_cast<uint16_t>(((m.year - 1980) << 9) | (m.month << 5) | m.day);
  }
  qx::store_be16(record->time, time);
  qx::store_be16(record->date, date);
  qx::store_be32(record->size, static_cast<uint32_t>(found.size));
  char* name = record->name;
  for (char c : found.name) *name++ = c;
  *name = ' ';
}

// Reads entries until one passes the mask: kOk, or the error that ended it.
platform::OsError next_passing(platform::SearchHandle search, uint8_t mask,
                               platform::DirectoryEntry* found) {
  for (;;) {
    if (platform::OsError err = platform::find_next(search, found)) return err;
    if (passes(found->attributes, mask)) return platform::kOk;
  }
}

bool is_no_match(platform::OsError err) {
  return err == platform::kErrorFileNotFound || err == platform::kErrorNoMoreFiles;
}

}  // namespace

int32_t find_first(uint16_t* handle, const char* pattern, uint8_t mask,
                   DirectoryEntryRecord* entry) {
  *handle = 0;
  platform::SearchHandle search = platform::kNoSearch;
  platform::DirectoryEntry found;
  platform::OsError err = platform::find_first(name_field(pattern), &search, &found);
  // No search was opened on this path, so there is nothing to close.
  if (err != platform::kOk) return is_no_match(err) ? kSearchNoMatch : kSearchFailure;
  // The first entry comes with the opening call itself and must be tested here, or it would be
  // returned whatever the mask says.
  if (!passes(found.attributes, mask)) err = next_passing(search, mask, &found);
  if (err != platform::kOk) {
    platform::find_close(search);
    return is_no_match(err) ? kSearchNoMatch : kSearchFailure;
  }
  uint16_t h = take_entry(search);
  // With no table entry the caller would have no handle to end the search by, so it is closed
  // here.
  if (h == 0) {
    platform::find_close(search);
    return kSearchFailure;
  }
  fill(found, entry);
  *handle = h;
  return kSearchFound;
}

int32_t find_next(uint16_t* handle, uint8_t mask, DirectoryEntryRecord* entry) {
  SearchEntry* e = entry_of(*handle);
  if (!e) return kSearchFailure;
  platform::DirectoryEntry found;
  // The mask comes from this call and is not kept in the table, so it may differ from the one
  // given to find_first.
  platform::OsError err = next_passing(e->search, mask, &found);
  if (err != platform::kOk) {
    // Every error ends the search, not just running out of entries; the handle cannot be used for
    // another try.
    free_entry(*handle);
    *handle = 0;
    return is_no_match(err) ? kSearchNoMatch : kSearchFailure;
  }
  fill(found, entry);
  return kSearchFound;
}

int32_t end_search(uint16_t* handle) {
  SearchEntry* e = entry_of(*handle);
  // Kept aside because the caller's handle is zeroed before the entry is freed, and also when it
  // was not valid.
  uint16_t h = *handle;
  *handle = 0;
  if (!e) return kSearchFailure;
  free_entry(h);
  return 0;
}

int32_t find_one(const char* pattern, uint8_t mask, DirectoryEntryRecord* entry) {
  uint16_t handle = 0;
  int32_t result = find_first(&handle, pattern, mask, entry);
  if (result == kSearchFound) end_search(&handle);
  return result;
}

int open_search_count() {
  int n = 0;
  for (const SearchEntry& e : table().entries) n += e.search != platform::kNoSearch;
  return n;
}

}  // namespace qx::lib
