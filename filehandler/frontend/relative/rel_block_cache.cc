/*
 * Serves byte reads and writes of a file from 64 KB blocks in memory, loading a block when it is
 * first touched. read() and write() split a request at block borders and reach each part through
 * block(), which may first flush and drop this file's blocks to make room. Each block keeps one
 * changed range, which flush() writes out. The number of blocks held is shared by all caches,
 * while size_ and disk_size_ separate the file as the program sees it from what is on disk.
 */
#include "filehandler/frontend/relative/rel_block_cache.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qx::fh::rel {

using platform::OsError;

namespace {
size_t g_max_blocks = BlockCache::kDefaultMaxBlocks;
size_t g_blocks_held = 0;  // by every cache
}  // namespace

// Only the shared count is corrected; changed ranges not flushed before are lost, so the owner
// must call flush() first.
BlockCache::~BlockCache() { g_blocks_held -= blocks_.size(); }

OsError BlockCache::drop_all() {
  // A failed flush keeps all blocks, so no change is dropped before it is on disk.
  OsError e = flush();
  if (e != platform::kOk) return e;
  g_blocks_held -= blocks_.size();
  blocks_.clear();
  return platform::kOk;
}

void BlockCache::set_max_blocks(size_t n) { g_max_blocks = n; }
size_t BlockCache::max_blocks() { return g_max_blocks; }

// The pointer handed out is good only until the next call, which may drop all blocks.
OsError BlockCache::block(uint64_t number, Block** out) {
  auto it = blocks_.find(number);
  if (it != blocks_.end()) {
    *out = &it->second;
    return platform::kOk;
  }
  // A cache with no blocks has nothing to drop and still gets one, so the total can pass the limit
  // slightly.
  if (!blocks_.empty() && g_blocks_held >= g_max_blocks) {
    OsError e = drop_all();
    if (e != platform::kOk) return e;
  }
  // The trailing () zeroes the block, so bytes past the end of the disk file read as zeros.
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[kBlockSize]());
  if (!bytes && !blocks_.empty()) {
    OsError e = drop_all();
    if (e != platform::kOk) return e;
    bytes.reset(new (std::nothrow) uint8_t[kBlockSize]());
  }
  if (!bytes) return platform::kErrorNotEnoughMemory;
  uint64_t start = number * kBlockSize;
  if (start < disk_size_) {
    // With 70000 bytes on disk, block 1 starts at 65536 and only 4464 bytes are read.
    size_t want = static_cast<size_t>(std::min<uint64_t>(kBlockSize, disk_size_ - start));
    size_t done = 0;
    while (done < want) {
      size_t got = 0;
      OsError e = platform::pread_file(handle_, start + done, bytes.get() + done, want - done, &got);
      if (e != platform::kOk) return e;
      if (got == 0) break;  // shorter than it was at OPEN: the rest reads as zeros
      done += got;
    }
  }
  Block& b = blocks_[number];
  b.bytes = std::move(bytes);
  ++g_blocks_held;
  *out = &b;
  return platform::kOk;
}

OsError BlockCache::read(uint64_t offset, uint8_t* data, size_t n, size_t* got) {
  *got = 0;
  if (offset >= size_) return platform::kOk;
  n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
  while (*got < n) {
    uint64_t at = offset + *got;
    Block* b = nullptr;
    OsError e = block(at / kBlockSize, &b);
    if (e != platform::kOk) return e;
    uint32_t in = static_cast<uint32_t>(at % kBlockSize);
    // A request of 82 bytes at 65500 takes 36 bytes from block 0 and 46 from block 1.
    size_t part = std::min<size_t>(n - *got, kBlockSize - in);
    std::memcpy(data + *got, b->bytes.get() + in, part);
    *got += part;
  }
  return platform::kOk;
}

OsError BlockCache::write(uint64_t offset, const uint8_t* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    uint64_t at = offset + done;
    Block* b = nullptr;
    OsError e = block(at / kBlockSize, &b);
    if (e != platform::kOk) return e;
    uint32_t in = static_cast<uint32_t>(at % kBlockSize);
    size_t part = std::min<size_t>(n - done, kBlockSize - in);
    std::memcpy(b->bytes.get() + in, data + done, part);
    // Two separate writes widen one range, as [0, 10) and [100, 110) give [0, 110); the bytes
    // between are the block's own contents, so writing them changes nothing.
    b->dirty_from = std::min(b->dirty_from, in);
    b->dirty_to = std::max(b->dirty_to, static_cast<uint32_t>(in + part));
    done += part;
  }
  size_ = std::max(size_, offset + n);
  return platform::kOk;
}

OsError BlockCache::flush() {
  for (auto& entry : blocks_) {
    Block& b = entry.second;
    while (b.dirty_from < b.dirty_to) {
      uint64_t at = entry.first * kBlockSize + b.dirty_from;
      size_t written = 0;
      OsError e = platform::pwrite_file(handle_, at, b.bytes.get() + b.dirty_from,
                                        b.dirty_to - b.dirty_from, &written);
      // Success with nothing written would otherwise repeat this loop forever.
      if (e == platform::kOk && written == 0) e = platform::kErrorDiskFull;
      if (e != platform::kOk) return e;
      // Moving the start after each partial write lets a later flush resume at the first unwritten
      // byte.
      b.dirty_from += static_cast<uint32_t>(written);
      // Once blocks are dropped, block() relies on this size to read the new bytes back instead of
      // zeros.
      disk_size_ = std::max(disk_size_, at + written);
    }
    b.dirty_from = kBlockSize;
    b.dirty_to = 0;
  }
  return platform::kOk;
}

}  // namespace qx::fh::rel
