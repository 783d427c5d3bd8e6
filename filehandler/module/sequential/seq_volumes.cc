// Multiple-unit files in the module: the 256-byte header of a volume. The
// header gives the volume number, a continuation flag and where the
// volume's data end; CLOSE writes the flag and the end position.
#include <cstdio>
#include <cstring>
#include <string>

#include "filehandler/module/sequential/seq_file.h"
#include "library/date_time_text.h"

namespace qx::fh::module {

namespace {

constexpr const char* kHeaderText = "QUANTRELLIX COBOL MULTIPLE UNIT FILE HEADER V2.0. ";
constexpr const char* kHeaderEnd = " END OF HEADER. ";
// The format string below fixes these offsets: its first five fields take 50 + 20 + 6 + 8 + 44 =
// 128 bytes. The number takes four digits, and the flag and an 'N' follow before the end position
// at 134.
constexpr uint32_t kVolumeAt = 128;
constexpr uint32_t kFlagAt = 132;
constexpr uint32_t kEndAt = 134;

}  // namespace

void build_volume_header(const std::string& name, uint32_t volume, uint64_t end,
                         uint32_t record_length, uint8_t* out) {
  // The extra byte is for the terminating zero of snprintf, which is not copied to the header.
  char text[kVolumeHeaderSize + 1];
  std::snprintf(text, sizeof text,
                "%-50.50s%-20.20s%-6.6s%-8.8s%-44.44s%04uNN%012llu%06u%06u%-82.82s%-16.16s",
                kHeaderText, name.c_str(), "", "", "", volume % 10000,
                static_cast<unsigned long long>(end % 1000000000000ull), record_length % 1000000,
                record_length % 1000000, "", kHeaderEnd);
  std::memcpy(out, text, kVolumeHeaderSize);
  // Date and time replace the blank 6- and 8-byte fields behind the name.
  lib::accept_date_time(lib::kDate, out + 70, 6);
  lib::accept_date_time(lib::kTime, out + 76, 8);
}

Status check_volume_header(const uint8_t* h, uint32_t size, uint32_t volume, uint64_t* end) {
  if (size < kVolumeHeaderSize) return st9(218);
  if (std::memcmp(h, kHeaderText, 44) != 0 || std::memcmp(h + 240, kHeaderEnd, 16) != 0)
    return st9(218);
  char expected[5];
  // The volume number wraps at 10000 just as when the header is built, so both sides agree.
  std::snprintf(expected, sizeof expected, "%04u", volume % 10000);
  if (std::memcmp(h + kVolumeAt, expected, 4) != 0) return st9(218);
  uint64_t e = 0;
  for (uint32_t i = kEndAt; i < kEndAt + 12; ++i) {
    if (h[i] < '0' || h[i] > '9') return st9(218);
    e = e * 10 + static_cast<uint64_t>(h[i] - '0');
  }
  *end = e;
  return kOk;
}

Status finish_volume(ByteFile& f, char flag, uint64_t end) {
  char tail[15];
  // Rewrites the 14 bytes from the flag to the last digit of the end position; the rest of the
  // header stays as it is.
  std::snprintf(tail, sizeof tail, "%cN%012llu", flag,
                static_cast<unsigned long long>(end % 1000000000000ull));
  return f.write(kFlagAt, 14, tail);
}

}  // namespace qx::fh::module
