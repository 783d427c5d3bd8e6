// The record I/O of a record-sequential file: positioned reads and writes
// on a disk file through the file's buffer (COBEXTFHBUF), or plain
// sequential transfers on pipes, devices and standard streams.
//
// The buffer holds one window of the file. Reads fill it from the file
// (forward from the record asked for, or ending at it when reading moves
// backwards); writes collect in it while they follow one another and it
// has room, and it is written back when the next record does not fit, on
// flush() and before it is refilled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/error.h"
#include "platform/handle.h"

namespace qx::fh::rs {

class RecordIo {
 public:
  // `positioned`: a disk file; `buffer_size` 0 transfers every record at once.
  void attach(platform::Handle h, bool positioned, size_t buffer_size);
  void detach();

  // Reads up to n bytes at `offset` (ignored unless positioned; a pipe or
  // device is read until n bytes have come or nothing more comes).
  platform::OsError read(uint64_t offset, uint8_t* out, size_t n, size_t* got);
  // Writes n bytes at `offset`. A failed write-back reports its error.
  platform::OsError write(uint64_t offset, const uint8_t* data, size_t n);
  // Writes n bytes straight to the file and updates the buffered copy of
  // those bytes, if any (REWRITE).
  platform::OsError rewrite(uint64_t offset, const uint8_t* data, size_t n);
  // Writes back what has been collected.
  platform::OsError flush();

  bool buffered() const { return capacity_ != 0; }

 private:
  platform::Handle handle_ = platform::kNoHandle;
  bool positioned_ = false;
  size_t capacity_ = 0;
  std::vector<uint8_t> buffer_;
  uint64_t start_ = 0;  // file offset of buffer_[0]
  size_t length_ = 0;   // bytes of the window
  bool dirty_ = false;  // the window holds bytes still to be written
};

}  // namespace qx::fh::rs
