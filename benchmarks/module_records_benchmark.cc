// module_records_benchmark DIRECTORY [RECORDS] [ONLY]
//
// Writes and then reads RECORDS (default 1,000,000) fixed 100-byte records
// of a record-sequential file through EXTFH, and the same bytes with plain
// 4 KB writes and reads, and prints the times, their ratios and the
// byte-stream calls per record. EXTFH sends the file to the file-handler
// module (file format 3) and, for comparison, to the built-in handler
// (format 0). ONLY ("raw", "module" or "builtin") runs one of them, for
// counting system calls from outside.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filehandler/fcd.h"
#include "filehandler/frontend/extfh.h"
#include "filehandler/module/byte_file.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/handle.h"
#include "platform/time.h"
#include "runtime/big_endian.h"
#include "runtime/main_program.h"

namespace {

constexpr size_t kRecord = 100;

void say(const std::string& text) {
  platform::write_all(platform::std_handle(platform::StdStream::kOutput), text.data(), text.size());
}

// The letters move on by one per record, so neighbouring records differ: record 27 starts with 27
// % 26 = 1, a 'B'.
void fill(uint8_t* r, size_t i) {
  for (size_t c = 0; c < kRecord; ++c) r[c] = static_cast<uint8_t>('A' + (i + c) % 26);
}

// A time of -1 means not measured; line() then prints 0.00 for ratios to it.
struct Times {
  double write_ms = -1;
  double read_ms = -1;
  uint64_t calls = 0;  // byte-stream calls of the module
  bool ok = true;
};

// Writes the file, then opens it again with the same FCD and reads it to the end, timing each pass
// with its own open and close. The format argument is the one thing that differs between the
// module run and the built-in run, apart from the path.
Times through_extfh(const std::string& path, size_t records, uint8_t format) {
  Times t;
  std::vector<char> name(path.begin(), path.end());
  name.push_back(' ');
  std::vector<uint8_t> record(kRecord);
  qx::fh::Fcd fcd{};
  fcd.organisation = qx::fh::kRecordSequential;
  fcd.open_mode = qx::fh::kClosed;
  fcd.access_mode = 0x80;
  fcd.status_type = qx::fh::kStatusAnsi85;
  fcd.file_format = format;
  qx::store_be16(fcd.name_length, static_cast<uint16_t>(name.size()));
  qx::store_be16(fcd.max_record_length, kRecord);
  fcd.record_area = record.data();
  fcd.file_name = name.data();
  uint8_t open_out[2] = {0xFA, 0x01}, open_in[2] = {0xFA, 0x00}, write[2] = {0xFA, 0xF3},
          read[2] = {0xFA, 0xF5}, close[2] = {0xFA, 0x80};
  // Held as a copy, so that the calls below cannot change it; the difference taken after the last
  // close covers both passes.
  qx::fh::module::ByteFileCounters before = qx::fh::module::byte_file_counters();
  uint64_t start = platform::monotonic_ms();
  EXTFH(open_out, &fcd);
  for (size_t i = 0; i < records && fcd.status[0] == '0'; ++i) {
    fill(record.data(), i);
    EXTFH(write, &fcd);
  }
  EXTFH(close, &fcd);
  t.ok = fcd.status[0] == '0';
  t.write_ms = static_cast<double>(platform::monotonic_ms() - start);
  start = platform::monotonic_ms();
  EXTFH(open_in, &fcd);
  size_t got = 0;
  uint64_t sum = 0;
  // The loop has no record limit: it ends at the first status that does not begin with '0', be it
  // end of file or an error, and the count check further down tells a short pass from a full one.
  for (;;) {
    EXTFH(read, &fcd);
    if (fcd.status[0] != '0') break;
    sum += record[got % kRecord];
    ++got;
  }
  EXTFH(close, &fcd);
  t.read_ms = static_cast<double>(platform::monotonic_ms() - start);
  if (got != records) t.ok = false;
  const qx::fh::module::ByteFileCounters& after = qx::fh::module::byte_file_counters();
  t.calls = (after.reads - before.reads) + (after.writes - before.writes);
  // The bytes summed are letters, at least 65 each, so the sum is 0 only when no record was read.
  if (sum == 0) say("");  // keep the reads
  platform::delete_file(path);
  return t;
}

// The baseline: one handle, opened before the clock starts, serves both passes, so neither time
// includes an open or a close.
Times raw(const std::string& path, size_t records) {
  Times t;
  platform::UniqueFile f;
  platform::OpenOptions opt;
  opt.access = platform::kAccessWrite | platform::kAccessRead;
  opt.disposition = platform::Disposition::kCreateAlways;
  if (f.open(path, opt) != platform::kOk) return t;
  std::vector<uint8_t> block(4096);
  size_t fill_at = 0, written = 0;
  uint8_t r[kRecord];
  uint64_t start = platform::monotonic_ms();
  for (size_t i = 0; i < records; ++i) {
    fill(r, i);
    size_t n = 0;
    while (n < kRecord) {
      // A record may cross a block end. Record 40 starts at offset 4000, so 96 bytes fill the
      // block, it is written, and the other 4 bytes start the next one.
      size_t take = std::min(kRecord - n, block.size() - fill_at);
      std::memcpy(block.data() + fill_at, r + n, take);
      fill_at += take;
      n += take;
      if (fill_at == block.size()) {
        platform::write_file(f.get(), block.data(), block.size(), &written);
        fill_at = 0;
      }
    }
  }
  // The default 1,000,000 records make 24414 full blocks and 256 bytes, which are written here.
  if (fill_at) platform::write_file(f.get(), block.data(), fill_at, &written);
  t.write_ms = static_cast<double>(platform::monotonic_ms() - start);
  // The writes left the position at the end of the file; without this the first read would return
  // nothing.
  platform::seek_file(f.get(), 0);
  start = platform::monotonic_ms();
  size_t got = 0, total = 0;
  uint64_t sum = 0;
  for (;;) {
    if (platform::read_file(f.get(), block.data(), block.size(), &got) != platform::kOk || got == 0)
      break;
    total += got;
    // Copies the whole 100-byte pieces inside this block, 40 for a full one, and leaves the last
    // 96 bytes. Completeness is judged by total, which counts every byte read.
    for (size_t at = 0; at + kRecord <= got; at += kRecord) {
      std::memcpy(r, block.data() + at, kRecord);  // as a record area would get it
      sum += r[0];
    }
  }
  t.read_ms = static_cast<double>(platform::monotonic_ms() - start);
  t.ok = total == records * kRecord;
  if (sum == 0) say("");
  // The handle is let go first, since Windows may refuse to delete a file that is still open.
  f.reset();
  platform::delete_file(path);
  return t;
}

// Ratios are t over base: 300 ms against 200 ms prints 1.50x, and the baseline against itself
// 1.00x.
std::string line(const char* what, const Times& t, const Times& base, size_t records) {
  char text[256];
  std::snprintf(text, sizeof text,
                "%-30s write %7.0f ms (%.2fx)   read %7.0f ms (%.2fx)%s\n", what, t.write_ms,
                base.write_ms > 0 ? t.write_ms / base.write_ms : 0.0, t.read_ms,
                base.read_ms > 0 ? t.read_ms / base.read_ms : 0.0, t.ok ? "" : "   FAILED");
  std::string s = text;
  // Each record is written once and read once, hence the division by 2 * records: 50000 calls for
  // 1,000,000 records print 0.0250. Without calls the second line is left out.
  if (t.calls) {
    std::snprintf(text, sizeof text, "%-30s byte-stream calls per record: %.4f (%llu)\n", "",
                  static_cast<double>(t.calls) / static_cast<double>(2 * records),
                  static_cast<unsigned long long>(t.calls));
    s += text;
  }
  return s;
}

}  // namespace

