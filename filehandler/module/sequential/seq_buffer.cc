/*
 * Moves the bytes of a sequential file through one array that holds either read-ahead or appended
 * bytes still to be written, told apart by dirty_. Reads and in-place writes flush pending bytes
 * first, so they act on a complete file. The caller supplies the offsets and the logical end.
 */
#include "filehandler/module/sequential/seq_buffer.h"

#include <cstring>

namespace qx::fh::module {

Status write_whole(ByteFile& f, uint64_t offset, const uint8_t* src, uint32_t n) {
  Status s = f.write(offset, n, src);
  if (!succeeded(s)) {
    f.set_end(offset);  // nothing of the failed write stays behind
    if (s == kAtEnd) s = st9(7);
  }
  return s;
}

Status SeqBuffer::read(ByteFile& f, uint64_t offset, uint32_t n, uint8_t* dst, uint64_t end) {
  if (dirty_) {
    Status s = flush(f);
    if (!succeeded(s)) return s;
  }
  if (!enabled_ || n > kSize) return f.read(offset, n, dst);
  if (length_ > 0 && offset >= start_ && offset + n <= start_ + length_) {
    std::memcpy(dst, data_.data() + (offset - start_), n);
    return kOk;
  }
  // Reads ahead to the logical end: at offset 1000 with end 3000, an 80-byte read fetches 2000
  // bytes. The window is emptied first, since a failed read may have spoiled the array.
  uint64_t want = end > offset ? end - offset : 0;
  if (want > kSize) want = kSize;
  if (want < n) want = n;
  length_ = 0;
  Status s = f.read(offset, static_cast<uint32_t>(want), data_.data());
  if (!succeeded(s)) return s;
  start_ = offset;
  length_ = static_cast<uint32_t>(want);
  std::memcpy(dst, data_.data(), n);
  return kOk;
}

Status SeqBuffer::append(ByteFile& f, uint64_t offset, const uint8_t* src, uint32_t n) {
  if (!enabled_ || n > kSize) {
    Status s = flush(f);
    if (!succeeded(s)) return s;
    return write_whole(f, offset, src, n);
  }
  // The run must stay contiguous and fit: 4000 bytes held plus 100 exceed 4096 and are flushed
  // first.
  if (dirty_ && (start_ + length_ != offset || length_ + n > kSize)) {
    Status s = flush(f);
    if (!succeeded(s)) return s;
  }
  if (!dirty_) {
    start_ = offset;
    length_ = 0;
    dirty_ = true;
  }
  std::memcpy(data_.data() + length_, src, n);
  length_ += n;
  return kOk;
}

Status SeqBuffer::overwrite(ByteFile& f, uint64_t offset, const uint8_t* src, uint32_t n) {
  if (dirty_) {
    Status s = flush(f);
    if (!succeeded(s)) return s;
  }
  Status s = f.write(offset, n, src);
  if (!succeeded(s)) return s == kAtEnd ? st9(7) : s;
  // Only the overlap is patched: window 0 to 4096 and 100 bytes at 4050 copy 46.
  if (length_ > 0 && offset < start_ + length_ && offset + n > start_) {
    // keep the window true to the file
    uint64_t a = offset > start_ ? offset : start_;
    uint64_t b = offset + n < start_ + length_ ? offset + n : start_ + length_;
    std::memcpy(data_.data() + (a - start_), src + (a - offset), static_cast<size_t>(b - a));
  }
  return kOk;
}

Status SeqBuffer::flush(ByteFile& f) {
  if (!dirty_) return kOk;
  if (length_ > 0) {
    Status s = write_whole(f, start_, data_.data(), length_);
    if (!succeeded(s)) return s;  // still pending: a later flush tries again
  }
  dirty_ = false;
  length_ = 0;
  return kOk;
}

}  // namespace qx::fh::module
