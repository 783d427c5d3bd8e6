// One byte stream of an indexed file (data or index), through the library's
// byte-stream routines, with the file's physical size kept so that reads
// near the end know how many bytes exist.
#pragma once

#include <cstdint>
#include <string>

namespace qx::fh::indexed {

class ByteFile {
 public:
  ByteFile() = default;
  ~ByteFile() { close(); }
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  // Opens an existing file (create=false) or creates/truncates it. `deny`
  // is the byte streams' deny mode (0 all, 1 writing, 3 nothing); -1 denies
  // all when writable, else writing. Returns the byte-stream status (0
  // success, 9/nnn).
  uint16_t open(const std::string& name, bool create, bool writable, bool write_through,
                int deny = -1);
  // Closes the stream; returns the close status (0 when nothing was open).
  uint16_t close();
  bool is_open() const { return open_; }

  // Reads `n` bytes at `offset`; 0, "10" (nothing there) or 9/018 (cut
  // short: the bytes past the end are zero-filled).
  uint16_t read(uint64_t offset, void* buffer, uint32_t n);
  // Writes `n` bytes at `offset`; 0 or 9/nnn.
  uint16_t write(uint64_t offset, const void* buffer, uint32_t n);
  uint64_t size() const { return size_; }

  // Test hook: when set, the write whose ordinal number (counted over all
  // files from the hook being set) equals the value fails with 9/007.
  static void fail_write_number(uint32_t n);

 private:
  uint8_t handle_[4] = {};
  bool open_ = false;
  uint64_t size_ = 0;
};

}  // namespace qx::fh::indexed
