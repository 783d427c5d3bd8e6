// The process-wide pool of virtual-file pages.
//
// A page covers 512 KB of a virtual file. Its memory is committed as a
// prefix that grows in 8 KB steps as higher offsets are touched, and is
// zero-filled. Released pages go back to the pool's free list with their
// memory given up; the pool also keeps every page in use on one
// most-recently-used list. There is no eviction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>

namespace qx::lib {

constexpr uint32_t kPageShift = 19;
constexpr uint32_t kPageSize = 0x80000;  // 512 KB
constexpr uint32_t kPageOffsetMask = 0x7FFFF;
constexpr uint32_t kCommitStep = 8192;

constexpr uint32_t kStepsPerPage = kPageSize / kCommitStep;

// The committed prefix is held as separate 8 KB blocks, so that growing it
// never moves what is already there.
struct Page {
  uint32_t number = 0;   // offset >> kPageShift in its file
  size_t committed = 0;  // bytes usable from the start, a multiple of kCommitStep
  std::unique_ptr<uint8_t[]> steps[kStepsPerPage];
};

// Copies between the page's committed bytes at `offset` and `data`;
// the range must lie within the committed prefix.
void copy_to_page(Page* page, size_t offset, const void* data, size_t size);
void copy_from_page(const Page* page, size_t offset, void* data, size_t size);

// Takes a page (from the free list when it has one) for page `number`, with
// nothing committed. Null when no memory can be had.
Page* take_page(uint32_t number);

// Commits the page up to at least `end` bytes (at most kPageSize), rounded
// up to kCommitStep; new bytes are zero. False when memory runs out (the
// page keeps what it had).
bool commit_page(Page* page, size_t end);

// Moves the page to the front of the most-recently-used list.
void touch_page(Page* page);

// Gives up the page's memory and puts it on the free list.
void release_page(Page* page);

// Frees every page of the pool (the end of the run); pages still in use
// must have been released.
void clear_page_pool();

// Pages in use and pages on the free list (for tests and statistics).
size_t pages_in_use();
size_t free_pages();

}  // namespace qx::lib
