// A file of many records (100,000 here; QX_INDEXED_RECORDS sets the number,
// the soak script asks for 1,000,000): written in random order with an
// alternate key with duplicates, read back in order by both keys, and
// verified; the trees stay within 12 levels.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "filehandler/module/indexed/verifier.h"
#include "tests/filehandler/module/indexed/engine_fixture.h"

namespace {

using qxtest::Engine;
using qxtest::KeySpec;
namespace fh = qx::fh;

TEST(IndexedLargeFile, ManyRecordsInRandomOrder) {
  const char* n_text = std::getenv("QX_INDEXED_RECORDS");
  uint32_t n = n_text ? static_cast<uint32_t>(std::strtoul(n_text, nullptr, 10)) : 100000;
  const uint32_t prime = 1000003;  // above any count used; 7919 has no common factor with it
  qxtest::TempDir dir;
  Engine e(dir.file("big.dat"), 100, {KeySpec{{{0, 10}}}, KeySpec{{{10, 10}}, true, 0x07}});
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  char rec[128];
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t k = static_cast<uint32_t>((uint64_t(i) * 7919) % prime);
    std::snprintf(rec, sizeof rec, "%010u%010u%-80u", k, k % 100, i);
    ASSERT_EQ(e.write(rec).substr(0, 1), "0") << i;
  }
  ASSERT_EQ(e.close(), "00");
  double write_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  qx::fh::indexed::VerifyCounts counts;
  auto problems = qx::fh::indexed::verify_indexed_file(e.data_name(), e.index_name(), &counts);
  ASSERT_TRUE(problems.empty()) << qx::fh::indexed::describe(problems);
  EXPECT_EQ(counts.records, n);
  EXPECT_LE(counts.levels, 12u);
  ASSERT_EQ(e.open(fh::kOpOpenInput), "00");
  for (uint16_t key : {0, 1}) {
    e.set_record(std::string(20, '\0'));
    e.set_key(key);
    ASSERT_EQ(e.op(fh::op(0xFA, 0xEB)), "00");
    std::string last;
    uint32_t seen = 0;
    for (;;) {
      std::string st = e.op(fh::kOpReadNext);
      if (st == "10") break;
      ASSERT_EQ(st.substr(0, 1), "0");
      std::string k = e.record().substr(key * 10, 10);
      ASSERT_LE(last, k);
      last = k;
      ++seen;
    }
    EXPECT_EQ(seen, n) << key;
  }
  std::printf("large file: %u records written in %.2f s, %u levels, %u nodes\n", n, write_s,
              counts.levels, counts.nodes);
}

}  // namespace