int32_t module_records_benchmark(int32_t count, void** params) {
  if (count < 1) {
    say("usage: module_records_benchmark DIRECTORY [RECORDS] [raw|module|builtin]\n");
    return 1;
  }
  std::string dir = static_cast<const char*>(params[0]);
  size_t records =
      count > 1 ? std::strtoul(static_cast<const char*>(params[1]), nullptr, 10) : 1000000;
  std::string only = count > 2 ? static_cast<const char*>(params[2]) : "";
  Times base, module, builtin;
  if (only.empty() || only == "raw") base = raw(dir + "/bench_raw.dat", records);
  if (only.empty() || only == "module") module = through_extfh(dir + "/bench_module.dat", records, 3);
  if (only.empty() || only == "builtin")
    builtin = through_extfh(dir + "/bench_builtin.dat", records, 0);
  // With a single run there is nothing to compare, so no table is printed.
  if (!only.empty()) return 0;
  char head[128];
  std::snprintf(head, sizeof head, "%zu fixed %zu-byte records, record sequential\n", records,
                kRecord);
  std::string out = head;
  out += line("plain 4 KB write(2)/read(2)", base, base, records);
  char calls[128];
  // Worked out from the sizes, not counted: 100,000,000 bytes round up to 24415 blocks, once for
  // writing and once for reading, which gives 48830 / 2,000,000 = 0.0244.
  std::snprintf(calls, sizeof calls, "%-30s system calls per record: %.4f\n", "",
                2.0 * ((records * kRecord + 4095) / 4096) / static_cast<double>(2 * records));
  out += calls;
  out += line("EXTFH -> QXFH module", module, base, records);
  out += line("EXTFH -> built-in handler", builtin, base, records);
  say(out);
  return 0;
}

QX_MAIN_PROGRAM(module_records_benchmark)
