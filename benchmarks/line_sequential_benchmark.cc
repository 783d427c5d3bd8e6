// line_sequential_benchmark DIRECTORY [MEGABYTES] [RUNS]
//
// Writes and reads MEGABYTES (default 100) of 80-byte text lines through
// EXTFH as a line-sequential file, and the same bytes with plain loops:
// 4 KB writes of the lines, and 4 KB reads split into lines with memchr.
// Both sides work from records computed before the clock starts. Each loop
// runs RUNS times (default 3) and the best time counts; times are the
// processor time of this process (user and system). It prints the
// times and the ratios, first with null insertion and tab compression off,
// then with both on; it prints figures only, and its exit code says only
// whether every operation succeeded. Run it with the run-time switches N and
// T off (COBSW=-N-T): null insertion is on by default.
#include <algorithm>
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

constexpr size_t kTextLength = 78;    // plus CR LF: 80 bytes a line
constexpr size_t kRecordLength = 80;  // the text and two spaces
constexpr size_t kBlock = 4096;
constexpr size_t kDistinct = 1024;    // records cycled through

void say(const std::string& text) {
  platform::write_all(platform::std_handle(platform::StdStream::kOutput), text.data(), text.size());
}

bool g_failed = false;
constexpr uint8_t kOptions = qx::fh::kStatusNullInsertion | qx::fh::kStatusTabCompression;

// Processor time, so that what else the machine runs counts for little.
double clock_ms() { return static_cast<double>(platform::process_cpu_us()) / 1000.0; }

// Words of letters between single spaces, different on every line.
std::vector<uint8_t> make_records() {
  std::vector<uint8_t> records(kDistinct * kRecordLength, ' ');
  for (size_t r = 0; r < kDistinct; ++r)
    for (size_t c = 0; c < kTextLength; ++c)
      records[r * kRecordLength + c] =
          c % 8 == 7 ? ' ' : static_cast<uint8_t>('A' + (r * 7 + c) % 26);
  return records;
}

struct Fcd {
  qx::fh::Fcd fcd{};
  std::vector<char> name;
  std::vector<uint8_t> area = std::vector<uint8_t>(kRecordLength, ' ');

  Fcd(const std::string& path, bool encoded) : name(path.begin(), path.end()) {
    name.push_back(' ');
    fcd.open_mode = qx::fh::kClosed;
    fcd.access_mode = 0x80;
    fcd.status_type = qx::fh::kStatusAnsi85;
    if (encoded) fcd.status_type |= kOptions;
    qx::store_be16(fcd.name_length, static_cast<uint16_t>(name.size()));
    qx::store_be16(fcd.max_record_length, kRecordLength);
    fcd.record_area = area.data();
    fcd.file_name = name.data();
  }
  void op(uint8_t second) {
    uint8_t code[2] = {0xFA, second};
    EXTFH(code, &fcd);
  }
};

double write_through_extfh(const std::string& path, const std::vector<uint8_t>& records,
                           size_t lines, bool encoded) {
  Fcd f(path, encoded);
  double start = clock_ms();
  f.op(0x01);
  if (!encoded && (f.fcd.status_type & kOptions)) {
    say("run-time switch N or T is on: run with COBSW=-N-T for the figures with them off\n");
    g_failed = true;
  }
  for (size_t i = 0; i < lines && f.fcd.status[0] == '0'; ++i) {
    f.fcd.record_area = const_cast<uint8_t*>(&records[(i % kDistinct) * kRecordLength]);
    f.op(0xF3);
  }
  f.op(0x80);
  double end = clock_ms();
  if (f.fcd.status[0] != '0') g_failed = true;
  return end - start;
}

double write_directly(const std::string& path, const std::vector<uint8_t>& records, size_t lines) {
  std::vector<uint8_t> text(kDistinct * (kTextLength + 2));
  for (size_t r = 0; r < kDistinct; ++r) {
    std::memcpy(&text[r * (kTextLength + 2)], &records[r * kRecordLength], kTextLength);
    text[r * (kTextLength + 2) + kTextLength] = '\r';
    text[r * (kTextLength + 2) + kTextLength + 1] = '\n';
  }
  platform::UniqueFile f;
  platform::OpenOptions opt;
  opt.access = platform::kAccessWrite;
  opt.disposition = platform::Disposition::kCreateAlways;
  double start = clock_ms();
  if (f.open(path, opt) != platform::kOk) {
    g_failed = true;
    return 0;
  }
  uint8_t block[kBlock];
  size_t fill = 0, written = 0;
  for (size_t i = 0; i < lines; ++i) {
    const uint8_t* line = &text[(i % kDistinct) * (kTextLength + 2)];
    size_t n = kTextLength + 2;
    while (n > 0) {
      size_t take = std::min(n, kBlock - fill);
      std::memcpy(block + fill, line, take);
      fill += take;
      line += take;
      n -= take;
      if (fill == kBlock) {
        if (platform::write_file(f.get(), block, fill, &written) != platform::kOk) g_failed = true;
        fill = 0;
      }
    }
  }
  if (fill > 0 && platform::write_file(f.get(), block, fill, &written) != platform::kOk)
    g_failed = true;
  f.reset();
  return clock_ms() - start;
}

// Reads every record; `*check` sums what was read so that nothing is
// skipped.
double read_through_extfh(const std::string& path, size_t lines, bool encoded, uint64_t* check) {
  Fcd f(path, encoded);
  double start = clock_ms();
  f.op(0x00);
  if (!encoded && (f.fcd.status_type & kOptions)) g_failed = true;
  size_t n = 0;
  uint64_t sum = 0;
  for (;;) {
    f.op(0xF5);
    if (f.fcd.status[0] != '0') break;
    sum += f.area[0] + f.area[kTextLength - 1];
    ++n;
  }
  bool at_end = f.fcd.status[0] == '1';
  f.op(0x80);
  double end = clock_ms();
  if (!at_end || n != lines || f.fcd.status[0] != '0') g_failed = true;
  *check = sum;
  return end - start;
}

