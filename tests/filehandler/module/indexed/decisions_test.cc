// Refusals that leave both files unchanged, nodes that grow on delete,
// split points, compression counts, the 2 GiB limit, shorter and moved
// records, free-slot reuse, damaged files, deleted slots behind entries,
// small caches, and a CLOSE whose writes fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "filehandler/module/indexed/byte_file.h"
#include "filehandler/module/indexed/node.h"
#include "filehandler/module/indexed/verifier.h"
#include "tests/filehandler/module/indexed/engine_fixture.h"

namespace {

using qxtest::Engine;
using qxtest::KeySpec;
namespace fh = qx::fh;
namespace ix = qx::fh::indexed;

// Both files, read while the engine may have them open (the tests that
// take snapshots open the files without deny modes, so that this works on
// every platform).
std::string snapshot(const Engine& e) {
  EXPECT_FALSE(qxtest::read_file(e.index_name()).empty());
  return qxtest::read_file(e.data_name()) + "|" + qxtest::read_file(e.index_name());
}

void expect_sound(const Engine& e) {
  auto problems = ix::verify_indexed_file(e.data_name(), e.index_name());
  EXPECT_TRUE(problems.empty()) << ix::describe(problems);
}

std::string key10(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "%010d", i);
  return b;
}

TEST(IndexedDecisions, RefusedWriteOnALaterKeyLeavesBothFilesUnchanged) {
  qxtest::TempDir dir;
  Engine e(dir.file("a.dat"), 12, {KeySpec{{{0, 4}}}, KeySpec{{{4, 4}}, true}, KeySpec{{{8, 4}}}});
  e.settings().write_through = true;  // every change is on disk at once
  e.settings().deny = 3;
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  ASSERT_EQ(e.write("0001AAAAxxxx"), "00");
  std::string before = snapshot(e);
  EXPECT_EQ(e.write("0002AAAAxxxx"), "22");  // new prime key, taken third key
  EXPECT_EQ(snapshot(e), before);
  ASSERT_EQ(e.close(), "00");
  expect_sound(e);
}

TEST(IndexedDecisions, OccurrenceWrapRefusedBeforeAnyChange) {
  qxtest::TempDir dir;
  Engine e(dir.file("o.dat"), 12, {KeySpec{{{0, 6}}}, KeySpec{{{6, 2}}, true, 0x07}});
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  char rec[16];
  for (int i = 0; i < 65535; ++i) {
    std::snprintf(rec, sizeof rec, "%06dQQ", i);
    ASSERT_EQ(e.write(rec).substr(0, 1), "0") << i;
  }
  ASSERT_EQ(e.close(), "00");
  e.settings().write_through = true;
  e.settings().deny = 3;
  ASSERT_EQ(e.open(fh::kOpOpenIo), "00");
  std::string before = snapshot(e);
  EXPECT_EQ(e.write("999999QQ"), "9/047");
  EXPECT_EQ(snapshot(e), before);
  EXPECT_EQ(e.write("999999QR"), "00");
  ASSERT_EQ(e.close(), "00");
  expect_sound(e);
}

TEST(IndexedDecisions, TreeHeightLimitRefusedBeforeAnyChange) {
  qxtest::TempDir dir;
  Engine e(dir.file("h.dat"), 10, {KeySpec{{{0, 10}}}});
  e.settings().max_levels = 2;
  e.settings().deny = 3;
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  int i = 0;
  std::string st;
  for (; i < 5000; ++i) {
    st = e.write(key10(i));
    if (st != "00") break;
  }
  EXPECT_EQ(st, "9/047");
  ASSERT_EQ(e.close(), "00");
  ASSERT_EQ(e.open(fh::kOpOpenIo), "00");
  std::string before = snapshot(e);
  EXPECT_EQ(e.write(key10(i)), "9/047");
  EXPECT_EQ(snapshot(e), before);
  EXPECT_GT(i, 36);  // more than one node's worth went in
  ASSERT_EQ(e.close(), "00");
  expect_sound(e);
  ASSERT_EQ(e.open(fh::kOpOpenInput), "00");
  for (int j = 0; j < i; ++j) ASSERT_EQ(e.op(fh::kOpReadNext), "00");
  EXPECT_EQ(e.op(fh::kOpReadNext), "10");
}

