/*
 * Compares the start of a file with two accepted record headers and a fixed two-byte value.
 */
#include "filehandler/frontend/builtin_files/file_header_check.h"

#include <cstring>

#include "platform/file.h"

namespace qx::fh::builtin {

bool starts_with_file_header(platform::Handle h, uint64_t size) {
  if (size < 128) return false;
  uint8_t head[38];
  size_t got = 0;
  // A failed or short read counts as no header; the caller gets no separate error.
  if (platform::pread_file(h, 0, head, sizeof head, &got) != platform::kOk || got != sizeof head)
    return false;
  static const uint8_t kShort[4] = {0x30, 0x7E, 0x00, 0x00};
  static const uint8_t kLong[4] = {0x30, 0x00, 0x00, 0x7C};
  bool record_header = std::memcmp(head, kShort, 4) == 0 || std::memcmp(head, kLong, 4) == 0;
  return record_header && head[36] == 0x00 && head[37] == 0x3E;
}

}  // namespace qx::fh::builtin
