// Indexed files through EXTFH: the front end sends organisation 2 to the
// module by name, and the module's dispatch reaches the engine.
#include <gtest/gtest.h>

#include "filehandler/frontend/extfh.h"
#include "filehandler/module/indexed/verifier.h"
#include "tests/filehandler/module/indexed/engine_fixture.h"
#include "tests/filehandler/module/module_fixture.h"

namespace {

using qxtest::KeySpec;
using qxtest::ModuleFile;
using qxtest::ModuleTest;
namespace fh = qx::fh;

// The two static helpers pass each request through EXTFH and return the status it leaves in the
// FCD, so a test reads as pairs of request and expected status.
class IndexedExtfh : public ModuleTest {
 protected:
  // An indexed file: prime key at 0 (6 bytes), an alternate key with
  // duplicates at 6 (3 bytes).
  std::unique_ptr<ModuleFile> file(const std::string& name, bool ansi85 = true) {
    auto f = std::make_unique<ModuleFile>(path(name), 30, fh::kIndexed);
    // The FCD holds a bare pointer into block_, so the fixture must outlive the file and the
    // vector must not be resized meanwhile.
    f->fcd().key_definition = block_.data();
    f->fcd().access_mode = 0x80 | 8;
    if (!ansi85) f->fcd().status_type = 0;
    return f;
  }
  static std::string call(ModuleFile& f, uint16_t code) {
    // The operation code goes out high byte first: 0xFAF3 becomes the bytes FA F3.
    uint8_t op[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    EXTFH(op, &f.fcd());
    return qxtest::status_text(f.fcd());
  }
  static std::string put(ModuleFile& f, const std::string& rec, uint16_t code) {
    // Blanking all 30 bytes first keeps parts of an earlier record out of this one. The copy below
    // is unchecked, so rec must not be longer than 30 bytes.
    std::memset(f.record_area(), ' ', 30);
    std::memcpy(f.record_area(), rec.data(), rec.size());
    return call(f, code);
  }
  std::vector<uint8_t> block_ =
      qxtest::key_block({KeySpec{{{0, 6}}}, KeySpec{{{6, 3}}, true, 0x07}});
};

TEST_F(IndexedExtfh, WriteReadStartRewriteDelete) {
  auto f = file("cust.dat");
  ASSERT_EQ(call(*f, fh::kOpOpenOutput), "00");
  EXPECT_EQ(put(*f, "000003AAAthird", fh::kOpWrite), "00");
  EXPECT_EQ(put(*f, "000001BBBfirst", fh::kOpWrite), "00");
  // AAA already belongs to record 000003. The alternate key allows duplicates, so the record is
  // stored and "02" reports the duplicate.
  EXPECT_EQ(put(*f, "000002AAAsecond", fh::kOpWrite), "02");
  // The prime key 000002 is taken, so the write is refused and CCC never enters the file.
  EXPECT_EQ(put(*f, "000002CCCagain", fh::kOpWrite), "22");
  ASSERT_EQ(call(*f, fh::kOpClose), "00");
  EXPECT_EQ(f->fcd().open_mode, fh::kClosed);
  ASSERT_EQ(call(*f, fh::kOpOpenIo), "00");
  EXPECT_EQ(call(*f, fh::kOpReadNext), "00");
  EXPECT_EQ(f->record().substr(0, 14), "000001BBBfirst");
  qx::store_be16(f->fcd().key_or_lines, 1);
  // The six blanks only fill the prime key's place; the start uses bytes 6 to 8, the alternate
  // key.
  EXPECT_EQ(put(*f, "      AAA", fh::op(0xFA, 0xE9)), "00");
  // Equal keys come back in the order written, so 000003 precedes 000002. "02" says that another
  // AAA follows, and the last of them gives "00".
  EXPECT_EQ(call(*f, fh::kOpReadNext), "02");
  EXPECT_EQ(f->record().substr(0, 15), "000003AAAthird ");
  EXPECT_EQ(call(*f, fh::kOpReadNext), "00");
  EXPECT_EQ(f->record().substr(0, 15), "000002AAAsecond");
  EXPECT_EQ(call(*f, fh::kOpGetPosition), "00");
  EXPECT_EQ(qx::load_be16(f->fcd().key_or_lines), 1);
  // This moves record 000002 from AAA to ZZZ in the alternate index; the random read by ZZZ
  // further down depends on it.
  EXPECT_EQ(put(*f, "000002ZZZchanged", fh::kOpRewrite), "00");
  EXPECT_EQ(put(*f, "000003", fh::kOpDelete), "00");
  EXPECT_EQ(put(*f, "000003", fh::kOpReadRandom), "23");
  qx::store_be16(f->fcd().key_or_lines, 1);
  EXPECT_EQ(put(*f, "      ZZZ", fh::kOpReadRandom), "00");
  EXPECT_EQ(f->record().substr(0, 16), "000002ZZZchanged");
  ASSERT_EQ(call(*f, fh::kOpClose), "00");
  // Rewrite and delete change both key trees, so the data file and the index are checked against
  // each other once CLOSE is done.
  auto problems = qx::fh::indexed::verify_indexed_file(path("cust.dat"), path("cust.idx"));
  EXPECT_TRUE(problems.empty()) << qx::fh::indexed::describe(problems);
}

// The query request on an indexed file describes it from its files: record
// lengths, format and the key definition block the file was created with.
TEST_F(IndexedExtfh, QueryFillsTheKeyDefinitionBlock) {
  auto f = file("q.dat");
  ASSERT_EQ(call(*f, fh::kOpOpenOutput), "00");
  ASSERT_EQ(call(*f, fh::kOpClose), "00");
  // The organisation is left for the query to find, and no key block of the test's own is passed.
  ModuleFile q(path("q.dat"), 30, fh::kOrganisationFromFile);
  std::vector<uint8_t> room(200, 0xEE);
  // The first two bytes tell the query how much room it has. The 0xEE filling shows afterwards
  // where it stopped writing.
  qx::store_be16(room.data(), 200);
  q.fcd().key_definition = room.data();
  ASSERT_EQ(q.op(fh::kOpQuery), "00");
  EXPECT_EQ(q.fcd().organisation, fh::kIndexed);
  EXPECT_EQ(qx::load_be16(q.fcd().max_record_length), 30);
  EXPECT_EQ(std::vector<uint8_t>(room.begin(), room.begin() + block_.size()), block_);
  EXPECT_EQ(room[block_.size()], 0xEE);
}

TEST_F(IndexedExtfh, StatusesAndTheirOlderForms) {
  auto f = file("s.dat");
  EXPECT_EQ(call(*f, fh::kOpOpenInput), "35");
  EXPECT_EQ(f->fcd().open_mode, fh::kClosed);
  // The failed OPEN left the file closed, so a read gets "47", the same status as a read under
  // OPEN OUTPUT below.
  EXPECT_EQ(call(*f, fh::kOpReadNext), "47");
  ASSERT_EQ(call(*f, fh::kOpOpenOutput), "00");
  EXPECT_EQ(call(*f, fh::kOpOpenOutput), "41");
  EXPECT_EQ(call(*f, fh::kOpReadNext), "47");
  ASSERT_EQ(call(*f, fh::kOpClose), "00");
  EXPECT_EQ(call(*f, fh::kOpClose), "42");
  // A key longer than 1016 bytes: "39", 9/139 with the older statuses.
  std::vector<uint8_t> too_long = qxtest::key_block({KeySpec{{{0, 1017}}}});
  for (bool ansi85 : {true, false}) {
    // Records of 1100 bytes have room for the 1017-byte key, so only the key's own length can
    // cause the refusal.
    auto g = std::make_unique<ModuleFile>(path("long.dat"), 1100, fh::kIndexed);
    g->fcd().key_definition = too_long.data();
    if (!ansi85) g->fcd().status_type = 0;
    EXPECT_EQ(call(*g, fh::kOpOpenOutput), ansi85 ? "39" : "9/139");
    EXPECT_EQ(g->fcd().open_mode, fh::kClosed);
  }
  auto m = file("missing.dat", false);
  EXPECT_EQ(call(*m, fh::kOpOpenInput), "9/013");
}

TEST_F(IndexedExtfh, AStaleCopyOfAClosedFcdIsClosed) {
  auto f = file("a.dat");
  ASSERT_EQ(call(*f, fh::kOpOpenOutput), "00");
  ASSERT_EQ(put(*f, "000001AAA", fh::kOpWrite), "00");
  // The copy is taken while a.dat is open, so it still describes an open file after the CLOSE
  // through the original.
  fh::Fcd copy = f->fcd();
  ASSERT_EQ(call(*f, fh::kOpClose), "00");
  // With another file open, a write that followed the stale copy could land in the wrong place;
  // b.dat is verified at the end for that reason.
  auto g = file("b.dat");
  ASSERT_EQ(call(*g, fh::kOpOpenOutput), "00");
  uint8_t op[2] = {0xFA, 0xF3};
  EXTFH(op, &copy);
  EXPECT_EQ(qxtest::status_text(copy), "48");
  ASSERT_EQ(call(*g, fh::kOpClose), "00");
  auto problems = qx::fh::indexed::verify_indexed_file(path("b.dat"), path("b.idx"));
  EXPECT_TRUE(problems.empty()) << qx::fh::indexed::describe(problems);
}

}  // namespace