// Keys 0000000000, "A" + 9 spaces, "A" + 8 spaces + "X" with leading and
// trailing compression: removing the middle one makes the last one 2 bytes
// longer. With the node filled to within 2 bytes of its end the delete
// must split it.
TEST(IndexedDecisions, DeleteThatGrowsAFullNodeSplitsIt) {
  ix::NodeCodec c;
  c.node_size = 512;
  c.key_length = 10;
  c.leading = c.trailing = true;
  std::vector<std::string> keys = {"0000000000", "A         ", "A        X"};
  uint32_t used = 2;
  const uint8_t* prev = nullptr;
  for (auto& k : keys) {
    used += c.entry_size(reinterpret_cast<const uint8_t*>(k.data()), prev);
    prev = reinterpret_cast<const uint8_t*>(k.data());
  }
  // Fillers after them: one that shares a chosen part of the last key,
  // then consecutive numbers, chosen so that the node ends 1 or 0 bytes
  // short of its limit.
  std::vector<std::string> fillers;
  bool landed = false;
  for (int v = 0; v < 8 && !landed; ++v) {
    for (int m = 1; m < 80 && !landed; ++m) {
      std::vector<std::string> f;
      f.push_back("A" + std::string(8 - v, ' ') + std::string(v + 1, 'Y'));
      for (int i = 0; i < m; ++i) {
        std::string n = std::to_string(i);
        f.push_back("B" + std::string(9 - n.size(), '0') + n);
      }
      uint32_t u = used;
      std::string last = keys.back();
      for (auto& k : f) {
        u += c.entry_size(reinterpret_cast<const uint8_t*>(k.data()),
                          reinterpret_cast<const uint8_t*>(last.data()));
        last = k;
      }
      if (u + 1 >= c.limit() && u <= c.limit()) {
        fillers = f;
        used = u;
        landed = true;
      }
    }
  }
  ASSERT_GE(used, c.limit() - 1);
  ASSERT_LE(used, c.limit());
  qxtest::TempDir dir;
  Engine e(dir.file("g.dat"), 10, {KeySpec{{{0, 10}}, false, 0x06}});
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  for (auto& k : keys) ASSERT_EQ(e.write(k), "00");
  for (auto& f : fillers) ASSERT_EQ(e.write(f), "00");
  ASSERT_EQ(e.close(), "00");
  std::string idx = qxtest::read_file(e.index_name());
  ASSERT_EQ(qx::load_be16(idx.data() + 1024) & 0x7FFF, used);  // still one full leaf
  ASSERT_EQ(e.open(fh::kOpOpenIo), "00");
  e.set_record(keys[1]);
  ASSERT_EQ(e.op(fh::kOpDelete), "00");
  ASSERT_EQ(e.close(), "00");
  idx = qxtest::read_file(e.index_name());
  EXPECT_EQ(idx[1024 + 509] & 0x7F, 1);  // the root split
  expect_sound(e);
  ASSERT_EQ(e.open(fh::kOpOpenInput), "00");
  size_t n = 0;
  while (e.op(fh::kOpReadNext) == "00") ++n;
  EXPECT_EQ(n, keys.size() - 1 + fillers.size());
}

TEST(IndexedDecisions, SplitKeepsAnEntryOnEachSideAndBothHalvesFit) {
  ix::NodeCodec c;
  c.node_size = 512;
  c.key_length = 120;
  c.leading = c.trailing = true;
  ix::Node n(&c, 1024, 0);
  // Many small entries (sharing all but the last byte), then big ones: a
  // boundary at the byte target would leave the upper half, whose first
  // entry is written in full, too big.
  std::string k(120, 'a');
  uint32_t i = 0;
  for (; i < 30; ++i) {
    k[119] = static_cast<char>('a' + i);
    n.insert(i, reinterpret_cast<const uint8_t*>(k.data()), 0, 1000 + i);
  }
  for (char big = 'b'; big <= 'e'; ++big, ++i) {
    std::string b(120, big);
    n.insert(i, reinterpret_cast<const uint8_t*>(b.data()), 0, 2000 + i);
  }
  ASSERT_TRUE(n.overflows());
  uint32_t s = ix::choose_split(n, 2 + 2 * 124 + 1);
  ASSERT_GE(s, 1u);
  ASSERT_LT(s, n.count());
  ix::Node lower(&c, 512, 0);
  n.split_lower_into(s, &lower);
  EXPECT_FALSE(lower.overflows());
  EXPECT_FALSE(n.overflows());
  // A target past every boundary still leaves one entry above.
  ix::Node two(&c, 1024, 0);
  two.insert(0, reinterpret_cast<const uint8_t*>(std::string(120, 'x').data()), 0, 1);
  two.insert(1, reinterpret_cast<const uint8_t*>(std::string(120, 'y').data()), 0, 2);
  EXPECT_EQ(ix::choose_split(two, 100000), 1u);
}

