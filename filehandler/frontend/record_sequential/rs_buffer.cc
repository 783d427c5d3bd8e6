/*
 * Moves records between the caller and the file, either straight through the handle or by way of
 * one window of the file held in memory. The window is either clean, a copy of file bytes that
 * reads may use, or dirty, a run of adjoining writes not yet in the file. Reads, rewrites and
 * writes that do not extend the run flush it first, so a flush error can come back from any of
 * them. The owner must call flush() before detach(), which drops whatever is still collected.
 */
#include "filehandler/frontend/record_sequential/rs_buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/file.h"

namespace qx::fh::rs {

void RecordIo::attach(platform::Handle h, bool positioned, size_t buffer_size) {
  handle_ = h;
  positioned_ = positioned;
  capacity_ = positioned ? buffer_size : 0;
  buffer_.assign(capacity_, 0);
  start_ = 0;
  length_ = 0;
  dirty_ = false;
}

void RecordIo::detach() {
  handle_ = platform::kNoHandle;
  buffer_.clear();
  buffer_.shrink_to_fit();
  capacity_ = 0;
  length_ = 0;
  dirty_ = false;
}

platform::OsError RecordIo::flush() {
  if (!dirty_) return platform::kOk;
  size_t written = 0;
  platform::OsError e = platform::pwrite_file(handle_, start_, buffer_.data(), length_, &written);
  // A short write without an error counts as a full disk, here and in the other positioned writes.
  if (e == platform::kOk && written != length_) e = platform::kErrorDiskFull;
  if (e != platform::kOk) {
    // Keep what was not written so that a later flush can try again.
    if (written > 0) {
      // If 4 of 10 bytes collected for offset 100 were written, the remaining 6 move to the front
      // and the window starts at 104, still dirty.
      std::memmove(buffer_.data(), buffer_.data() + written, length_ - written);
      start_ += written;
      length_ -= written;
    }
    return e;
  }
  dirty_ = false;
  return platform::kOk;
}

platform::OsError RecordIo::read(uint64_t offset, uint8_t* out, size_t n, size_t* got) {
  *got = 0;
  if (!positioned_) {
    while (*got < n) {
      size_t part = 0;
      platform::OsError e = platform::read_some(handle_, out + *got, n - *got, &part);
      if (e != platform::kOk) return e;
      if (part == 0) break;
      *got += part;
    }
    return platform::kOk;
  }
  if (capacity_ < n) return platform::pread_file(handle_, offset, out, n, got);
  // A dirty window holds only collected writes, so it does not serve reads until it has been
  // flushed.
  bool inside = !dirty_ && offset >= start_ && offset + n <= start_ + length_;
  if (!inside) {
    platform::OsError e = flush();
    if (e != platform::kOk) return e;
    // Reading backwards: the window ends at the record asked for.
    uint64_t from = offset;
    // With a capacity of 4096 and 100-byte records, stepping back to offset 8000 loads bytes 4004
    // to 8099, so the earlier records are then in memory. At offset 2000 the window starts at 0.
    if (offset < start_ && offset + n > capacity_) from = offset + n - capacity_;
    else if (offset < start_) from = 0;
    size_t filled = 0;
    e = platform::pread_file(handle_, from, buffer_.data(), capacity_, &filled);
    if (e != platform::kOk) {
      // The failed read may have overwritten part of the buffer, so the window must not be used
      // again.
      length_ = 0;
      return e;
    }
    start_ = from;
    length_ = filled;
  }
  // Past the end of the data the result is success with no bytes; the caller recognises the end of
  // the file by that.
  if (offset >= start_ + length_) return platform::kOk;
  size_t at = static_cast<size_t>(offset - start_);
  *got = std::min(n, length_ - at);
  std::memcpy(out, buffer_.data() + at, *got);
  return platform::kOk;
}

platform::OsError RecordIo::write(uint64_t offset, const uint8_t* data, size_t n) {
  if (!positioned_) return platform::write_all(handle_, data, n);
  if (capacity_ == 0 || n > capacity_) {
    platform::OsError e = flush();
    if (e != platform::kOk) return e;
    // The window is dropped because the direct write may change bytes it holds.
    length_ = 0;
    size_t written = 0;
    e = platform::pwrite_file(handle_, offset, data, n, &written);
    if (e == platform::kOk && written != n) e = platform::kErrorDiskFull;
    return e;
  }
  // Only a dirty window is extended. One filled by a read is replaced, since flush() would
  // otherwise write back bytes that were only read.
  bool follows = dirty_ && offset == start_ + length_ && length_ + n <= capacity_;
  if (!follows) {
    platform::OsError e = flush();
    if (e != platform::kOk) return e;
    start_ = offset;
    length_ = 0;
  }
  std::memcpy(buffer_.data() + length_, data, n);
  length_ += n;
  dirty_ = true;
  return platform::kOk;
}

platform::OsError RecordIo::rewrite(uint64_t offset, const uint8_t* data, size_t n) {
  if (!positioned_) return platform::write_all(handle_, data, n);
  // Collected bytes go out first; written later, they could overwrite the new record.
  platform::OsError e = flush();
  if (e != platform::kOk) return e;
  size_t written = 0;
  e = platform::pwrite_file(handle_, offset, data, n, &written);
  if (e == platform::kOk && written != n) e = platform::kErrorDiskFull;
  if (e != platform::kOk) return e;
  // The buffered copy of the record must show the new bytes.
  uint64_t lo = std::max(offset, start_), hi = std::min(offset + n, start_ + length_);
  if (lo < hi)
    std::memcpy(buffer_.data() + (lo - start_), data + (lo - offset), static_cast<size_t>(hi - lo));
  return platform::kOk;
}

}  // namespace qx::fh::rs
