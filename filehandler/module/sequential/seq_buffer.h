// The 4096-byte buffer of a sequential file: a read window over the file,
// or a run of appended bytes not yet written. Reads and writes larger than
// the buffer go to the file directly.
//
// A write that fails is cut back: the file then ends where the last
// complete write ended, and buffered records stay buffered so that a later
// flush (CLOSE) can try again.
#pragma once

#include <cstdint>
#include <vector>

#include "filehandler/module/byte_file.h"

namespace qx::fh::module {

class SeqBuffer {
 public:
  static constexpr uint32_t kSize = 4096;

  void enable(bool on) {
    enabled_ = on;
    if (on && data_.empty()) data_.resize(kSize);
  }
  bool enabled() const { return enabled_; }

  // Reads `n` bytes at `offset` (the logical end `end` limits read-ahead).
  Status read(ByteFile& f, uint64_t offset, uint32_t n, uint8_t* dst, uint64_t end);
  // Appends `n` bytes at `offset` (the logical end of file).
  Status append(ByteFile& f, uint64_t offset, const uint8_t* src, uint32_t n);
  // Writes `n` bytes in place at `offset` (REWRITE, DELETE).
  Status overwrite(ByteFile& f, uint64_t offset, const uint8_t* src, uint32_t n);
  // Writes what is pending.
  Status flush(ByteFile& f);
  bool pending() const { return dirty_ && length_ > 0; }
  // Forgets the read window (the file changed under it).
  void drop_window() {
    if (!dirty_) length_ = 0;
  }

 private:
  bool enabled_ = false;
  std::vector<uint8_t> data_;
  uint64_t start_ = 0;
  uint32_t length_ = 0;
  bool dirty_ = false;
};

// A direct write; on failure the file is cut back to `offset`.
Status write_whole(ByteFile& f, uint64_t offset, const uint8_t* src, uint32_t n);

}  // namespace qx::fh::module
