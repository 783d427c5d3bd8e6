/*
 * Keeps paged files behind 16-bit handles, with pages either created by writes or filled on demand
 * from an open byte stream. Opening puts a VirtualFile in the table; transfer then finds it by
 * handle, splits the request at page boundaries and looks for each page in the file's own list
 * before asking page_in for it. The status byte given at opening is kept by address and written
 * again by transfers and the close, so it must outlive the file. Closing releases the pages and
 * frees the table position.
 */
#include "library/virtual_file.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <new>
#include <vector>

#include "library/byte_stream.h"
#include "library/page_pool.h"
#include "runtime/big_endian.h"
#include "runtime/registration.h"
#include "runtime/rt_error.h"

namespace qx::lib {

namespace {

constexpr size_t kTableStep = 16;
constexpr size_t kMaxHandles = 65535;
constexpr size_t kExhausted = static_cast<size_t>(-1);

// A virtual file: its operations (page-in, close, release through the
// destructor) and the pages it owns, most recently used first.
class VirtualFile {
 public:
  virtual ~VirtualFile() = default;
  // The page `number` when the file has none yet: a new page when
  // `for_write`, or what the file's backing gives; null when there is no
  // such page (`*failed` false) or memory ran out (`*failed` true).
  virtual Page* page_in(uint32_t number, bool for_write, bool* failed) = 0;
  // Called on a write, before any page is touched.
  virtual void check_write() {}
  virtual void close() {}

  std::list<Page*> pages;
  uint8_t* status = nullptr;
  const void* owner = nullptr;
};

class MemoryVirtualFile : public VirtualFile {
 public:
  Page* page_in(uint32_t number, bool for_write, bool* failed) override {
    *failed = false;
    // A page never written has no content to give, so the read goes on without one.
    if (!for_write) return nullptr;
    Page* page = take_page(number);
    *failed = page == nullptr;
    return page;
  }
};

class ViewVirtualFile : public VirtualFile {
 public:
  explicit ViewVirtualFile(const uint8_t* stream) { std::memcpy(stream_, stream, sizeof stream_); }

  Page* page_in(uint32_t number, bool, bool* failed) override {
    *failed = false;
    uint8_t size_field[8];
    uint8_t flags = kReadFileSize;
    // The size is asked for again on each page-in, not remembered from the opening.
    if (CBL_READ_FILE(stream_, size_field, nullptr, &flags, nullptr) != 0) return nullptr;
    uint64_t size = qx::load_be64(size_field);
    uint64_t start = static_cast<uint64_t>(number) << kPageShift;
    if (start >= size) return nullptr;
    size_t length = static_cast<size_t>(std::min<uint64_t>(size - start, kPageSize));
    Page* page = take_page(number);
    std::vector<uint8_t> data;
    try {
      // resize fills with zeros, so bytes that a short read does not deliver come out as 0.
      data.resize(length);
    } catch (const std::bad_alloc&) {
      if (page) release_page(page);
      page = nullptr;
    }
    if (!page || !commit_page(page, length)) {
      if (page) release_page(page);
      *failed = true;
      return nullptr;
    }
    uint8_t offset_field[8], count_field[4];
    qx::store_be64(offset_field, start);
    qx::store_be32(count_field, static_cast<uint32_t>(length));
    uint8_t read_flags = 0;
    int32_t st = CBL_READ_FILE(stream_, offset_field, count_field, &read_flags, data.data());
    if (st != 0 && st != status9(18)) {
      release_page(page);
      return nullptr;
    }
    copy_to_page(page, 0, data.data(), length);
    return page;
  }

  void check_write() override { rt::raise_error(rt::kErrorInternal); }

