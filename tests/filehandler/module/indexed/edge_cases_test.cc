// Node sizes, key limits, sequence errors, duplicates, START past the end,
// REWRITE of the prime key, key checks, a missing index, split shapes.
#include <gtest/gtest.h>

#include "filehandler/module/indexed/verifier.h"
#include "tests/filehandler/module/indexed/engine_fixture.h"

namespace {

using qxtest::Engine;
using qxtest::KeySpec;
namespace fh = qx::fh;

// The header holds the node size less 2 as a big-endian number at offset 174, so a stored 510
// means 512.
uint32_t node_size_of(const std::string& index) {
  std::string n0 = qxtest::read_file(index);
  return qx::load_be16(n0.data() + 174) + 2u;
}

// With setting 0 the largest key decides, and the pairs 120/121 and 248/249 sit on either side of
// a step. Settings 4 and 4096 both give 4096, and 2 gives 1024, but a key too long for the chosen
// size still gets the larger one.
TEST(IndexedEdges, NodeSizeByLargestKeyAndSetting) {
  struct Case {
    uint32_t key;
    uint32_t setting;
    uint32_t want;
  } cases[] = {{120, 0, 512}, {121, 0, 1024}, {248, 0, 1024}, {249, 0, 4096},
               {120, 4, 4096}, {10, 4096, 4096}, {120, 2, 1024}, {249, 2, 4096}};
  for (const Case& c : cases) {
    qxtest::TempDir dir;
    Engine e(dir.file("n.dat"), 300, {KeySpec{{{0, c.key}}}});
    e.settings().node_size = c.setting;
    ASSERT_EQ(e.open(fh::kOpOpenOutput), "00") << c.key;
    ASSERT_EQ(e.close(), "00");
    EXPECT_EQ(node_size_of(e.index_name()), c.want) << c.key << " " << c.setting;
  }
}

// The limit is 1016 bytes in both formats; only the status for a longer key differs.
TEST(IndexedEdges, KeyLengthLimit) {
  struct Case {
    uint32_t length;
    uint8_t format;
    const char* want;
  } cases[] = {{1016, 3, "00"}, {1017, 3, "39"}, {1017, 4, "9/161"}, {1016, 4, "00"}};
  for (const Case& c : cases) {
    qxtest::TempDir dir;
    Engine e(dir.file("l.dat"), 1100, {KeySpec{{{0, c.length}}}}, c.format);
    EXPECT_EQ(e.open(fh::kOpOpenOutput), c.want) << c.length;
    // The refused cases have no open file, so there is nothing to write to or close.
    if (e.is_open()) {
      EXPECT_EQ(e.write(std::string(1100, 'x')), "00");
      EXPECT_EQ(e.close(), "00");
    }
  }
}

TEST(IndexedEdges, SequentialWriteOutOfOrder) {
  qxtest::TempDir dir;
  Engine e(dir.file("s.dat"), 8, {KeySpec{{{0, 4}}}});
  // Mode 0 is sequential access, where each WRITE needs a higher prime key than the one before.
  e.fcd().access_mode = 0;
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  EXPECT_EQ(e.write("0001"), "00");
  EXPECT_EQ(e.write("0003"), "00");
  EXPECT_EQ(e.write("0002"), "21");
  ASSERT_EQ(e.close(), "00");
  ASSERT_EQ(e.open(fh::kOpOpenInput), "00");
  EXPECT_EQ(e.op(fh::kOpReadNext), "00");
  EXPECT_EQ(e.op(fh::kOpReadNext), "00");
  // Exactly two records come back, so the refused "0002" left nothing behind.
  EXPECT_EQ(e.op(fh::kOpReadNext), "10");
}

TEST(IndexedEdges, DuplicatesInWriteOrder) {
  qxtest::TempDir dir;
  Engine e(dir.file("d.dat"), 8, {KeySpec{{{0, 4}}}, KeySpec{{{4, 2}}, true}});
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  // The higher prime key is written first, so write order and prime key order differ and the reads
  // below can tell which one the duplicates follow.
  EXPECT_EQ(e.write("0009QQ.1"), "00");
  EXPECT_EQ(e.write("0001QQ.2"), "02");
  ASSERT_EQ(e.close(), "00");
  ASSERT_EQ(e.open(fh::kOpOpenInput), "00");
  e.set_record("    QQ");
  e.set_key(1);
  ASSERT_EQ(e.op(fh::op(0xFA, 0xE9)), "00");
  // "02" because another "QQ" follows; the last one gives "00".
  EXPECT_EQ(e.op(fh::kOpReadNext), "02");
  EXPECT_EQ(e.record(), "0009QQ.1");
  EXPECT_EQ(e.op(fh::kOpReadNext), "00");
  EXPECT_EQ(e.record(), "0001QQ.2");
  EXPECT_EQ(e.op(fh::kOpReadNext), "10");
  // Turning round at the end of the file delivers the last record again, now with "02" because its
  // duplicate lies in the direction of reading.
  EXPECT_EQ(e.op(fh::kOpReadPrevious), "02");
  EXPECT_EQ(e.record(), "0001QQ.2");
}

TEST(IndexedEdges, StartPastTheEndThenReadNext) {
  qxtest::TempDir dir;
  Engine e(dir.file("p.dat"), 8, {KeySpec{{{0, 4}}}});
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  ASSERT_EQ(e.write("0001"), "00");
  ASSERT_EQ(e.close(), "00");
  ASSERT_EQ(e.open(fh::kOpOpenInput), "00");
  e.set_record("0002");
  EXPECT_EQ(e.op(fh::op(0xFA, 0xEB)), "23");
  // The failed START leaves no position, so the read gives "46" and not the "10" of an ordinary
  // end of file.
  EXPECT_EQ(e.op(fh::kOpReadNext), "46");
  EXPECT_EQ(e.op(fh::kOpGetPosition), "46");
}

TEST(IndexedEdges, RewriteWithAnotherPrimeKey) {
  qxtest::TempDir dir;
  Engine e(dir.file("r.dat"), 8, {KeySpec{{{0, 4}}}});
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  ASSERT_EQ(e.write("0001aaaa"), "00");
  ASSERT_EQ(e.write("0002bbbb"), "00");
  ASSERT_EQ(e.close(), "00");
  e.fcd().access_mode = 0;
  ASSERT_EQ(e.open(fh::kOpOpenIo), "00");
  // In sequential access REWRITE replaces the record just read, and none has been read yet.
  EXPECT_EQ(e.rewrite("0001xxxx"), "43");
  ASSERT_EQ(e.op(fh::kOpReadNext), "00");
  // The record read was "0001", so a different prime key is refused.
  EXPECT_EQ(e.rewrite("0002xxxx"), "21");
  ASSERT_EQ(e.close(), "00");
  e.fcd().access_mode = 4;
  ASSERT_EQ(e.open(fh::kOpOpenIo), "00");
  // In mode 4 the record is found by the prime key in the record area and needs no read first; a
  // key that is not in the file gives "23".
  EXPECT_EQ(e.rewrite("0002yyyy"), "00");
  EXPECT_EQ(e.rewrite("0003zzzz"), "23");
  e.set_record("0002");
  ASSERT_EQ(e.op(fh::kOpReadRandom), "00");
  EXPECT_EQ(e.record(), "0002yyyy");
  // Shows that neither refused REWRITE touched the first record.
  e.set_record("0001");
  ASSERT_EQ(e.op(fh::kOpReadRandom), "00");
  EXPECT_EQ(e.record(), "0001aaaa");
}

TEST(IndexedEdges, KeyCheckAtOpen) {
  qxtest::TempDir dir;
  Engine e(dir.file("k.dat"), 8, {KeySpec{{{0, 4}}}, KeySpec{{{4, 2}}, true}});
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  ASSERT_EQ(e.close(), "00");
  // One block differs from the file in the length of the alternate key, the other only in whether
  // it allows duplicates; each is refused with "39".
  std::vector<uint8_t> other = qxtest::key_block({KeySpec{{{0, 4}}}, KeySpec{{{4, 3}}, true}});
  std::vector<uint8_t> nodup = qxtest::key_block({KeySpec{{{0, 4}}}, KeySpec{{{4, 2}}, false}});
  e.fcd().key_definition = other.data();
  EXPECT_EQ(e.open(fh::kOpOpenInput), "39");
  e.fcd().key_definition = nodup.data();
  EXPECT_EQ(e.open(fh::kOpOpenInput), "39");
  // With this option the difference in duplicates alone no longer stops the open. The key_check
  // setting below gives the same result with the option cleared.
  e.fcd().record_options |= 0x04;
  EXPECT_EQ(e.open(fh::kOpOpenInput), "00");
  ASSERT_EQ(e.close(), "00");
  e.fcd().record_options = 0;
  e.settings().key_check = false;
  EXPECT_EQ(e.open(fh::kOpOpenInput), "00");
}

TEST(IndexedEdges, MissingFiles) {
  qxtest::TempDir dir;
  Engine e(dir.file("m.dat"), 8, {KeySpec{{{0, 4}}}});
  EXPECT_EQ(e.open(fh::kOpOpenInput), "35");
  // Stays set for the rest of the test. A missing file then opens with "05": for input it reads as
  // empty, for I-O it can be written to.
  e.fcd().file_options |= fh::kFileOptional;
  EXPECT_EQ(e.open(fh::kOpOpenInput), "05");
  EXPECT_EQ(e.op(fh::kOpReadNext), "10");
  ASSERT_EQ(e.close(), "00");
  EXPECT_EQ(e.open(fh::kOpOpenIo), "05");
  EXPECT_EQ(e.write("0001"), "00");
  ASSERT_EQ(e.close(), "00");
  std::remove(e.index_name().c_str());
  // The data file exists now, so the missing index is an error even though the file is still
  // marked optional.
  EXPECT_EQ(e.open(fh::kOpOpenInput), "9/043");
}

// 10-byte keys in 512-byte nodes hold 36 entries; the 37th splits the
// root into lower and upper parts of 19/18 (random) or 25/12 (sequential).
TEST(IndexedEdges, SplitShapes) {
  // The keys are the same and ascending in both runs, as sequential access requires; only the
  // access mode changes, so it alone accounts for the different split.
  for (uint8_t access : {8, 0}) {
    qxtest::TempDir dir;
    Engine e(dir.file("x.dat"), 10, {KeySpec{{{0, 10}}}});
    e.fcd().access_mode = access;
    ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
    for (int i = 1; i <= 37; ++i) {
      char k[16];
      std::snprintf(k, sizeof k, "%010d", i);
      ASSERT_EQ(e.write(k), "00");
    }
    ASSERT_EQ(e.close(), "00");
    std::string idx = qxtest::read_file(e.index_name());
    const uint8_t* root = reinterpret_cast<const uint8_t*>(idx.data()) + 1024;
    ASSERT_EQ(root[509] & 0x7F, 1);
    // An entry here takes 14 bytes, a 10-byte key and a 4-byte node address, after a 2-byte length
    // that counts itself. Two children make 30. A 37th entry would need 2 + 37 * 14 = 520 bytes,
    // more than the node has.
    ASSERT_EQ(qx::load_be16(root) & 0x7FFF, 2 + 2 * 14);
    uint32_t counts[2];
    for (int c = 0; c < 2; ++c) {
      uint32_t child = qx::load_be32(root + 2 + 14 * c + 10);
      const uint8_t* n = reinterpret_cast<const uint8_t*>(idx.data()) + child;
      // The length without its top bit gives the number of entries: 268 means (268 - 2) / 14 = 19.
      counts[c] = ((qx::load_be16(n) & 0x7FFF) - 2) / 14;
    }
    if (access == 8) {
      EXPECT_EQ(counts[0], 19u);
      EXPECT_EQ(counts[1], 18u);
    } else {
      EXPECT_EQ(counts[0], 25u);
      EXPECT_EQ(counts[1], 12u);
    }
  }
}

TEST(IndexedEdges, QueryFillsTheKeyDefinitionBlock) {
  qxtest::TempDir dir;
  KeySpec sparse{{{8, 2}}, false, 0x04};
  sparse.sparse = true;
  sparse.sparse_char = '*';
  // Between them the keys have one and two parts, duplicates, a sparse character and three
  // compression values, so each of these must survive the way through the file.
  std::vector<KeySpec> keys = {KeySpec{{{0, 4}}, false, 0x06},
                               KeySpec{{{4, 2}, {10, 2}}, true, 0x07}, sparse};
  Engine e(dir.file("q.dat"), 40, keys, 4, true, 12);
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  ASSERT_EQ(e.close(), "00");
  fh::Fcd fcd;
  std::memset(&fcd, 0, sizeof fcd);
  fcd.organisation = fh::kOrganisationFromFile;
  // The filler differs from the zeros in a block, so a write past the end would show. The first
  // two bytes tell query() how much room there is.
  std::vector<uint8_t> room(200, 0xEE);
  qx::store_be16(room.data(), 200);
  fcd.key_definition = room.data();
  ASSERT_EQ(qxtest::status_text(qx::fh::indexed::query(fcd, e.data_name(), e.index_name())), "00");
  EXPECT_EQ(fcd.organisation, fh::kIndexed);
  EXPECT_EQ(qx::load_be16(fcd.max_record_length), 40);
  EXPECT_EQ(qx::load_be16(fcd.min_record_length), 12);
  EXPECT_EQ(fcd.recording_mode, 1);
  EXPECT_EQ(fcd.file_format, 4);
  // Three keys with four parts take 14 + 48 + 40 = 102 bytes, so byte 102 must still be filler,
  // and the 20 bytes offered further down are too few.
  std::vector<uint8_t> want = qxtest::key_block(keys);
  EXPECT_EQ(std::vector<uint8_t>(room.begin(), room.begin() + want.size()), want);
  EXPECT_EQ(room[want.size()], 0xEE);  // nothing written past the block
  // Too little room: refused, nothing written.
  std::vector<uint8_t> small(20, 0);
  qx::store_be16(small.data(), 20);
  fcd.key_definition = small.data();
  EXPECT_EQ(qxtest::status_text(qx::fh::indexed::query(fcd, e.data_name(), e.index_name())), "39");
  EXPECT_EQ(small[2], 0);
}

TEST(IndexedEdges, AllSparseValuesHaveNoEntry) {
  qxtest::TempDir dir;
  KeySpec sparse{{{4, 3}}};
  sparse.sparse = true;
  sparse.sparse_char = '*';
  Engine e(dir.file("sp.dat"), 10, {KeySpec{{{0, 4}}}, sparse});
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  ASSERT_EQ(e.write("0001***"), "00");
  ASSERT_EQ(e.write("0002***"), "00");  // no "22": neither has an entry
  // Only a value made up entirely of the sparse character is left out; this one is partly sparse
  // and gets an entry.
  ASSERT_EQ(e.write("0003AB*"), "00");
  ASSERT_EQ(e.close(), "00");
  auto problems = qx::fh::indexed::verify_indexed_file(e.data_name(), e.index_name());
  EXPECT_TRUE(problems.empty()) << qx::fh::indexed::describe(problems);
  ASSERT_EQ(e.open(fh::kOpOpenIo), "00");
  e.set_key(1);
  e.set_record("    ***");
  EXPECT_EQ(e.op(fh::kOpReadRandom), "23");
  // Blanks sort below '*' and '*' below 'A', so entries for the two "***" records would be read
  // before this one if they existed.
  e.set_record("    ");
  ASSERT_EQ(e.op(fh::op(0xFA, 0xEB)), "00");
  ASSERT_EQ(e.op(fh::kOpReadNext), "00");
  EXPECT_EQ(e.record(), "0003AB*   ");
  EXPECT_EQ(e.op(fh::kOpReadNext), "10");
  // A REWRITE that makes the value all sparse removes the entry.
  e.fcd().access_mode = 4;
  ASSERT_EQ(e.rewrite("0003***"), "00");
  ASSERT_EQ(e.close(), "00");
  // The record still exists but its alternate entry is gone, and the verifier must accept that as
  // consistent.
  problems = qx::fh::indexed::verify_indexed_file(e.data_name(), e.index_name());
  EXPECT_TRUE(problems.empty()) << qx::fh::indexed::describe(problems);
}

}  // namespace
