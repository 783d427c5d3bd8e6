// The layout of a run unit's shared area and the operations on it, over the
// mapped bytes (all links are offsets from the start of the area, so every
// process may map it at its own address). The caller holds the area's mutex.
//
//   offset  width  content
//   0       4      offset of the first process record (0 = none)
//   4       4      offset of the root of the name directory (0 = empty)
//   8       4      offset of the first free block (0 = none)
//   12      4      the area's size in bytes (set by its creator)
//   16      12     reserved
//   28      80     common area
//   108     rest   blocks
//
// A block is a 16-byte header (16-bit marker 0xBABE in use or 0xDEAD free,
// 2 bytes unused, 32-bit data size, a multiple of 4, then the free list's
// next and previous offsets) followed by its data. Offsets given to and
// returned by these functions are of the data, just after the header.
//
// Process record (16 bytes of data): next record, process id, value, flag.
// Name directory node: offset of the named data, left and right subtree,
// then the name (at most 255 characters) with a NUL; ordered by the name.
//
// Nothing here trusts the area: an offset read from it that points outside
// the blocks stops the walk as if the list ended there.
#pragma once

#include <cstdint>

namespace qx::lib {

constexpr uint32_t kSharedHeaderSize = 108;
constexpr uint32_t kSharedCommonOffset = 28;
constexpr uint32_t kSharedCommonSize = 80;
constexpr uint32_t kBlockHeaderSize = 16;
constexpr uint16_t kBlockInUse = 0xBABE;
constexpr uint16_t kBlockFree = 0xDEAD;
constexpr uint32_t kMaxSharedName = 255;
constexpr uint32_t kMinSharedAreaSize = kSharedHeaderSize + kBlockHeaderSize + 4;

class SharedAreaView {
 public:
  // A view of `size` mapped bytes at `base`.
  SharedAreaView(uint8_t* base, uint32_t size) : base_(base), size_(size) {}

  // Makes a fresh area: a cleared header (recording `size`) and the rest one
  // free block of (size - 124) bytes, rounded down to a multiple of 4.
  void format();

  // The size the creator recorded (bounded by the mapped size); 0 when none.
  uint32_t recorded_size() const;

  // The data offset of a new block of at least `size` bytes (raised to a
  // multiple of 4; 0 counts as 4), or 0 when no free block is large enough,
  // even after merging adjacent free blocks once.
  uint32_t allocate(uint32_t size);

  // Frees the block whose data starts at `data`; false (nothing done) when
  // that is not a block in use.
  bool free(uint32_t data);

  // The data size of the block in use at `data`, 0 when there is none.
  uint32_t block_size(uint32_t data) const;

  // Merges every run of adjacent free blocks and rebuilds the free list.
  void merge_free_blocks();

  // Stores `target` (0 for none) under `name` (1 to 255 characters, NUL
  // ended): false when the directory node cannot be allocated.
  bool define_name(const char* name, uint32_t target);

  // The offset stored under `name`; false when the name is not defined.
  bool lookup_name(const char* name, uint32_t* target) const;

  // Adds a process record at the head of the list; false when it cannot be
  // allocated.
  bool add_process(uint32_t pid, uint32_t value, uint8_t flag);

  // Unlinks and frees the process record of `pid`; false when there is none.
  bool remove_process(uint32_t pid);

  // Process records in the list, and whether one for `pid` is there.
  uint32_t process_count() const;
  bool has_process(uint32_t pid) const;

  uint8_t* at(uint32_t offset) const { return base_ + offset; }

 private:
  uint32_t get(uint32_t offset) const;
  void put(uint32_t offset, uint32_t value);
  uint16_t marker(uint32_t header) const;
  void set_marker(uint32_t header, uint16_t value);
  uint32_t end() const;
  bool is_block(uint32_t header) const;
  bool is_data(uint32_t data) const;
  // A block in use at `data` with at least `min_size` bytes of data.
  bool is_data_of(uint32_t data, uint32_t min_size) const;
  void unlink_free(uint32_t header);
  void push_free(uint32_t header);
  uint32_t first_fit(uint32_t size) const;

  uint8_t* base_;
  uint32_t size_;
};

}  // namespace qx::lib