 private:
  uint8_t stream_[4];
};

// Handle h is entries[h - 1], and null marks a free position. Once the table has entries,
// next_free is the index of a free one, or kExhausted when there is none; register_file and
// close_entry keep it so.
struct Table {
  std::vector<VirtualFile*> entries;
  size_t next_free = 0;
};

Table& table() {
  static Table t;
  return t;
}

VirtualFileOwnerSource g_owner_source = nullptr;

VirtualFile* lookup(uint16_t handle) {
  Table& t = table();
  if (handle == 0 || handle > t.entries.size()) return nullptr;
  return t.entries[handle - 1];
}

// Stores `file` at the next free position; its handle, or 0 when the table
// is full or cannot grow.
uint16_t register_file(VirtualFile* file) {
  Table& t = table();
  if (t.entries.empty()) {
    try {
      t.entries.resize(kTableStep, nullptr);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    t.next_free = 0;
  }
  if (t.next_free == kExhausted) return 0;
  size_t at = t.next_free;
  t.entries[at] = file;
  size_t n = t.entries.size();
  // Looks for the next free position from at + 1 round to at - 1, so the table grows only when all
  // its positions are taken.
  for (size_t i = 1; i < n; ++i) {
    size_t candidate = (at + i) % n;
    if (!t.entries[candidate]) {
      t.next_free = candidate;
      return static_cast<uint16_t>(at + 1);
    }
  }
  // 16 entries become 32, and so on up to 65535, which keeps at + 1 within a 16-bit handle.
  size_t grown = std::min(n + kTableStep, kMaxHandles);
  t.next_free = kExhausted;
  if (grown > n) {
    try {
      t.entries.resize(grown, nullptr);
      t.next_free = n;
    } catch (const std::bad_alloc&) {
      // Later opens fail until an entry is closed.
    }
  }
  return static_cast<uint16_t>(at + 1);
}

// Takes over file and deletes it when no handle is to be had. The result is 0 either way; failure
// shows as handle 0 with status '9'.
int32_t open_file(VirtualFile* file, uint16_t* handle, uint8_t* status) {
  *handle = 0;
  *status = '9';
  if (!file) return 0;
  file->status = status;
  file->owner = g_owner_source ? g_owner_source() : nullptr;
  uint16_t h = register_file(file);
  if (h == 0) {
    delete file;
    return 0;
  }
  *handle = h;
  *status = '0';
  return 0;
}

Page* find_page(VirtualFile* file, uint32_t number) {
  for (auto it = file->pages.begin(); it != file->pages.end(); ++it) {
    if ((*it)->number == number) {
      file->pages.splice(file->pages.begin(), file->pages, it);
      return *it;
    }
  }
  return nullptr;
}

// Moves `count` bytes between `buffer` and the file, piece by page.
int32_t transfer(uint16_t handle, uint32_t offset, uint32_t count, void* buffer,
                 const void* source) {
  VirtualFile* file = lookup(handle);
  if (!file) return 1;
  bool writing = source != nullptr;
  *file->status = '9';
  // The status is already '9' here, and stays so on each early return below.
  if (writing) file->check_write();
  uint64_t at = offset;
  uint64_t end = at + count;
  size_t done = 0;
  while (at < end) {
    uint32_t number = static_cast<uint32_t>(at >> kPageShift);
    size_t in_page = static_cast<size_t>(at & kPageOffsetMask);
    // A transfer of 30 bytes that starts 10 bytes before a page boundary moves 10, then 20 from
    // offset 0 of the next page.
    size_t piece = static_cast<size_t>(std::min<uint64_t>(end - at, kPageSize - in_page));
    Page* page = find_page(file, number);
    if (!page) {
      bool failed = false;
      page = file->page_in(number, writing, &failed);
      if (failed) return 1;
      if (page) {
        try {
          file->pages.push_front(page);
        } catch (const std::bad_alloc&) {
          release_page(page);
          return 1;
        }
      }
    }
    // Without a page, a read leaves this part of the buffer as it was and does not count it as an
    // error.
    if (page) {
      if (!commit_page(page, in_page + piece)) return 1;
      touch_page(page);
      if (writing)
        copy_to_page(page, in_page, static_cast<const uint8_t*>(source) + done, piece);
      else
        copy_from_page(page, in_page, static_cast<uint8_t*>(buffer) + done, piece);
    }
    at += piece;
    done += piece;
  }
  *file->status = '0';
  return 0;
}

void close_entry(size_t index) {
  Table& t = table();
  VirtualFile* file = t.entries[index];
  // The destructor does not release pages, so they go back here. The status is written before the
  // delete, because its address is held in the file object.
  for (Page* page : file->pages) release_page(page);
  file->pages.clear();
  file->close();
  *file->status = '0';
  delete file;
  t.entries[index] = nullptr;
  // Makes this handle the next one given out, and ends an exhausted state.
  t.next_free = index;
}

}  // namespace

int32_t open_view_vfile(const uint8_t* stream, uint16_t* handle, uint8_t* status) {
  uint32_t stream_handle;
  std::memcpy(&stream_handle, stream, sizeof stream_handle);
  // A stream handle without a slot is refused before an object is made, reported the same way as
  // in open_file.
  if (byte_stream_slot(stream_handle) < 0) {
    *handle = 0;
    *status = '9';
    return 0;
  }
  return open_file(new (std::nothrow) ViewVirtualFile(stream), handle, status);
}

void set_virtual_file_owner_source(VirtualFileOwnerSource source) { g_owner_source = source; }

void close_virtual_files_of(const void* owner) {
  Table& t = table();
  // close_entry clears a position but does not resize the table, so the index loop stays valid.
  for (size_t i = 0; i < t.entries.size(); ++i)
    if (t.entries[i] && t.entries[i]->owner == owner) close_entry(i);
}

void close_all_virtual_files() {
  Table& t = table();
  for (size_t i = 0; i < t.entries.size(); ++i)
    if (t.entries[i]) close_entry(i);
  // An empty table makes register_file start over with 16 positions.
  t.entries.clear();
  t.entries.shrink_to_fit();
  t.next_free = 0;
  clear_page_pool();
}

int open_virtual_file_count() {
  int n = 0;
  for (VirtualFile* f : table().entries) n += f != nullptr;
  return n;
}

QX_TERMINATOR(close_all_virtual_files, 999);

}  // namespace qx::lib

using namespace qx::lib;

extern "C" int32_t CBL_OPEN_VFILE(uint16_t* handle, uint8_t* status) {
  return open_file(new (std::nothrow) MemoryVirtualFile, handle, status);
}

extern "C" int32_t CBL_READ_VFILE(uint16_t handle, uint32_t offset, uint32_t count, void* buffer) {
  return transfer(handle, offset, count, buffer, nullptr);
}

extern "C" int32_t CBL_WRITE_VFILE(uint16_t handle, uint32_t offset, uint32_t count,
                                   const void* buffer) {
  return transfer(handle, offset, count, nullptr, buffer);
}

extern "C" int32_t CBL_CLOSE_VFILE(uint16_t handle) {
  // An unknown handle is ignored; the index is one below the handle.
  if (lookup(handle)) close_entry(handle - 1u);
  return 0;
}
