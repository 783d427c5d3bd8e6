// Random mutations of small valid indexed files, opened and read by every
// means: no crash, no sanitizer report, a status every time. The number of
// inputs is printed; QX_INDEXED_FUZZ sets it (default 2000).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "tests/filehandler/module/indexed/engine_fixture.h"

namespace {

using qxtest::Engine;
using qxtest::KeySpec;
namespace fh = qx::fh;

// Accepts two shapes: two characters starting with a digit, such as "00", or five starting with
// '9', such as "9/041".
bool is_status(const std::string& s) {
  return s.size() == 5 ? s[0] == '9' : s.size() == 2 && s[0] >= '0' && s[0] <= '9';
}

// The seed pair is built once and held in memory; each input damages a copy of one file, then runs
// 40 random operations if the open succeeds.
TEST(IndexedDamagedFiles, MutatedFilesGiveAStatusEveryTime) {
  qxtest::TempDir dir;
  std::vector<KeySpec> keys = {KeySpec{{{0, 6}}, false, 0x06},
                               KeySpec{{{6, 3}}, true, 0x07}, KeySpec{{{9, 4}}, false}};
  std::string data, index;
  {
    Engine e(dir.file("seed.dat"), 40, keys, 4, true, 13);
    ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
    // 37 shares no factor with 1000, so the 300 first keys are distinct but out of order; i % 9
    // makes the second key repeat. Records run from 18 to 37 bytes, within the 13 to 40 declared.
    for (int i = 0; i < 300; ++i) {
      char r[48];
      std::snprintf(r, sizeof r, "%06d%03d%04d%.*s", (i * 37) % 1000, i % 9, i, 5 + i % 20,
                    "abcdefghijklmnopqrstuvwxyz");
      ASSERT_EQ(e.write(r).substr(0, 1), "0");
    }
    ASSERT_EQ(e.close(), "00");
    ASSERT_EQ(e.open(fh::kOpOpenIo), "00");
    // The same formula finds every seventh record again, so the seed also holds deleted slots.
    for (int i = 0; i < 300; i += 7) {
      char r[8];
      std::snprintf(r, sizeof r, "%06d", (i * 37) % 1000);
      e.set_record(r);
      ASSERT_EQ(e.op(fh::kOpDelete), "00");
    }
    ASSERT_EQ(e.close(), "00");
    data = qxtest::read_file(e.data_name());
    index = qxtest::read_file(e.index_name());
  }
  const char* n_text = std::getenv("QX_INDEXED_FUZZ");
  int inputs = n_text ? std::atoi(n_text) : 2000;
  // One generator serves all inputs, and the draws an input takes depend on whether its open
  // succeeded, so a failing input must be reached by running those before it.
  std::mt19937 rng(2718);
  int statuses = 0;
  for (int n = 0; n < inputs; ++n) {
    std::string d = data, x = index;
    // Two inputs in three damage the index, the rest the data file; the other file stays intact.
    std::string& target = rng() % 3 ? x : d;
    int changes = 1 + rng() % 8;
    for (int c = 0; c < changes; ++c) {
      size_t at = rng() % target.size();
      switch (rng() % 4) {
        case 0: target[at] = static_cast<char>(rng()); break;
        case 1: target[at] ^= static_cast<char>(1 << (rng() % 8)); break;
        case 2: target[at] = rng() % 2 ? 0 : '\xFF'; break;
        default:
          if (rng() % 4 == 0) target.resize(at);
          break;
      }
      // A cut at 0 empties the string, and the next change would then take a remainder by zero.
      if (target.empty()) target = "x";
    }
    Engine e(dir.file("f.dat"), 40, keys, 4, true, 13);
    qxtest::write_file(e.data_name(), d);
    qxtest::write_file(e.index_name(), x);
    e.settings().key_check = false;
    std::string st = e.open(rng() % 2 ? fh::kOpOpenInput : fh::kOpOpenIo);
    ASSERT_TRUE(is_status(st)) << st;
    ++statuses;
    if (!e.is_open()) continue;
    static const uint16_t kReads[] = {fh::kOpReadNext, fh::kOpReadPrevious, fh::kOpReadRandom,
                                      fh::op(0xFA, 0xEB), fh::op(0xFA, 0xCC), fh::op(0xFA, 0xCA),
                                      fh::op(0xFA, 0xC9), fh::kOpWrite, fh::kOpDelete,
                                      fh::kOpRewrite};
    // Keys come from ranges wider than the seed's, so lookups both hit and miss.
    for (int r = 0; r < 40; ++r) {
      char rec[48];
      std::snprintf(rec, sizeof rec, "%06d%03d%04d", static_cast<int>(rng() % 1000),
                    static_cast<int>(rng() % 9), static_cast<int>(rng() % 400));
      e.set_record(rec);
      e.set_key(static_cast<uint16_t>(rng() % 3));
      // Addresses run from 128 to 8124 in steps of 4, whether or not a record starts there.
      qx::store_be32(e.fcd().record_address, 128 + 4 * (rng() % 2000));
      st = e.op(kReads[rng() % (sizeof kReads / sizeof kReads[0])]);
      ASSERT_TRUE(is_status(st)) << st;
      ++statuses;
    }
    st = e.close();
    ASSERT_TRUE(is_status(st)) << st;
  }
  std::printf("damaged files: %d inputs, %d statuses\n", inputs, statuses);
}

}  // namespace
