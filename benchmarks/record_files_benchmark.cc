// record_files_benchmark WORKLOAD N
//
// One workload of the peer benchmark kit, through EXTFH, in the current
// directory, with the kit's record image and key orders:
//
//   rel-rand-write  relative, random access, OPEN OUTPUT, WRITE N records at
//                   relative key (i x 7919) mod P
//   rel-rand-read   OPEN INPUT, READ by relative key in the kit's read
//                   order, every record checked
//   rs-write        record sequential, WRITE N fixed 100-byte records
//   ls-write        line sequential, WRITE N lines of 80 characters
//
// P is the smallest prime above N other than 7919 and 104729. Any status
// other than "00", or a record that is not the one written, ends the
// program with exit code 1. It prints the workload, N and its own time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filehandler/fcd.h"
#include "filehandler/frontend/extfh.h"
#include "platform/handle.h"
#include "platform/time.h"
#include "runtime/big_endian.h"
#include "runtime/main_program.h"

namespace {

using namespace qx::fh;

const char kFill[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz-PAYLOAD";

void say(const std::string& text) {
  platform::write_all(platform::std_handle(platform::StdStream::kOutput), text.data(), text.size());
}

bool is_prime(uint32_t c) {
  if (c < 2) return false;
  for (uint32_t d = 2; static_cast<uint64_t>(d) * d <= c; ++d)
    if (c % d == 0) return false;
  return true;
}

uint32_t prime_above(uint32_t n) {
  uint32_t c = n + 1;
  while (!is_prime(c) || c == 7919 || c == 104729) ++c;
  return c;
}

void digits(uint8_t* at, uint32_t value) {
  for (int i = 9; i >= 0; --i, value /= 10) at[i] = static_cast<uint8_t>('0' + value % 10);
}

class File {
 public:
  File(const char* name, uint8_t organisation, uint8_t access, uint16_t length)
      : name_(name), record_(length, ' ') {
    name_ += ' ';
    std::memset(&fcd_, 0, sizeof fcd_);
    fcd_.organisation = organisation;
    fcd_.access_mode = static_cast<uint8_t>(0x80 | access);
    fcd_.open_mode = kClosed;
    fcd_.status_type = kStatusAnsi85;
    qx::store_be16(fcd_.name_length, static_cast<uint16_t>(name_.size()));
    qx::store_be16(fcd_.max_record_length, length);
    qx::store_be16(fcd_.record_length, length);
    fcd_.record_area = record_.data();
    fcd_.file_name = name_.data();
  }
  bool run(uint16_t code, const char* what) {
    uint8_t bytes[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    EXTFH(bytes, &fcd_);
    if (fcd_.status[0] == '0' && fcd_.status[1] == '0') return true;
    char text[96];
    std::snprintf(text, sizeof text, "unexpected status %c%c on %s\n", fcd_.status[0],
                  fcd_.status[0] == '9' ? '?' : fcd_.status[1], what);
    say(text);
    return false;
  }
  void key(uint32_t k) { qx::store_be32(fcd_.relative_key, k); }
  uint8_t* record() { return record_.data(); }

 private:
  std::string name_;
  std::vector<uint8_t> record_;
  Fcd fcd_;
};

// The kit's 100-byte record: key, i mod 100, i, payload.
void fill_record(uint8_t* r, uint32_t key, uint32_t i) {
  digits(r, key);
  digits(r + 10, i % 100);
  digits(r + 20, i);
  std::memcpy(r + 30, kFill, 70);
}

bool rel_rand_write(uint32_t n) {
  uint32_t p = prime_above(n), k = 0;
  File f("rel.dat", kRelative, 4, 100);
  if (!f.run(kOpOpenOutput, "OPEN OUTPUT")) return false;
  for (uint32_t i = 1; i <= n; ++i) {
    k += 7919 % p;
    if (k >= p) k -= p;
    f.key(k);
    fill_record(f.record(), k, i);
    if (!f.run(kOpWrite, "WRITE")) return false;
  }
  return f.run(kOpClose, "CLOSE");
}

bool rel_rand_read(uint32_t n) {
  uint32_t p = prime_above(n), j = 0, step = 104729 % p;
  File f("rel.dat", kRelative, 4, 100);
  if (!f.run(kOpOpenInput, "OPEN INPUT")) return false;
  for (uint32_t i = 1; i <= n; ++i) {
    do {
      j += step;
      if (j >= p) j -= p;
    } while (j > n);
    uint32_t k = static_cast<uint32_t>(static_cast<uint64_t>(j) * (7919 % p) % p);
    f.key(k);
    if (!f.run(kOpReadRandom, "READ KEY")) return false;
    uint8_t want[20];
    digits(want, k);
    digits(want + 10, j);
    if (std::memcmp(f.record(), want, 10) != 0 || std::memcmp(f.record() + 20, want + 10, 10) != 0) {
      say("wrong data on READ KEY\n");
      return false;
    }
  }
  return f.run(kOpClose, "CLOSE");
}

bool rs_write(uint32_t n) {
  File f("rs.dat", kRecordSequential, 0, 100);
  if (!f.run(kOpOpenOutput, "OPEN OUTPUT")) return false;
  for (uint32_t i = 1; i <= n; ++i) {
    fill_record(f.record(), i, i);
    if (!f.run(kOpWrite, "WRITE")) return false;
  }
  return f.run(kOpClose, "CLOSE");
}

bool ls_write(uint32_t n) {
  File f("ls.txt", kLineSequential, 0, 80);
  if (!f.run(kOpOpenOutput, "OPEN OUTPUT")) return false;
  std::memcpy(f.record() + 10, kFill, 70);
  for (uint32_t i = 1; i <= n; ++i) {
    digits(f.record(), i);
    if (!f.run(kOpWrite, "WRITE")) return false;
  }
  return f.run(kOpClose, "CLOSE");
}

}  // namespace

int32_t record_files_benchmark(int32_t count, void** params) {
  if (count < 2) {
    say("usage: record_files_benchmark WORKLOAD N\n");
    return 2;
  }
  std::string workload = static_cast<const char*>(params[0]);
  uint32_t n = static_cast<uint32_t>(std::strtoul(static_cast<const char*>(params[1]), nullptr, 10));
  if (n == 0) return 2;
  uint64_t start = platform::monotonic_ms();
  bool good;
  if (workload == "rel-rand-write") good = rel_rand_write(n);
  else if (workload == "rel-rand-read") good = rel_rand_read(n);
  else if (workload == "rs-write") good = rs_write(n);
  else if (workload == "ls-write") good = ls_write(n);
  else return 2;
  if (!good) return 1;
  char text[128];
  std::snprintf(text, sizeof text, "%s: ok N=%u in %llu ms\n", workload.c_str(), n,
                static_cast<unsigned long long>(platform::monotonic_ms() - start));
  say(text);
  return 0;
}

QX_MAIN_PROGRAM(record_files_benchmark)