TEST(IndexedDecisions, CompressionCountsCappedAndCheckedOnRead) {
  qxtest::TempDir dir;
  Engine e(dir.file("z.dat"), 300, {KeySpec{{{0, 300}}, false, 0x06}});
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  std::string a(300, ' '), b(300, 'q'), c(300, 'q');
  b[290] = 'r';
  c[299] = 'z';
  std::string spaces_then(300, ' ');
  spaces_then[0] = 'q';
  for (auto& r : {a, spaces_then, c, b}) ASSERT_EQ(e.write(r), "00");
  ASSERT_EQ(e.close(), "00");
  expect_sound(e);
  ASSERT_EQ(e.open(fh::kOpOpenInput), "00");
  for (auto& r : {a, spaces_then, c, b}) {
    ASSERT_EQ(e.op(fh::kOpReadNext), "00");
    EXPECT_EQ(e.record(), r);
  }
  ASSERT_EQ(e.close(), "00");
  // Damage: the second entry's counts say 200 + 200 bytes of a 300-byte
  // key. The first entry (300 spaces) is 2 + 45 + 4 bytes: 255 spaces cut.
  std::string idx = qxtest::read_file(e.index_name());
  uint32_t root = 2 * 4096;
  ASSERT_EQ(static_cast<uint8_t>(idx[root + 3]), 255);
  idx[root + 2 + 51] = static_cast<char>(200);
  idx[root + 2 + 52] = static_cast<char>(200);
  qxtest::write_file(e.index_name(), idx);
  ASSERT_EQ(e.open(fh::kOpOpenInput), "00");
  EXPECT_EQ(e.op(fh::kOpReadNext), "9/041");
}

TEST(IndexedDecisions, AddressesAtTwoGigabytesRefusedBeforeAnyChange) {
  qxtest::TempDir dir;
  Engine e(dir.file("big.dat"), 12, {KeySpec{{{0, 4}}}});
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  ASSERT_EQ(e.write("0001"), "00");
  ASSERT_EQ(e.close(), "00");
  struct Case {
    uint32_t field;  // node-0 offset patched
    uint32_t value;
    bool index;      // which file to lengthen
  } cases[] = {{132, 0x80000000u, false}, {124, 0x80000000u - 512, true}};
  std::string data0 = qxtest::read_file(e.data_name()), index0 = qxtest::read_file(e.index_name());
  for (const Case& c : cases) {
    qxtest::write_file(e.data_name(), data0);
    std::string idx = index0;
    qx::store_be32(&idx[c.field], c.value);
    qxtest::write_file(e.index_name(), idx);
    {
      ix::ByteFile f;
      ASSERT_EQ(f.open(c.index ? e.index_name() : e.data_name(), false, true, false), 0);
      uint8_t z = 0;
      ASSERT_EQ(f.write(c.value - 1, &z, 1), 0);
    }
    e.settings().write_through = true;
    ASSERT_EQ(e.open(fh::kOpOpenIo), "00");
    ASSERT_EQ(e.write("0002"), "24") << c.field;
    ASSERT_EQ(e.close(), "00");
    std::string idx_after(512, 0);
    {
      ix::ByteFile f;
      ASSERT_EQ(f.open(e.index_name(), false, false, false), 0);
      ASSERT_EQ(f.read(0, &idx_after[0], 512), 0);
    }
    EXPECT_EQ(qx::load_be32(&idx_after[c.field]), c.value);
    EXPECT_EQ(qx::load_be32(&idx_after[c.field == 132 ? 124 : 132]),
              qx::load_be32(&index0[c.field == 132 ? 124 : 132]));
    std::remove(e.data_name().c_str());
    std::remove(e.index_name().c_str());
  }
}

uint8_t slot_type(const Engine& e, uint32_t at) {
  std::string d = qxtest::read_file(e.data_name());
  return static_cast<uint8_t>(d[at]) >> 4;
}

