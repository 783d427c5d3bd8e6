/*
 * Runs a first-fit allocator, a name tree and a process list inside one mapped byte range,
 * addressing everything by offset. Until format has recorded a size, a zeroed area yields no
 * blocks. define_name and add_process take their nodes from allocate and hang them on offsets kept
 * in the area header; remove_process gives its record back through free. Offsets read from the
 * area are checked with is_block or a test built on it before they are followed, and walks along
 * links are limited in steps, so a cycle ends too.
 */
#include "library/shared_area_blocks.h"

#include <cstring>

namespace qx::lib {

namespace {

constexpr uint32_t kProcessListOffset = 0;
constexpr uint32_t kNameRootOffset = 4;
constexpr uint32_t kFreeListOffset = 8;
constexpr uint32_t kSizeOffset = 12;
// A split leaves a remainder only when it holds more than this many bytes.
constexpr uint32_t kSplitThreshold = 26;
constexpr uint32_t kProcessRecordSize = 16;
constexpr uint32_t kNodeNameOffset = 12;

// Header fields.
constexpr uint32_t kMarker = 0;
constexpr uint32_t kSize = 4;
constexpr uint32_t kNext = 8;
constexpr uint32_t kPrev = 12;

uint32_t round4(uint32_t n) { return (n + 3) & ~3u; }

}  // namespace

uint32_t SharedAreaView::get(uint32_t offset) const {
  uint32_t v;
  std::memcpy(&v, base_ + offset, 4);
  return v;
}

void SharedAreaView::put(uint32_t offset, uint32_t value) {
  std::memcpy(base_ + offset, &value, 4);
}

uint16_t SharedAreaView::marker(uint32_t header) const {
  uint16_t v;
  std::memcpy(&v, base_ + header + kMarker, 2);
  return v;
}

void SharedAreaView::set_marker(uint32_t header, uint16_t value) {
  std::memcpy(base_ + header + kMarker, &value, 2);
}

uint32_t SharedAreaView::recorded_size() const {
  if (size_ < kMinSharedAreaSize) return 0;
  uint32_t recorded = get(kSizeOffset);
  return recorded < size_ ? recorded : size_;
}

// Rounds down to the same end that format uses: 1003 mapped bytes give 1000, which is also 108 +
// 16 + 876, the end of the first block.
uint32_t SharedAreaView::end() const { return recorded_size() & ~3u; }

bool SharedAreaView::is_block(uint32_t header) const {
  uint32_t limit = end();
  // For a limit below 16 the subtraction wraps, and the separate test of the limit still rejects
  // the header.
  if (header < kSharedHeaderSize || header % 4 != 0 || header > limit - kBlockHeaderSize ||
      limit < kMinSharedAreaSize)
    return false;
  uint16_t m = marker(header);
  if (m != kBlockInUse && m != kBlockFree) return false;
  uint32_t size = get(header + kSize);
  return size % 4 == 0 && size <= limit - header - kBlockHeaderSize;
}

bool SharedAreaView::is_data(uint32_t data) const {
  return data >= kSharedHeaderSize + kBlockHeaderSize && is_block(data - kBlockHeaderSize) &&
         marker(data - kBlockHeaderSize) == kBlockInUse;
}

bool SharedAreaView::is_data_of(uint32_t data, uint32_t min_size) const {
  return is_data(data) && get(data - kBlockHeaderSize + kSize) >= min_size;
}

void SharedAreaView::format() {
  std::memset(base_, 0, kSharedHeaderSize);
  put(kSizeOffset, size_);
  if (size_ < kMinSharedAreaSize) return;
  uint32_t first = kSharedHeaderSize;
  set_marker(first, kBlockFree);
  put(first + kSize, (size_ - kSharedHeaderSize - kBlockHeaderSize) & ~3u);
  put(first + kNext, 0);
  put(first + kPrev, 0);
  put(kFreeListOffset, first);
}

// Joins the block's neighbours; when prev is 0 or no block, next becomes the list head. Marker and
// size are left to the caller.
void SharedAreaView::unlink_free(uint32_t header) {
  uint32_t prev = get(header + kPrev), next = get(header + kNext);
  if (prev && is_block(prev))
    put(prev + kNext, next);
  else
    put(kFreeListOffset, next);
  if (next && is_block(next)) put(next + kPrev, prev);
  put(header + kNext, 0);
  put(header + kPrev, 0);
}

void SharedAreaView::push_free(uint32_t header) {
  uint32_t head = get(kFreeListOffset);
  put(header + kNext, head);
  put(header + kPrev, 0);
  if (head && is_block(head)) put(head + kPrev, header);
  put(kFreeListOffset, header);
}

uint32_t SharedAreaView::first_fit(uint32_t size) const {
  // Each block takes at least its 16-byte header, so a list without a cycle ends before the steps
  // run out.
  uint32_t steps = end() / kBlockHeaderSize;
  for (uint32_t h = get(kFreeListOffset); h && steps--; h = get(h + kNext)) {
    if (!is_block(h) || marker(h) != kBlockFree) return 0;
    if (get(h + kSize) >= size) return h;
  }
  return 0;
}

uint32_t SharedAreaView::allocate(uint32_t size) {
  // Refusing sizes above end() also keeps round4 from wrapping to a tiny need.
  if (end() < kMinSharedAreaSize || size > end()) return 0;
  uint32_t need = round4(size == 0 ? 4 : size);
  uint32_t h = first_fit(need);
  // free joins a block only with those after it, so enough room may lie in adjacent pieces until
  // they are merged.
  if (!h) {
    merge_free_blocks();
    h = first_fit(need);
  }
  if (!h) return 0;
  uint32_t remainder = get(h + kSize) - need;
  // Sizes are multiples of 4, so the smallest remainder split off is 28, giving a free block of
  // 12. With need 20, a block of 100 leaves a free block of 64; a block of 44 is handed out whole,
  // and block_size then reports 44.
  if (remainder > kSplitThreshold) {
    // The rest becomes a free block in this block's place on the list.
    uint32_t rest = h + kBlockHeaderSize + need;
    uint32_t prev = get(h + kPrev), next = get(h + kNext);
    set_marker(rest, kBlockFree);
    put(rest + kSize, remainder - kBlockHeaderSize);
    put(rest + kNext, next);
    put(rest + kPrev, prev);
    if (prev && is_block(prev))
      put(prev + kNext, rest);
    else
      put(kFreeListOffset, rest);
    if (next && is_block(next)) put(next + kPrev, rest);
    put(h + kSize, need);
    put(h + kNext, 0);
    put(h + kPrev, 0);
  } else {
    unlink_free(h);
  }
  set_marker(h, kBlockInUse);
  return h + kBlockHeaderSize;
}

bool SharedAreaView::free(uint32_t data) {
  if (!is_data(data)) return false;
  uint32_t h = data - kBlockHeaderSize;
  set_marker(h, kBlockFree);
  // Absorbs the free blocks that follow: 32 data bytes and a free neighbour of 48 become 32 + 16 +
  // 48 = 96. At the end of the area is_block fails and stops the loop.
  for (;;) {
    uint32_t next = h + kBlockHeaderSize + get(h + kSize);
    if (!is_block(next) || marker(next) != kBlockFree) break;
    unlink_free(next);
    put(h + kSize, get(h + kSize) + kBlockHeaderSize + get(next + kSize));
    // The old header now lies inside the data; clearing its marker keeps a stale offset from
    // passing is_block.
    set_marker(next, 0);
  }
  push_free(h);
  return true;
}

uint32_t SharedAreaView::block_size(uint32_t data) const {
  return is_data(data) ? get(data - kBlockHeaderSize + kSize) : 0;
}

// Walks by address instead of by links, so the list comes out in address order whatever state it
// was in. tail is the last block linked; a free block that starts where tail ends is added to
// tail.
void SharedAreaView::merge_free_blocks() {
  put(kFreeListOffset, 0);
  uint32_t tail = 0;
  for (uint32_t h = kSharedHeaderSize; is_block(h);) {
    uint32_t next = h + kBlockHeaderSize + get(h + kSize);
    if (marker(h) == kBlockFree) {
      if (tail && tail + kBlockHeaderSize + get(tail + kSize) == h) {
        put(tail + kSize, get(tail + kSize) + kBlockHeaderSize + get(h + kSize));
        set_marker(h, 0);
      } else {
        put(h + kNext, 0);
        put(h + kPrev, tail);
        if (tail)
          put(tail + kNext, h);
        else
          put(kFreeListOffset, h);
        tail = h;
      }
    }
    h = next;
  }
}

namespace {

// strcmp of `name` with the node's name, which may not run past `limit`
// bytes; a name that does not end within the block sorts after everything.
int compare_name(const char* name, const uint8_t* node_name, uint32_t limit) {
  // Stops at the NUL of name at the latest, because there the bytes either differ or are both 0.
  for (uint32_t i = 0; i < limit; ++i) {
    uint8_t a = static_cast<uint8_t>(name[i]), b = node_name[i];
    if (a != b) return a < b ? -1 : 1;
    if (a == 0) return 0;
  }
  return -1;
}

}  // namespace

bool SharedAreaView::define_name(const char* name, uint32_t target) {
  uint32_t length = static_cast<uint32_t>(strnlen(name, kMaxSharedName + 1));
  if (length == 0 || length > kMaxSharedName) return false;
  // link is the offset of the field that led to the current node: the root field, node + 4 (left)
  // or node + 8 (right). A new node is hung on the field where the walk ends.
  uint32_t link = kNameRootOffset;
  uint32_t steps = end() / kBlockHeaderSize;
  // The minimum of 16 data bytes keeps block_size(node) - 12 from wrapping below.
  for (uint32_t node = get(link); is_data_of(node, kNodeNameOffset + 4) && steps--;
       node = get(link)) {
    int c = compare_name(name, at(node + kNodeNameOffset), block_size(node) - kNodeNameOffset);
    if (c == 0) {
      put(node, target);
      return true;
    }
    link = node + (c < 0 ? 4 : 8);
  }
  // A merge inside allocate moves no block in use, so link stays valid.
  uint32_t node = allocate(kNodeNameOffset + length + 1);
  if (!node) return false;
  put(node, target);
  put(node + 4, 0);
  put(node + 8, 0);
  std::memcpy(at(node + kNodeNameOffset), name, length + 1);
  put(link, node);
  return true;
}

bool SharedAreaView::lookup_name(const char* name, uint32_t* target) const {
  uint32_t steps = end() / kBlockHeaderSize;
  for (uint32_t node = get(kNameRootOffset); is_data_of(node, kNodeNameOffset + 4) && steps--;) {
    int c = compare_name(name, at(node + kNodeNameOffset), block_size(node) - kNodeNameOffset);
    if (c == 0) {
      *target = get(node);
      return true;
    }
    node = get(node + (c < 0 ? 4 : 8));
  }
  return false;
}

bool SharedAreaView::add_process(uint32_t pid, uint32_t value, uint8_t flag) {
  uint32_t record = allocate(kProcessRecordSize);
  if (!record) return false;
  put(record, get(kProcessListOffset));
  put(record + 4, pid);
  put(record + 8, value);
  std::memset(at(record + 12), 0, 4);
  *at(record + 12) = flag;
  put(kProcessListOffset, record);
  return true;
}

bool SharedAreaView::remove_process(uint32_t pid) {
  uint32_t link = kProcessListOffset;
  uint32_t steps = end() / kBlockHeaderSize;
  for (uint32_t r = get(link); is_data_of(r, kProcessRecordSize) && steps--; r = get(link)) {
    if (get(r + 4) == pid) {
      put(link, get(r));
      free(r);
      return true;
    }
    // The next offset is a record's first field, so the record's own offset serves as the link.
    link = r;
  }
  return false;
}

uint32_t SharedAreaView::process_count() const {
  uint32_t n = 0, steps = end() / kBlockHeaderSize;
  for (uint32_t r = get(kProcessListOffset); is_data_of(r, kProcessRecordSize) && steps--;
       r = get(r))
    ++n;
  return n;
}

bool SharedAreaView::has_process(uint32_t pid) const {
  uint32_t steps = end() / kBlockHeaderSize;
  for (uint32_t r = get(kProcessListOffset); is_data_of(r, kProcessRecordSize) && steps--;
       r = get(r))
    if (get(r + 4) == pid) return true;
  return false;
}

}  // namespace qx::lib
