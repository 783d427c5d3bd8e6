/*
 * Wraps one byte-stream handle and tracks the physical file size, which open asks for once and
 * write extends. read uses that size to tell a position past the end from a read that is cut
 * short.
 */
#include "filehandler/module/indexed/byte_file.h"

#include <cstring>

#include "library/byte_stream.h"
#include "runtime/big_endian.h"

namespace qx::fh::indexed {

namespace {
// Shared by all ByteFile objects, so writes to the data and index files count together.
uint32_t fail_at = 0;   // 0: no failure planned
uint32_t writes_seen = 0;
}  // namespace

void ByteFile::fail_write_number(uint32_t n) {
  fail_at = n;
  writes_seen = 0;
}

uint16_t ByteFile::open(const std::string& name, bool create, bool writable, bool write_through,
                       int deny_mode) {
  close();
  uint8_t access = writable ? 3 : 1;
  if (write_through) access |= qx::lib::kByteStreamWriteThrough;
  uint8_t deny = deny_mode >= 0 ? static_cast<uint8_t>(deny_mode) : writable ? 0 : 1;
  uint8_t device = qx::lib::kDeviceDiskFile;
  std::string z = name;
  int32_t rc = create ? CBL_CREATE_FILE(z.c_str(), &access, &deny, &device, handle_)
                      : CBL_OPEN_FILE(z.c_str(), &access, &deny, &device, handle_);
  if (rc != 0) return static_cast<uint16_t>(rc);
  open_ = true;
  // With this flag the read call returns the file size in the offset field instead of data, which
  // is why it needs no buffer.
  uint8_t off[8] = {}, count[4] = {}, flags = qx::lib::kReadFileSize;
  rc = CBL_READ_FILE(handle_, off, count, &flags, nullptr);
  if (rc != 0) {
    close();
    return static_cast<uint16_t>(rc);
  }
  size_ = qx::load_be64(off);
  return 0;
}

uint16_t ByteFile::close() {
  if (!open_) return 0;
  // Cleared before the call, so a failed close is not tried again by the destructor.
  open_ = false;
  return static_cast<uint16_t>(CBL_CLOSE_FILE(handle_));
}

uint16_t ByteFile::read(uint64_t offset, void* buffer, uint32_t n) {
  if (n == 0) return 0;
  if (offset >= size_) return qx::lib::kStatusEndOfFile;
  uint32_t have = n;
  if (offset + n > size_) have = static_cast<uint32_t>(size_ - offset);
  uint8_t off[8], count[4], flags = 0;
  qx::store_be64(off, offset);
  qx::store_be32(count, have);
  int32_t rc = CBL_READ_FILE(handle_, off, count, &flags, buffer);
  if (rc != 0) return static_cast<uint16_t>(rc);
  // The bytes that exist are still delivered: with a size of 100, reading 8 bytes at 96 gives 4
  // bytes, 4 zeros and 9/018.
  if (have < n) {
    std::memset(static_cast<uint8_t*>(buffer) + have, 0, n - have);
    return qx::lib::status9(18);
  }
  return 0;
}

uint16_t ByteFile::write(uint64_t offset, const void* buffer, uint32_t n) {
  if (n == 0) return 0;
  // The planned failure returns before the file or size_ changes. The count moves past fail_at
  // afterwards, so later writes go through.
  if (fail_at != 0 && ++writes_seen == fail_at) return qx::lib::status9(7);
  uint8_t off[8], count[4], flags = 0;
  qx::store_be64(off, offset);
  qx::store_be32(count, n);
  int32_t rc = CBL_WRITE_FILE(handle_, off, count, &flags, buffer);
  if (rc != 0) return static_cast<uint16_t>(rc);
  if (offset + n > size_) size_ = offset + n;
  return 0;
}

}  // namespace qx::fh::indexed