TEST(IndexedDecisions, ShorterRecordsAndRecordsMovedTwice) {
  qxtest::TempDir dir;
  Engine e(dir.file("v.dat"), 100, {KeySpec{{{0, 4}}}}, 3, true, 4);
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  ASSERT_EQ(e.write("0001" + std::string(46, 'a')), "00");  // 50 bytes: slot of 52 at 128
  ASSERT_EQ(e.write("0002" + std::string(46, 'b')), "00");  // at 180
  ASSERT_EQ(e.close(), "00");
  e.fcd().access_mode = 4;
  ASSERT_EQ(e.open(fh::kOpOpenIo), "00");
  struct Case {
    size_t length;
    uint8_t home_type;
  } cases[] = {{49, 4}, {40, 5}, {47, 4}, {46, 5}, {51, 6}, {80, 6}, {100, 6}, {30, 6}};
  for (const Case& c : cases) {
    std::string rec = "0001" + std::string(c.length - 4, 'x');
    ASSERT_EQ(e.rewrite(rec), "00") << c.length;
    ASSERT_EQ(e.close(), "00");
    EXPECT_EQ(slot_type(e, 128), c.home_type) << c.length;
    expect_sound(e);
    ASSERT_EQ(e.open(fh::kOpOpenIo), "00");
    e.set_record("0001");
    ASSERT_EQ(e.op(fh::kOpReadRandom), "00") << c.length;
    EXPECT_EQ(e.record(), rec);
    EXPECT_EQ(e.record_address(), 128u);
  }
  ASSERT_EQ(e.close(), "00");
}

TEST(IndexedDecisions, FreeSlotReuseKeepsTheSlotChain) {
  qxtest::TempDir dir;
  Engine e(dir.file("f.dat"), 100, {KeySpec{{{0, 4}}}}, 4, true, 4);
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  for (int i = 0; i < 6; ++i)
    ASSERT_EQ(e.write("000" + std::to_string(i) + std::string(40, 'a' + i)), "00");
  ASSERT_EQ(e.close(), "00");
  e.fcd().access_mode = 4;
  ASSERT_EQ(e.open(fh::kOpOpenIo), "00");
  for (const char* k : {"0001", "0003", "0004"}) {
    e.set_record(k);
    ASSERT_EQ(e.op(fh::kOpDelete), "00");
  }
  // Exact fit, a remainder split off, a remainder too small to stand alone.
  ASSERT_EQ(e.write("0007" + std::string(40, 'x')), "00");
  ASSERT_EQ(e.write("0008" + std::string(10, 'y')), "00");
  ASSERT_EQ(e.write("0009" + std::string(36, 'z')), "00");
  ASSERT_EQ(e.close(), "00");
  expect_sound(e);
  ASSERT_EQ(e.open(fh::kOpOpenInput), "00");
  std::vector<std::string> seen;
  std::string st = e.op(fh::op(0xFA, 0xCC));
  while (st == "00") {
    seen.push_back(e.record().substr(0, 4));
    st = e.op(fh::op(0xFA, 0xCA));
  }
  EXPECT_EQ(st, "10");
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"0000", "0002", "0005", "0007", "0008", "0009"}));
}

TEST(IndexedDecisions, DamagedFilesGiveStatuses) {
  qxtest::TempDir dir;
  Engine e(dir.file("t.dat"), 20, {KeySpec{{{0, 4}}}});
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  ASSERT_EQ(e.write("0001"), "00");
  ASSERT_EQ(e.write("0002"), "00");
  ASSERT_EQ(e.close(), "00");
  std::string data = qxtest::read_file(e.data_name()), idx = qxtest::read_file(e.index_name());
  // A used length past the node's end.
  std::string bad = idx;
  qx::store_be16(&bad[1024], 0x0200);
  qxtest::write_file(e.index_name(), bad);
  ASSERT_EQ(e.open(fh::kOpOpenInput), "00");
  EXPECT_EQ(e.op(fh::kOpReadNext), "9/041");
  ASSERT_EQ(e.close(), "00");
  qxtest::write_file(e.index_name(), idx);
  // A data file cut inside the second record, with node 0 trusting it.
  std::string cut = data.substr(0, data.size() - 10);
  qxtest::write_file(e.data_name(), cut);
  bad = idx;
  qx::store_be32(&bad[132], static_cast<uint32_t>(cut.size()));
  qxtest::write_file(e.index_name(), bad);
  ASSERT_EQ(e.open(fh::kOpOpenInput), "00");
  e.set_record("0002");
  EXPECT_EQ(e.op(fh::kOpReadRandom), "9/018");
  ASSERT_EQ(e.close(), "00");
  qxtest::write_file(e.data_name(), data);
  qxtest::write_file(e.index_name(), idx);
  // Key definition blocks that cannot be right.
  struct Block {
    std::vector<KeySpec> keys;
    const char* why;
  } blocks[] = {{{KeySpec{{{0, 0}}}}, "part of length 0"},
                {{KeySpec{{{18, 4}}}}, "part past the record"},
                {{}, "no keys"}};
  for (const Block& b : blocks) {
    Engine o(dir.file("b.dat"), 20, b.keys);
    EXPECT_EQ(o.open(fh::kOpOpenOutput), "39") << b.why;
  }
  // A key description too long for a node: 120 one-byte parts.
  KeySpec many;
  for (uint32_t i = 0; i < 120; ++i) many.parts.push_back({i, 1});
  Engine o(dir.file("c.dat"), 120, {many});
  EXPECT_EQ(o.open(fh::kOpOpenOutput), "39");
}

