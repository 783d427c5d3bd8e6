// extfh_write_benchmark DIRECTORY [MEGABYTES]
//
// Writes MEGABYTES (default 100) of 80-byte text lines through EXTFH as a
// line-sequential file, then the same bytes straight to a file in 4 KB
// writes, and prints both times and their ratio.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filehandler/fcd.h"
#include "filehandler/frontend/extfh.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/handle.h"
#include "platform/time.h"
#include "runtime/big_endian.h"
#include "runtime/main_program.h"

namespace {

constexpr size_t kTextLength = 78;  // plus CR LF: 80 bytes a line

void say(const std::string& text) {
  platform::write_all(platform::std_handle(platform::StdStream::kOutput), text.data(), text.size());
}

char line_char(size_t line, size_t column) {
  return static_cast<char>('A' + (line + column) % 26);
}

// The clock covers the open, the writes and the close, and also the building of each record, which
// direct() pays for inside its timed loop too.
double through_extfh(const std::string& path, size_t lines) {
  std::vector<char> name(path.begin(), path.end());
  name.push_back(' ');
  std::vector<uint8_t> record(kTextLength);
  qx::fh::Fcd fcd{};
  fcd.open_mode = qx::fh::kClosed;
  fcd.access_mode = 0x80;
  fcd.status_type = qx::fh::kStatusAnsi85;
  qx::store_be16(fcd.name_length, static_cast<uint16_t>(name.size()));
  qx::store_be16(fcd.max_record_length, kTextLength);
  // The FCD holds bare pointers into record and name, so neither vector may be resized or
  // destroyed while EXTFH still uses the block.
  fcd.record_area = record.data();
  fcd.file_name = name.data();
  uint64_t start = platform::monotonic_ms();
  uint8_t open[2] = {0xFA, 0x01}, write[2] = {0xFA, 0xF3}, close[2] = {0xFA, 0x80};
  EXTFH(open, &fcd);
  // If the open leaves a first status byte other than '0', nothing is written; a write that does
  // so ends the loop.
  for (size_t i = 0; i < lines && fcd.status[0] == '0'; ++i) {
    for (size_t c = 0; c < kTextLength; ++c) record[c] = static_cast<uint8_t>(line_char(i, c));
    EXTFH(write, &fcd);
  }
  EXTFH(close, &fcd);
  if (fcd.status[0] != '0') say("EXTFH failed\n");
  return static_cast<double>(platform::monotonic_ms() - start);
}

// Returns -1 if the file cannot be opened, which the caller's b > 0 test turns into a ratio of
// 0.00. The open comes before the clock starts.
double direct(const std::string& path, size_t lines) {
  platform::UniqueFile f;
  platform::OpenOptions opt;
  opt.access = platform::kAccessWrite;
  opt.disposition = platform::Disposition::kCreateAlways;
  if (f.open(path, opt) != platform::kOk) return -1;
  uint64_t start = platform::monotonic_ms();
  std::vector<char> block;
  block.reserve(4096);
  size_t written = 0;
  for (size_t i = 0; i < lines; ++i) {
    for (size_t c = 0; c < kTextLength + 2; ++c) {
      char ch = c < kTextLength ? line_char(i, c) : c == kTextLength ? '\r' : '\n';
      block.push_back(ch);
      // 4096 is not a multiple of 80, so blocks end inside lines: the first holds 51 lines and 16
      // bytes of the next.
      if (block.size() == 4096) {
        platform::write_file(f.get(), block.data(), block.size(), &written);
        block.clear();
      }
    }
  }
  // Writes what did not fill a block: for 1 MB, 13107 lines make 1048560 bytes, which is 255 full
  // blocks and 4080 bytes here.
  if (!block.empty()) platform::write_file(f.get(), block.data(), block.size(), &written);
  return static_cast<double>(platform::monotonic_ms() - start);
}

}  // namespace

int32_t extfh_write_benchmark(int32_t count, void** params) {
  if (count < 1) {
    say("usage: extfh_write_benchmark DIRECTORY [MEGABYTES]\n");
    return 1;
  }
  std::string dir = static_cast<const char*>(params[0]);
  size_t megabytes = count > 1 ? std::strtoul(static_cast<const char*>(params[1]), nullptr, 10) : 100;
  size_t lines = megabytes * 1024 * 1024 / (kTextLength + 2);
  double a = through_extfh(dir + "/bench_extfh.txt", lines);
  double b = direct(dir + "/bench_direct.txt", lines);
  char text[256];
  std::snprintf(text, sizeof text,
                "%zu lines (%zu MB)\nEXTFH line sequential: %.0f ms\n4 KB writes:           %.0f ms\n"
                "ratio: %.2f\n",
                lines, megabytes, a, b, b > 0 ? a / b : 0.0);
  say(text);
  platform::delete_file(dir + "/bench_extfh.txt");
  platform::delete_file(dir + "/bench_direct.txt");
  return 0;
}

QX_MAIN_PROGRAM(extfh_write_benchmark)
