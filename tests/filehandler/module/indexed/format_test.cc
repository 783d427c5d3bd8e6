// Byte-exact layouts: index entries with compression, the identical-key
// flag, the write flag, node 0 fresh and after CLOSE, a key-description
// node, an empty root, and the data file's header.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/filehandler/module/indexed/engine_fixture.h"

namespace {

using qxtest::Engine;
using qxtest::KeySpec;
namespace fh = qx::fh;

// The range is not checked: the file must hold at least at + n bytes. Tests close or abandon the
// engine first so that the nodes are on disk.
std::vector<uint8_t> bytes_at(const std::string& path, size_t at, size_t n) {
  std::string all = qxtest::read_file(path);
  return std::vector<uint8_t>(all.begin() + at, all.begin() + at + n);
}

TEST(IndexedFormat, LeadingAndTrailingCompressionOfTwoEntries) {
  qxtest::TempDir dir;
  Engine e(dir.file("c.dat"), 10, {KeySpec{{{0, 5}}, false, 0x06}});
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  ASSERT_EQ(e.write("ABC  11111"), "00");
  ASSERT_EQ(e.write("ABD  22222"), "00");
  ASSERT_EQ(e.close(), "00");
  // Node 0, the key-description node, then the root at 1024. Slots of 12.
  std::vector<uint8_t> want = {0x00, 0x02, 'A', 'B', 'C', 0, 0, 0, 128,
                               0x02, 0x02, 'D', 0, 0, 0, 140};
  // Each entry is a count of leading bytes shared with the previous key, a count of trailing
  // spaces dropped, the bytes left and a 4-byte pointer. "ABD  " shares AB and drops two spaces,
  // which leaves 02 02 D and the address 140.
  std::vector<uint8_t> node = bytes_at(e.index_name(), 1024, 512);
  EXPECT_EQ(std::vector<uint8_t>(node.begin() + 2, node.begin() + 2 + want.size()), want);
  // The used length counts its own two bytes: 2 + 9 + 7 = 18. The mask removes the write flag,
  // which shares the top bit.
  EXPECT_EQ(qx::load_be16(node.data()) & 0x7FFF, 2 + want.size());
}

TEST(IndexedFormat, IdenticalKeyFlagAndClearedAddresses) {
  qxtest::TempDir dir;
  Engine e(dir.file("i.dat"), 8, {KeySpec{{{0, 4}}}, KeySpec{{{4, 3}}, true, 0x01}});
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  ASSERT_EQ(e.write("0001XYZ."), "00");
  ASSERT_EQ(e.write("0002XYZ."), "02");
  ASSERT_EQ(e.close(), "00");
  // Roots: key 0 at 1024, key 1 at 1536. Entry 1: key, occurrence 1,
  // pointer 128 with bit 31; entry 2: occurrence 2 and pointer 140 only.
  std::vector<uint8_t> node = bytes_at(e.index_name(), 1536, 512);
  // Bit 31 of the first pointer says that the next entry has the same key, so that entry leaves
  // out XYZ and takes 6 bytes instead of 9.
  std::vector<uint8_t> want = {'X', 'Y', 'Z', 0, 1, 0x80, 0, 0, 128, 0, 2, 0, 0, 0, 140};
  EXPECT_EQ(std::vector<uint8_t>(node.begin() + 2, node.begin() + 2 + want.size()), want);
  EXPECT_EQ(qx::load_be16(node.data()) & 0x7FFF, 2 + want.size());
  ASSERT_EQ(e.open(fh::kOpOpenInput), "00");
  // No record has the prime key 0000, so the read can succeed only through key 1.
  e.set_record("0000XYZ");
  e.set_key(1);
  ASSERT_EQ(e.op(fh::kOpReadRandom), "02");
  // The pointer is stored as 0x80000080; the address handed back must be without the flag bit.
  EXPECT_EQ(e.record_address(), 128u);
  ASSERT_EQ(e.op(fh::kOpReadNext), "00");
  EXPECT_EQ(e.record_address(), 140u);
  EXPECT_EQ(e.record(), "0002XYZ.");
}

TEST(IndexedFormat, WriteFlagSetOnFirstWriteAndInvertedOnEachLater) {
  qxtest::TempDir dir;
  Engine e(dir.file("w.dat"), 8, {KeySpec{{{0, 4}}}});
  // The flag is kept twice, in the top bit of byte 0 and of byte 509, and both copies must change
  // together.
  auto flags = [&] {
    std::vector<uint8_t> n = bytes_at(e.index_name(), 1024, 512);
    return std::make_pair(n[0] >> 7, n[512 - 3] >> 7);
  };
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  ASSERT_EQ(e.close(), "00");
  EXPECT_EQ(flags(), std::make_pair(1, 1));  // the empty root's first write
  // Each session below writes the root once (at CLOSE).
  ASSERT_EQ(e.open(fh::kOpOpenIo), "00");
  ASSERT_EQ(e.write("0001...."), "00");
  ASSERT_EQ(e.close(), "00");
  EXPECT_EQ(flags(), std::make_pair(0, 0));
  ASSERT_EQ(e.open(fh::kOpOpenIo), "00");
  ASSERT_EQ(e.write("0002...."), "00");
  ASSERT_EQ(e.close(), "00");
  EXPECT_EQ(flags(), std::make_pair(1, 1));
  // The flag bits are not part of the used length or the level.
  std::vector<uint8_t> n = bytes_at(e.index_name(), 1024, 512);
  // Two entries of 8 bytes, a 4-byte key and a 4-byte pointer, follow the 2-byte length: 18.
  EXPECT_EQ(qx::load_be16(n.data()) & 0x7FFF, 2 + 2 * 8);
  EXPECT_EQ(n[512 - 3] & 0x7F, 0);
  // With write-through every change writes it at once.
  e.settings().write_through = true;
  ASSERT_EQ(e.open(fh::kOpOpenIo), "00");
  ASSERT_EQ(e.write("0003...."), "00");
  ASSERT_EQ(e.write("0004...."), "00");
  ASSERT_EQ(e.close(), "00");
  // The two writes invert the flag from 1 to 0 and back to 1. A further write of the root at CLOSE
  // would leave 0.
  EXPECT_EQ(flags(), std::make_pair(1, 1));
}

// Node 0 as the table gives it, for a file with `keys` and one root each.
std::vector<uint8_t> expected_node0(uint8_t format, uint16_t max, uint16_t min, uint16_t keys,
                                    bool occurrence_slot, bool closed, uint32_t changes,
                                    uint32_t index_end, uint32_t data_end) {
  std::vector<uint8_t> n(512, 0);
  // The top four bits are 3 and the rest is the length after these two bytes: 510 of the node's
  // 512.
  qx::store_be16(n.data(), 0x3000 + 510);
  // This field is 1 from OPEN OUTPUT until CLOSE clears it.
  qx::store_be16(n.data() + 6, closed ? 0 : 1);
  qx::store_be16(n.data() + 36, 0x003E);
  n[39] = 2;
  n[43] = format;
  qx::store_be16(n.data() + 56, max);
  qx::store_be16(n.data() + 60, min);
  n[76] = 4;
  qx::store_be32(n.data() + 104, changes);
  if (closed) {
    n[108] = 0x43;
    n[110] = 0x1F;
    n[111] = 0xF7;
  }
  qx::store_be32(n.data() + 124, index_end);
  qx::store_be32(n.data() + 132, data_end);
  n[136] = 2;
  n[137] = 2;
  n[138] = 4;
  n[139] = 4;
  qx::store_be16(n.data() + 140, keys);
  n[142] = occurrence_slot ? 1 : 0;
  n[143] = format == 4 ? 4 : 2;
  qx::store_be32(n.data() + 148, 512);
  qx::store_be16(n.data() + 174, 510);
  return n;
}

// Bytes 8 to 35 hold the stamp and its copy, 14 bytes each, which a fixed expected image cannot
// contain. The node is taken by value, so the caller's bytes stay whole.
std::vector<uint8_t> without_stamp(std::vector<uint8_t> n) {
  std::fill(n.begin() + 8, n.begin() + 36, 0);
  return n;
}

TEST(IndexedFormat, NodeZeroFreshAndAfterClose) {
  struct Case {
    uint8_t format;
    bool duplicates;
  };
  for (Case c : {Case{0, false}, Case{3, true}, Case{4, false}, Case{4, true}}) {
    qxtest::TempDir dir;
    // A file asked for with format 0 is stored as format 3, and the FCD shows the stored number
    // after OPEN.
    uint8_t stored = c.format == 0 ? 3 : c.format;
    Engine e(dir.file("h.dat"), 20, {KeySpec{{{0, 4}}}, KeySpec{{{4, 2}}, c.duplicates}}, c.format);
    // Only format 4 with a duplicate key has the occurrence slot, so the four cases cover each
    // side of both conditions.
    bool occ = stored == 4 && c.duplicates;
    {
      // As an OPEN OUTPUT leaves it on disk (the program ends without CLOSE).
      Engine fresh(dir.file("fresh.dat"), 20, {KeySpec{{{0, 4}}}, KeySpec{{{4, 2}}, c.duplicates}},
                   c.format);
      ASSERT_EQ(fresh.open(fh::kOpOpenOutput), "00");
      EXPECT_EQ(fresh.fcd().file_format, stored);
      fresh.abandon();
      // Four index nodes exist already: node 0, the key descriptions and two roots, 2048 bytes.
      // The data file ends right after its 128-byte header.
      EXPECT_EQ(without_stamp(bytes_at(fresh.index_name(), 0, 512)),
                expected_node0(stored, 20, 20, 2, occ, false, 0, 4 * 512, 128))
          << int(c.format);
      EXPECT_EQ(fresh.open(fh::kOpOpenInput), "9/041");  // an unfinished file
    }
    ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
    ASSERT_EQ(e.write("0001AA"), "00");
    ASSERT_EQ(e.close(), "00");
    // A 2-byte header and 20 data bytes round up to a multiple of 4: 25 / 4 * 4 = 24. The
    // occurrence slot adds 8, so the data ends at 152 or 160.
    uint32_t slot = (2 + 20 + 3) / 4 * 4 + (occ ? 8 : 0);
    EXPECT_EQ(without_stamp(bytes_at(e.index_name(), 0, 512)),
              expected_node0(stored, 20, 20, 2, occ, true, 1, 4 * 512, 128 + slot))
        << int(c.format);
    // The stamp and its copy.
    std::vector<uint8_t> n = bytes_at(e.index_name(), 0, 512);
    EXPECT_TRUE(std::equal(n.begin() + 8, n.begin() + 22, n.begin() + 22));
  }
}

TEST(IndexedFormat, KeyDescriptionNodeAndEmptyRoots) {
  qxtest::TempDir dir;
  Engine e(dir.file("k.dat"), 20,
           {KeySpec{{{0, 5}}, false, 0x06}, KeySpec{{{5, 3}, {10, 2}}, true, 0x01}});
  ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
  ASSERT_EQ(e.close(), "00");
  std::vector<uint8_t> kd = bytes_at(e.index_name(), 512, 512);
  std::vector<uint8_t> want = {0x00, 35, 0, 0, 0, 0,
                               // key 0: length 12, root 1024, flags 06, part 5 @ 0
                               0x00, 12, 0, 0, 0x04, 0x00, 0x06, 0x00, 5, 0x00, 0, 0,
                               // key 1: length 17, root 1536, flags 01, dup bit, parts
                               0x00, 17, 0, 0, 0x06, 0x00, 0x01, 0x80, 3, 0x00, 5, 0, 0x00, 2,
                               0x00, 10, 0};
  // The 35 in front is the used length: 6 bytes of node header, 12 for key 0 and 17 for key 1. A
  // key takes 7 bytes and 5 more for each part.
  EXPECT_EQ(std::vector<uint8_t>(kd.begin(), kd.begin() + want.size()), want);
  EXPECT_EQ(kd[508], 0xFF);
  EXPECT_EQ(kd[509], 0x7E);
  EXPECT_TRUE(std::all_of(kd.begin() + want.size(), kd.begin() + 508, [](uint8_t b) { return b == 0; }));
  for (uint32_t k = 0; k < 2; ++k) {
    // The roots follow the key-description node in key order, at 1024 and 1536, the addresses
    // stored in the descriptions above.
    std::vector<uint8_t> root = bytes_at(e.index_name(), 1024 + 512 * k, 512);
    std::vector<uint8_t> empty(512, 0);
    empty[0] = 0x80;  // written once: the write flag is set
    empty[1] = 0x02;
    // The tail of a node names its key at byte 508; byte 509 combines the second write flag with
    // level 0.
    empty[508] = static_cast<uint8_t>(k);
    empty[509] = 0x80;
    EXPECT_EQ(root, empty) << k;
  }
}

TEST(IndexedFormat, DataFileHeader) {
  qxtest::TempDir dir;
  // The two lengths lie on either side of 4096, where a record header grows from 2 to 4 bytes.
  for (uint16_t max : {100, 5000}) {
    Engine e(dir.file("d" + std::to_string(max) + ".dat"), max, {KeySpec{{{0, 4}}}}, 4, true, 10);
    ASSERT_EQ(e.open(fh::kOpOpenOutput), "00");
    ASSERT_EQ(e.close(), "00");
    std::vector<uint8_t> h = bytes_at(e.data_name(), 0, 128);
    // Both forms describe a 128-byte header record: 2 + 0x7E (126) and 4 + 0x7C (124).
    std::vector<uint8_t> rh = max < 4096 ? std::vector<uint8_t>{0x30, 0x7E, 0, 0}
                                         : std::vector<uint8_t>{0x30, 0, 0, 0x7C};
    EXPECT_EQ(std::vector<uint8_t>(h.begin(), h.begin() + 4), rh);
    EXPECT_EQ(qx::load_be16(h.data() + 36), 0x003E);
    EXPECT_EQ(h[39], 2);
    EXPECT_EQ(h[43], 4);
    EXPECT_EQ(h[48], 1);
    EXPECT_EQ(qx::load_be16(h.data() + 56), max);
    EXPECT_EQ(qx::load_be16(h.data() + 60), 10);
    EXPECT_EQ(h[108], 0x43);
    EXPECT_EQ(h[110], 0x1F);
    EXPECT_EQ(h[111], 0xF7);
    EXPECT_TRUE(std::equal(h.begin() + 8, h.begin() + 22, h.begin() + 22));
  }
}

}  // namespace
