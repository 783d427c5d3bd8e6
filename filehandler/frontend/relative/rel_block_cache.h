// A write-back cache of a relative file's bytes in fixed blocks, for a file
// that no other opener can see (opened exclusively, no record locks): what
// it holds is what the file holds, so a slot is read and written in memory
// and the changed byte ranges reach the file in offset order at flush().
// The file's bytes after flush() are exactly those the same writes made
// one by one would leave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/file.h"

namespace qx::fh::rel {

class BlockCache {
 public:
  static constexpr uint32_t kBlockSize = 64 * 1024;
  // At most this many blocks are held by all open files together; a file
  // that needs one more writes every changed range of its own and drops
  // its blocks.
  static constexpr size_t kDefaultMaxBlocks = 2048;
  // Tests compare files made with and without the cache (0 blocks: no
  // cache) and drive the drop with a small limit.
  static void set_max_blocks(size_t n);
  static size_t max_blocks();

  BlockCache(platform::Handle handle, uint64_t size) : handle_(handle), size_(size), disk_size_(size) {}
  ~BlockCache();
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;

  // Reads up to n bytes at offset (fewer at the end of the file).
  platform::OsError read(uint64_t offset, uint8_t* data, size_t n, size_t* got);
  platform::OsError write(uint64_t offset, const uint8_t* data, size_t n);
  uint64_t size() const { return size_; }
  // Writes every changed range; the first failure is returned and the
  // ranges stay to be written again.
  platform::OsError flush();

 private:
  struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t dirty_from = kBlockSize;  // changed range [dirty_from, dirty_to)
    uint32_t dirty_to = 0;
  };
  platform::OsError block(uint64_t number, Block** out);
  platform::OsError drop_all();

  platform::Handle handle_;
  uint64_t size_;       // the file's size with the cached changes
  uint64_t disk_size_;  // bytes beyond this were never on disk: zeros
  std::map<uint64_t, Block> blocks_;
};

}  // namespace qx::fh::rel