TEST(IndexedDecisions, EntryLeadingToADeletedSlotIsNeverARecord) {
  for (bool fast : {true, false}) {
    qxtest::TempDir dir;
    Engine e(dir.file("r.dat"), 20, {KeySpec{{{0, 4}}}});
    e.settings().fast_read = fast;
    ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
    ASSERT_EQ(e.write("0001 first"), "00");
    ASSERT_EQ(e.write("0002 second"), "00");
    ASSERT_EQ(e.close(), "00");
    std::string data = qxtest::read_file(e.data_name());
    data[128] = static_cast<char>((data[128] & 0x0F) | 0x20);  // the first slot marked free
    qxtest::write_file(e.data_name(), data);
    ASSERT_EQ(e.open(fh::kOpOpenInput), "00");
    e.set_record("0001");
    EXPECT_EQ(e.op(fh::kOpReadRandom), "9/041");
    EXPECT_EQ(e.op(fh::op(0xFA, 0xEB)), "00");
    EXPECT_EQ(e.op(fh::kOpReadNext), "9/041");
    e.set_record("0002");
    EXPECT_EQ(e.op(fh::kOpReadRandom), "00");
  }
}

TEST(IndexedDecisions, TwoBufferCacheWithDeepTreesAndReopenedFiles) {
  qxtest::TempDir dir;
  Engine e(dir.file("q.dat"), 30, {KeySpec{{{0, 10}}}, KeySpec{{{10, 10}}, true, 0x07}});
  e.settings().index_cache = 100;  // two buffers
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  for (int i = 0; i < 3000; ++i) {
    std::string r = key10((i * 7919) % 3000) + key10(i % 7);
    ASSERT_EQ(e.write(r).substr(0, 1), "0") << i;
  }
  ASSERT_EQ(e.close(), "00");
  expect_sound(e);
  // Another file of the same node size takes the first one's place on
  // disk: nothing read before may come back from the cache.
  Engine o(dir.file("q2.dat"), 30, {KeySpec{{{0, 10}}}, KeySpec{{{10, 10}}, true, 0x07}});
  o.settings().index_cache = 100;
  ASSERT_EQ(o.open(fh::kOpOpenOutput), "00");
  ASSERT_EQ(o.write(key10(5) + "other     "), "00");
  ASSERT_EQ(o.close(), "00");
  ASSERT_EQ(e.open(fh::kOpOpenInput), "00");
  e.set_record(key10(5));
  ASSERT_EQ(e.op(fh::kOpReadRandom), "00");
  ASSERT_EQ(e.close(), "00");
  qxtest::write_file(e.data_name(), qxtest::read_file(o.data_name()));
  qxtest::write_file(e.index_name(), qxtest::read_file(o.index_name()));
  ASSERT_EQ(e.open(fh::kOpOpenInput), "00");
  e.set_record(key10(5));
  ASSERT_EQ(e.op(fh::kOpReadRandom), "00");
  EXPECT_EQ(e.record().substr(10, 5), "other");
  e.set_record(key10(6));
  EXPECT_EQ(e.op(fh::kOpReadRandom), "23");
}

TEST(IndexedDecisions, CloseWhoseWritesFailLeavesTheFileMarkedUnfinished) {
  qxtest::TempDir dir;
  Engine e(dir.file("u.dat"), 20, {KeySpec{{{0, 4}}}});
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  for (int i = 0; i < 200; ++i) ASSERT_EQ(e.write(std::to_string(1000 + i)), "00");
  ix::ByteFile::fail_write_number(1);  // the first node written back at CLOSE
  EXPECT_EQ(e.close(), "9/007");
  ix::ByteFile::fail_write_number(0);
  std::string idx = qxtest::read_file(e.index_name());
  EXPECT_EQ(qx::load_be16(&idx[6]), 1);
  EXPECT_EQ(e.open(fh::kOpOpenInput), "9/041");
}

}  // namespace
