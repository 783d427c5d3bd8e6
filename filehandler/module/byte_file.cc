/*
 * Carries reads and writes at byte offsets either to a library file handle or to a virtual file,
 * chosen by virtual_, and turns the results into Status values. Opening either kind first closes
 * what was open, so an object can be used again. For a virtual file the size lives in
 * virtual_size_, which writes raise, set_end sets and reads obey. Library reads and writes go
 * through a shared retry loop and are counted once per request, however many tries they take.
 */
#include "filehandler/module/byte_file.h"

#include "library/byte_stream.h"
#include "library/virtual_file.h"
#include "runtime/big_endian.h"

namespace qx::fh::module {

namespace {

constexpr int kTries = 5;

template <typename F>
int32_t tried(F call) {
  int32_t rc = 0;
  for (int i = 0; i < kTries; ++i) {
    rc = call();
    // The first status byte sits in bits 8 to 15, so 0x3907 is class '9' and is tried again.
    if (rc == 0 || (rc >> 8 & 0xFF) != '9') break;  // success, or at end
  }
  return rc;
}

}  // namespace

ByteFileCounters& byte_file_counters() {
  static ByteFileCounters counters;
  return counters;
}

ByteFileFaults& byte_file_faults() {
  static ByteFileFaults faults;
  return faults;
}

Status ByteFile::open(const std::string& name, uint8_t access, uint8_t deny, bool create,
                      uint8_t* device) {
  close();
  std::string terminated = name + ' ';
  int32_t rc = create ? CBL_CREATE_FILE(terminated.c_str(), &access, &deny, device, handle_)
                      : CBL_OPEN_FILE(terminated.c_str(), &access, &deny, device, handle_);
  open_ = rc == 0;
  return from_byte_stream(rc);
}

Status ByteFile::open_virtual() {
  close();
  CBL_OPEN_VFILE(&virtual_handle_, &virtual_status_);
  if (virtual_handle_ == 0) return st9(105);
  open_ = virtual_ = true;
  virtual_size_ = 0;
  return kOk;
}

Status ByteFile::read(uint64_t offset, uint32_t count, void* buffer) {
  if (virtual_) {
    // As CBL_READ_FILE answers: "10" when nothing is there, 9/018 when
    // less than asked for is.
    if (offset >= virtual_size_) return kAtEnd;
    uint64_t there = virtual_size_ - offset;
    // With 100 bytes held, a read of 50 at offset 80 delivers 20 and answers 9/018.
    uint32_t n = there < count ? static_cast<uint32_t>(there) : count;
    if (offset > 0xFFFFFFFFu ||
        CBL_READ_VFILE(virtual_handle_, static_cast<uint32_t>(offset), n, buffer) != 0)
      return st9(105);
    return n < count ? st9(18) : kOk;
  }
  uint8_t off[8], n[4], flags = 0;
  store_be32(n, count);
  ++byte_file_counters().reads;
  return from_byte_stream(tried([&] {
    // Stored afresh for each try, so a retry starts from the same offset whatever the previous
    // call left in off.
    store_be64(off, offset);
    return CBL_READ_FILE(handle_, off, n, &flags, buffer);
  }));
}

Status ByteFile::write(uint64_t offset, uint32_t count, const void* buffer) {
  if (count == 0) return kOk;
  if (virtual_) {
    if (offset + count > 0xFFFFFFFFu ||
        CBL_WRITE_VFILE(virtual_handle_, static_cast<uint32_t>(offset), count, buffer) != 0)
      return st9(7);
    if (offset + count > virtual_size_) virtual_size_ = offset + count;
    return kOk;
  }
  uint8_t off[8], n[4], flags = 0;
  store_be64(off, offset);
  ++byte_file_counters().writes;
  ByteFileFaults& faults = byte_file_faults();
  return from_byte_stream(tried([&] {
    // An injected failure is class '9' and so is tried again: failing_writes of 2 lets the third
    // try go through to the library, and 5 uses up all the tries.
    if (faults.failing_writes > 0) {
      --faults.failing_writes;
      uint32_t part = count < faults.bytes_before_failure ? count : faults.bytes_before_failure;
      if (part > 0) {
        store_be32(n, part);
        CBL_WRITE_FILE(handle_, off, n, &flags, buffer);
      }
      return static_cast<int32_t>(st9(7));
    }
    store_be32(n, count);
    return CBL_WRITE_FILE(handle_, off, n, &flags, buffer);
  }));
}

Status ByteFile::set_end(uint64_t offset) {
  if (virtual_) {
    virtual_size_ = offset;  // reads stop there; pages beyond go at CLOSE
    return kOk;
  }
  uint8_t off[8], n[4] = {0, 0, 0, 0}, flags = 0;
  store_be64(off, offset);
  return from_byte_stream(CBL_WRITE_FILE(handle_, off, n, &flags, nullptr));
}

Status ByteFile::size(uint64_t* out) {
  if (virtual_) {
    *out = virtual_size_;
    return kOk;
  }
  uint8_t off[8] = {}, n[4] = {}, flags = lib::kReadFileSize;
  int32_t rc = CBL_READ_FILE(handle_, off, n, &flags, nullptr);
  // With kReadFileSize the routine returns the size in the offset field; on failure *out is left
  // alone.
  if (rc == 0) *out = load_be64(off);
  return from_byte_stream(rc);
}

Status ByteFile::flush() {
  return virtual_ ? kOk : from_byte_stream(CBL_FLUSH_FILE(handle_));
}

Status ByteFile::close() {
  if (!open_) return kOk;
  // Cleared first, so that a later close, the destructor's included, does nothing.
  open_ = false;
  if (virtual_) {
    virtual_ = false;
    CBL_CLOSE_VFILE(virtual_handle_);
    return kOk;
  }
  // CBL_CLOSE_FILE frees the handle even when the OS reports a failure, so
  // a second try would only meet a closed handle.
  return from_byte_stream(CBL_CLOSE_FILE(handle_));
}

}  // namespace qx::fh::module
