/*
 * Manages page objects that move between a free list and a most-recently-used list. A page comes
 * from take_page, gets memory from commit_page before the copy functions may touch a range, and
 * ends in release_page, which drops the memory but normally keeps the object for reuse.
 */
#include "library/page_pool.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace qx::lib {

namespace {

struct Pool {
  std::vector<Page*> free;
  std::list<Page*> recent;  // most recently used first
};

Pool& pool() {
  static Pool p;
  return p;
}

}  // namespace

Page* take_page(uint32_t number) {
  Pool& p = pool();
  Page* page = nullptr;
  if (!p.free.empty()) {
    page = p.free.back();
    p.free.pop_back();
  } else {
    page = new (std::nothrow) Page;
    if (!page) return nullptr;
  }
  page->number = number;
  page->committed = 0;
  try {
    p.recent.push_front(page);
  } catch (const std::bad_alloc&) {
    p.free.push_back(page);
    return nullptr;
  }
  return page;
}

bool commit_page(Page* page, size_t end) {
  if (end > kPageSize) end = kPageSize;
  // For an end of 10000 on a new page, steps 0 and 1 are allocated and committed becomes 16384. It
  // goes up only once a block is in place, so after a failure a later call can carry on from the
  // same step.
  while (page->committed < end) {
    size_t step = page->committed / kCommitStep;
    page->steps[step].reset(new (std::nothrow) uint8_t[kCommitStep]);
    if (!page->steps[step]) return false;
    std::memset(page->steps[step].get(), 0, kCommitStep);
    page->committed += kCommitStep;
  }
  return true;
}

void copy_to_page(Page* page, size_t offset, const void* data, size_t size) {
  const uint8_t* from = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // The blocks are not contiguous, so a copy is split at 8 KB boundaries: 500 bytes at offset
    // 8000 go as 192 into step 0 and 308 into step 1. The range is not checked here.
    size_t in_step = offset % kCommitStep;
    size_t n = std::min(size, static_cast<size_t>(kCommitStep) - in_step);
    std::memcpy(page->steps[offset / kCommitStep].get() + in_step, from, n);
    from += n;
    offset += n;
    size -= n;
  }
}

void copy_from_page(const Page* page, size_t offset, void* data, size_t size) {
  uint8_t* to = static_cast<uint8_t*>(data);
  while (size > 0) {
    size_t in_step = offset % kCommitStep;
    size_t n = std::min(size, static_cast<size_t>(kCommitStep) - in_step);
    std::memcpy(to, page->steps[offset / kCommitStep].get() + in_step, n);
    to += n;
    offset += n;
    size -= n;
  }
}

void touch_page(Page* page) {
  std::list<Page*>& recent = pool().recent;
  auto it = std::find(recent.begin(), recent.end(), page);
  // Splicing relinks the existing node, so this cannot run out of memory. A page that is not in
  // use is ignored.
  if (it != recent.end()) recent.splice(recent.begin(), recent, it);
}

void release_page(Page* page) {
  Pool& p = pool();
  p.recent.remove(page);
  for (auto& step : page->steps) step.reset();
  page->committed = 0;
  try {
    p.free.push_back(page);
  } catch (const std::bad_alloc&) {
    // The object is deleted when the free list cannot take it, so the caller must drop its pointer
    // after a release.
    delete page;
  }
}

void clear_page_pool() {
  Pool& p = pool();
  for (Page* page : p.free) delete page;
  p.free.clear();
}

size_t pages_in_use() { return pool().recent.size(); }
size_t free_pages() { return pool().free.size(); }

}  // namespace qx::lib