// 4 KB reads split at each line feed with memchr; a line that crosses a
// block is put together in a carry buffer. With `split` off, only the reads.
double read_directly(const std::string& path, size_t lines, bool split, uint64_t* check) {
  platform::UniqueFile f;
  platform::OpenOptions opt;
  double start = clock_ms();
  if (f.open(path, opt) != platform::kOk) {
    g_failed = true;
    return 0;
  }
  uint8_t block[kBlock];
  uint8_t carry[kBlock];
  size_t carried = 0, got = 0, n = 0;
  uint64_t sum = 0;
  while (platform::read_file(f.get(), block, kBlock, &got) == platform::kOk && got > 0) {
    if (!split) {
      sum += block[0];
      continue;
    }
    const uint8_t* p = block;
    const uint8_t* end = block + got;
    while (p < end) {
      const uint8_t* lf = static_cast<const uint8_t*>(std::memchr(p, '\n', end - p));
      if (!lf) {
        std::memcpy(carry + carried, p, end - p);
        carried += end - p;
        break;
      }
      const uint8_t* line = p;
      if (carried) {
        std::memcpy(carry + carried, p, lf - p);
        line = carry;
        carried = 0;
      }
      sum += line[0] + line[kTextLength - 1];
      ++n;
      p = lf + 1;
    }
  }
  f.reset();
  double end = clock_ms();
  if (split && n != lines) g_failed = true;
  *check = sum;
  return end - start;
}

// The best time of each loop; the loops take turns, so that what the
// machine does meanwhile falls on all of them alike.
struct Times {
  double write_plain = -1, write_off = -1, write_on = -1;
  double read_plain = -1, read_split = -1, read_off = -1, read_on = -1;
};

void keep_best(double* best, double t) {
  if (*best < 0 || t < *best) *best = t;
}

std::string figures(const char* label, double ms) {
  char text[128];
  std::snprintf(text, sizeof text, "  %-40s %7.1f ms\n", label, ms);
  return text;
}

std::string ratio(const char* label, double a, double b, const char* goal) {
  char text[160];
  std::snprintf(text, sizeof text, "  %-40s %7.2f%s\n", label, b > 0 ? a / b : 0.0, goal);
  return text;
}

}  // namespace

int32_t line_sequential_benchmark(int32_t count, void** params) {
  if (count < 1) {
    say("usage: line_sequential_benchmark DIRECTORY [MEGABYTES] [RUNS]\n");
    return 1;
  }
  std::string dir = static_cast<const char*>(params[0]);
  size_t megabytes = count > 1 ? std::strtoul(static_cast<const char*>(params[1]), nullptr, 10) : 100;
  int runs = count > 2 ? std::atoi(static_cast<const char*>(params[2])) : 3;
  if (runs < 1) runs = 1;
  size_t lines = megabytes * 1024 * 1024 / (kTextLength + 2);
  std::vector<uint8_t> records = make_records();
  // Both sides write the same bytes to this file and read them from it.
  std::string path = dir + "/bench_lines.txt";

  char head[160];
  std::snprintf(head, sizeof head, "%zu lines of 80 bytes (%zu MB), best of %d runs\n", lines,
                megabytes, runs);
  say(head);
  Times t;
  uint64_t plain_sum = 0, split_sum = 0, off_sum = 0, on_sum = 0;
  for (int i = 0; i < runs; ++i) {
    // Each file is removed before the next is written, so that no write
    // waits for another file's pages to reach the disk.
    platform::delete_file(path);
    keep_best(&t.write_plain, write_directly(path, records, lines));
    platform::delete_file(path);
    keep_best(&t.write_on, write_through_extfh(path, records, lines, true));
    platform::delete_file(path);
    keep_best(&t.write_off, write_through_extfh(path, records, lines, false));
  }
  for (int i = 0; i < runs; ++i) {
    keep_best(&t.read_plain, read_directly(path, lines, false, &plain_sum));
    keep_best(&t.read_split, read_directly(path, lines, true, &split_sum));
    keep_best(&t.read_off, read_through_extfh(path, lines, false, &off_sum));
    keep_best(&t.read_on, read_through_extfh(path, lines, true, &on_sum));
  }
  if (off_sum != split_sum || on_sum != split_sum) g_failed = true;
  for (bool on : {false, true}) {
    double w = on ? t.write_on : t.write_off, r = on ? t.read_on : t.read_off;
    say((on ? "null insertion and tab compression on:\n"
            : "null insertion and tab compression off:\n") +
        figures("WRITE through EXTFH", w) + figures("4 KB write loop", t.write_plain) +
        ratio("WRITE ratio", w, t.write_plain, on ? "" : "   (goal: 1.30 or less)") +
        figures("READ NEXT through EXTFH", r) +
        figures("4 KB read and memchr split loop", t.read_split) +
        figures("4 KB read loop", t.read_plain) +
        ratio("READ NEXT ratio (to read and split)", r, t.read_split,
              on ? "" : "   (goal: 1.50 or less)") +
        ratio("READ NEXT ratio (to plain reads)", r, t.read_plain, ""));
  }
  platform::delete_file(path);
  if (g_failed) say("an operation failed: the figures mean nothing\n");
  return g_failed ? 1 : 0;
}

QX_MAIN_PROGRAM(line_sequential_benchmark)
