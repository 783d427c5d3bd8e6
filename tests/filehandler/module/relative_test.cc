// Relative files of the module: slot images compared whole, presence, the
// key limits, START, the steps and the file requests; and the same file
// worked by the module and by the run-time's built-in relative handler in
// turn, compared with a model after every step.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>

#include "filehandler/frontend/extfh.h"
#include "filehandler/module/file_header.h"
#include "tests/filehandler/fcd_fixture.h"
#include "tests/filehandler/module/module_fixture.h"
#include "tests/filehandler/relative_file_ops.h"

namespace {

using namespace qx::fh;
using qxtest::ModuleFile;
using qxtest::ModuleTest;
using qxtest::read_file;

// These add to the 0x80 that by itself means sequential access, as the tests passing plain 0x80
// use it.
constexpr uint8_t kRandom = 0x80 | 4;
constexpr uint8_t kDynamic = 0x80 | 8;

// The access mode must be in the FCD before the OPEN, so the constructor sets it over ModuleFile's
// sequential default. Dynamic access lets one test mix reads by key with READ NEXT.
class Rel : public qxtest::RelativeFileOps<ModuleFile> {
 public:
  Rel(const std::string& name, uint16_t length, uint8_t access = kDynamic,
      uint8_t recording_mode = 0, uint16_t min = 0)
      : RelativeFileOps(name, length, kRelative, recording_mode, min) {
    fcd().access_mode = access;
  }
};

// The data is filled with spaces, or cut, to the record length. With the defaults a slot takes 10
// + 2 = 12 bytes, the figure behind the file offsets in the tests below.
std::string slot(const std::string& data, size_t length = 10, const std::string& marker = "\r\n") {
  std::string s = data;
  s.resize(length, ' ');
  return s + marker;
}

using RelativeModule = ModuleTest;

TEST_F(RelativeModule, FixedSlotsEndWithTheirMarker) {
  struct Case {
    uint8_t text_options;
    std::string image;
  } cases[] = {
      {0, slot("ONE") + slot("TWO")},
      {kTextLineFeedOnly, slot("ONE", 10, "\n") + slot("TWO", 10, "\n")},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = path("r" + std::to_string(n++) + ".dat");
    Rel f(name, 10, 0x80);
    f.fcd().text_options = c.text_options;
    ASSERT_EQ(f.op(kOpOpenOutput), "00");
    EXPECT_EQ(f.write("ONE"), "00");
    // In sequential access the module numbers the records itself and returns the number in the
    // relative key.
    EXPECT_EQ(f.key(), 1u);
    EXPECT_EQ(f.write("TWO"), "00");
    EXPECT_EQ(f.key(), 2u);
    ASSERT_EQ(f.op(kOpClose), "00");
    EXPECT_EQ(read_file(name), c.image);
  }
}

TEST_F(RelativeModule, PresenceWritesDeletesAndLimits) {
  Rel f(path("r.dat"), 10);
  ASSERT_EQ(f.op(kOpOpenIo), "00");
  EXPECT_EQ(f.write_at(5, "R5"), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  // Record 5 starts at (5 - 1) * 12 = 48, and the gap before it is filled with zero bytes. Such a
  // slot reads as absent, with status 23.
  EXPECT_EQ(read_file(path("r.dat")), std::string(48, '\0') + slot("R5"))
      << "four empty slots before record 5";
  ASSERT_EQ(f.op(kOpOpenIo), "00");
  EXPECT_EQ(f.read_at(3), "23");
  // START "not less than" with key 0 finds the first record present, which is 5, so the empty
  // slots are passed over.
  EXPECT_EQ(f.start(0xFAEB, 0), "00");
  EXPECT_EQ(f.op(kOpReadNext), "00");
  EXPECT_EQ(f.text(2), "R5");
  EXPECT_EQ(f.key(), 5u);
  EXPECT_EQ(f.op(kOpReadNext), "10");
  EXPECT_EQ(f.write_at(3, "R3"), "00");
  EXPECT_EQ(f.write_at(3, "X"), "22");
  EXPECT_EQ(f.write_at(0, "X"), "23");
  // In dynamic access DELETE takes the record from the key in the FCD, not from the last READ.
  f.key(3);
  EXPECT_EQ(f.op(kOpDelete), "00");
  EXPECT_EQ(f.read_at(3), "23");
  EXPECT_EQ(f.op(kOpDelete), "23");
  ASSERT_EQ(f.op(kOpClose), "00");
  // Deleting changes the last byte of the marker from line feed to zero. Record 3 starts at (3 -
  // 1) * 12 = 24, where its data can still be seen.
  std::string deleted = "R3" + std::string(8, ' ') + std::string("\r\0", 2);
  std::string image = read_file(path("r.dat"));
  ASSERT_GE(image.size(), 36u);
  EXPECT_EQ(image.substr(24, 12), deleted) << "the record bytes stay";
  ASSERT_EQ(f.op(kOpOpenIo), "00");
  // A deleted slot counts as free, so this WRITE gives 00 and not the 22 of a duplicate key.
  EXPECT_EQ(f.write_at(3, "AGAIN"), "00");
  EXPECT_EQ(f.read_at(3), "00");
  EXPECT_EQ(f.text(5), "AGAIN");
  // With a largest key set in the FCD, keys above it give 14 for READ and WRITE alike. With 0
  // there the FCD sets no limit, and a key of 2^31 gets 24 on WRITE and 23 on READ.
  qx::store_be32(f.fcd().largest_relative, 99);
  EXPECT_EQ(f.write_at(100, "X"), "14");
  EXPECT_EQ(f.read_at(100), "14");
  EXPECT_EQ(f.write_at(0x80000000u, "X"), "14");
  qx::store_be32(f.fcd().largest_relative, 0);
  EXPECT_EQ(f.write_at(0x80000000u, "X"), "24") << "no slot for keys above 2^31 - 1";
  EXPECT_EQ(f.read_at(0x80000000u), "23");
  ASSERT_EQ(f.op(kOpClose), "00");
  // Five slots of 12 bytes: the refused writes did not make the file longer.
  EXPECT_EQ(read_file(path("r.dat")).size(), 60u);
}

TEST_F(RelativeModule, AFileThatASharedOpenCreatesIsShared) {
  Rel a(path("s.dat"), 10), b(path("s.dat"), 10);
  // The lock mode is read at OPEN, so both FCDs need it beforehand. The second OPEN would fail if
  // the first kept the file it has just created to itself.
  a.fcd().lock_mode = kLockManual;
  b.fcd().lock_mode = kLockManual;
  ASSERT_EQ(a.op(kOpOpenIo), "00") << "creates the missing file";
  EXPECT_EQ(b.op(kOpOpenIo), "00") << "a second opener with record locking";
  EXPECT_EQ(a.write_at(1, "A"), "00");
  // The record is visible to the second opener while the first still has the file open.
  EXPECT_EQ(b.read_at(1), "00");
  EXPECT_EQ(b.text(1), "A");
  EXPECT_EQ(b.op(kOpClose), "00");
  EXPECT_EQ(a.op(kOpClose), "00");
}

TEST_F(RelativeModule, SequentialWritesAndTheKeyLimit) {
  Rel f(path("r.dat"), 10, 0x80);
  // The limit of 2 lets two records through and refuses the third with 24. It belongs to this FCD
  // and not to the file: the EXTEND further down uses a new FCD and writes record 3.
  qx::store_be32(f.fcd().largest_relative, 2);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  EXPECT_EQ(f.write("A"), "00");
  EXPECT_EQ(f.write("B"), "00");
  EXPECT_EQ(f.write("C"), "24");
  ASSERT_EQ(f.op(kOpClose), "00");
  Rel g(path("r.dat"), 10, 0x80);
  ASSERT_EQ(g.op(kOpOpenIo), "00");
  EXPECT_EQ(g.write("X"), "48") << "sequential WRITE needs OUTPUT or EXTEND";
  // A sequential REWRITE needs a successful READ before it, and without one it gives 43. After the
  // READ it replaces that record, number 1.
  EXPECT_EQ(g.op(kOpRewrite), "43");
  EXPECT_EQ(g.op(kOpReadNext), "00");
  EXPECT_EQ(g.write("NEW", kOpRewrite), "00");
  ASSERT_EQ(g.op(kOpClose), "00");
  Rel x(path("r.dat"), 10, 0x80);
  ASSERT_EQ(x.op(kOpOpenExtend), "00");
  EXPECT_EQ(x.write("C"), "00");
  // EXTEND goes on numbering after the last record in the file.
  EXPECT_EQ(x.key(), 3u);
  ASSERT_EQ(x.op(kOpClose), "00");
  EXPECT_EQ(read_file(path("r.dat")), slot("NEW") + slot("B") + slot("C"));
}

TEST_F(RelativeModule, StartConditions) {
  {
    Rel w(path("r.dat"), 10, kRandom);
    ASSERT_EQ(w.op(kOpOpenOutput), "00");
    // Random access allows gaps, so records 2, 4 and 6 give each condition a key that is present,
    // one that is absent and one beyond either end.
    for (uint32_t k : {2u, 4u, 6u}) ASSERT_EQ(w.write_at(k, "R" + std::to_string(k)), "00");
    ASSERT_EQ(w.op(kOpClose), "00");
  }
  // The codes are, in order, equal, greater, not less, less, and less or equal. The last two
  // search downwards: "less than 9" finds 6, the nearest below, and not 2. A found value of 0
  // marks a START that fails, for which no READ follows.
  struct Case {
    uint16_t code;
    uint32_t key;
    const char* status;
    uint32_t found;  // the key afterwards, and the record READ NEXT returns
  } cases[] = {
      {0xFAE9, 4, "00", 4}, {0xFAE9, 3, "23", 0}, {0xFAE9, 0, "23", 0}, {0xFAEA, 4, "00", 6},
      {0xFAEA, 6, "23", 0}, {0xFAEA, 0, "00", 2}, {0xFAEB, 5, "00", 6}, {0xFAEB, 0, "00", 2},
      {0xFAEB, 7, "23", 0}, {0xFAFE, 4, "00", 2}, {0xFAFE, 2, "23", 0}, {0xFAFE, 9, "00", 6},
      {0xFAFF, 5, "00", 4}, {0xFAFF, 1, "23", 0}, {0xFAFF, 0, "23", 0}, {0xFAFF, 100, "00", 6},
  };
  Rel f(path("r.dat"), 10);
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code << " key " << std::dec << c.key);
    EXPECT_EQ(f.start(c.code, c.key), c.status);
    if (c.found) {
      EXPECT_EQ(f.key(), c.found);
      // START sets the position on the record found without passing it, so READ NEXT returns that
      // same record, also after a downward search.
      EXPECT_EQ(f.op(kOpReadNext), "00");
      EXPECT_EQ(f.text(2), "R" + std::to_string(c.found));
    }
  }
  EXPECT_EQ(f.start(0xFAE9, 6), "00");
  EXPECT_EQ(f.op(kOpReadPrevious), "00") << "after START: the record found";
  EXPECT_EQ(f.text(2), "R6");
  // The second READ PREVIOUS moves on from record 6 and passes over the empty slot 5.
  EXPECT_EQ(f.op(kOpReadPrevious), "00");
  EXPECT_EQ(f.text(2), "R4");
  ASSERT_EQ(f.op(kOpClose), "00");
}

TEST_F(RelativeModule, StepsDirectReadsAndPositions) {
  {
    Rel w(path("r.dat"), 10, kRandom);
    ASSERT_EQ(w.op(kOpOpenOutput), "00");
    for (uint32_t k : {1u, 3u}) ASSERT_EQ(w.write_at(k, "R" + std::to_string(k)), "00");
    ASSERT_EQ(w.op(kOpClose), "00");
  }
  Rel f(path("r.dat"), 10);
  ASSERT_EQ(f.op(kOpOpenInput), "00");
  EXPECT_EQ(f.op(0xFACD), "00");  // STEP LAST
  EXPECT_EQ(f.text(2), "R3");
  // The record address is the byte offset of the slot in the file: (3 - 1) * 12 = 24.
  EXPECT_EQ(qx::load_be32(f.fcd().record_address), 24u);
  EXPECT_EQ(f.op(0xFACB), "00");  // STEP PREVIOUS
  EXPECT_EQ(f.text(2), "R1");
  EXPECT_EQ(f.op(0xFACB), "10");
  // STEP FIRST does not depend on the position, so it works straight after the step that ran off
  // the beginning.
  EXPECT_EQ(f.op(0xFACC), "00");  // STEP FIRST
  EXPECT_EQ(f.text(2), "R1");
  EXPECT_EQ(f.op(0xFACA), "00");  // STEP NEXT
  EXPECT_EQ(f.text(2), "R3");
  EXPECT_EQ(f.op(kOpGetPosition), "00");
  EXPECT_EQ(qx::load_be32(f.fcd().record_address), 24u);
  // Address 0 is the slot of record 1. Address 12, tried next, is that of record 2, which was
  // never written.
  qx::store_be32(f.fcd().record_address, 0);
  EXPECT_EQ(f.op(0xFAC9), "00");  // READ DIRECT
  EXPECT_EQ(f.text(2), "R1");
  qx::store_be32(f.fcd().record_address, 12);
  EXPECT_EQ(f.op(0xFAC9), "23") << "an empty slot";
  ASSERT_EQ(f.op(kOpClose), "00");
}

TEST_F(RelativeModule, VariableSlotsWithTheFileHeader) {
  Rel f(path("v.dat"), 20, kRandom, 1, 5);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  EXPECT_EQ(f.write_at(2, "TWELVE BYTES"), "00");
  EXPECT_EQ(f.write_at(1, "FIVE!"), "00");
  EXPECT_EQ(f.write_at(3, "1234"), "44") << "shorter than the minimum";
  EXPECT_EQ(f.write_at(3, std::string(21, 'x')), "44");
  ASSERT_EQ(f.op(kOpClose), "00");
  std::string image = read_file(path("v.dat"));
  // Each slot takes 2 bytes of record header, 20 of data and 2 of marker. Key 3 was refused twice
  // with 44 and added no slot.
  ASSERT_EQ(image.size(), 128u + 2 * 24);
  qx::fh::module::FileHeader h;
  ASSERT_TRUE(qx::fh::module::parse_file_header(reinterpret_cast<const uint8_t*>(image.data()),
                                                128, &h));
  EXPECT_EQ(h.organisation, 3);
  EXPECT_EQ(h.max_length, 20u);
  EXPECT_EQ(h.min_length, 5u);
  // Slots have the full size whatever the record's length, so that a key leads straight to an
  // offset; the true length, 5 or 12, is in the record header. That header is a literal of its own
  // because the F of "FIVE!" would otherwise be read as part of the hexadecimal escape.
  std::string first = std::string("\x40\x05", 2) + "FIVE!" + std::string(15, ' ') + "\r\n";
  std::string second = std::string("\x40\x0C", 2) + "TWELVE BYTES" + std::string(8, ' ') + "\r\n";
  EXPECT_EQ(image.substr(128), first + second);

  Rel g(path("v.dat"), 20, kDynamic, 1, 5);
  ASSERT_EQ(g.op(kOpOpenIo), "00");
  EXPECT_EQ(g.read_at(2), "00");
  EXPECT_EQ(g.record(), "TWELVE BYTES");
  EXPECT_EQ(g.op(kOpReadNext), "10");
  std::memcpy(g.record_area(), "USER AREA BYTES!", 16);
  EXPECT_EQ(g.op(0x0005), "00");
  // The area is blanked so that the text must come back from the file's header.
  std::memset(g.record_area(), ' ', 16);
  EXPECT_EQ(g.op(0x0004), "00");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(g.record_area()), 16), "USER AREA BYTES!");
  EXPECT_EQ(g.op(0x000C), "00");
  // Operation 0, which the temporary sequential file answers with a record number, is refused for
  // a relative file, and operation 2 likewise.
  EXPECT_EQ(g.op(0x0000), "9/161");
  EXPECT_EQ(g.op(0x0002), "9/161");
  ASSERT_EQ(g.op(kOpClose), "00");
  Rel fixed(path("v.dat"), 20);
  EXPECT_EQ(fixed.op(kOpOpenInput), "39") << "a fixed FCD on a file with a header";
  Rel other(path("v.dat"), 30, kDynamic, 1);
  EXPECT_EQ(other.op(kOpOpenInput), "39") << "another maximum length";
  // A record length of zero is refused at OPEN.
  Rel zero(path("z.dat"), 0);
  EXPECT_EQ(zero.op(kOpOpenOutput), "39");
}

// ---- the module and the built-in handler on one file

// A variable relative file of the module, opened through EXTFH with a fixed
// FCD (the built-in handler's path): the header is no slot, the OPEN is 39.
TEST_F(RelativeModule, TheBuiltInHandlerRefusesAFileWithAHeader) {
  {
    Rel v(path("v.dat"), 10, kRandom, 1, 1);
    ASSERT_EQ(v.op(kOpOpenOutput), "00");
    ASSERT_EQ(v.write_at(1, "ONE"), "00");
    ASSERT_EQ(v.op(kOpClose), "00");
  }
  qxtest::FcdFile f(path("v.dat"), 10, kRelative);
  EXPECT_EQ(f.op(kOpOpenInput), "39");
  // A refused OPEN must leave the FCD closed, so the same FCD can be tried again for I-O.
  EXPECT_EQ(f.fcd().open_mode, kClosed);
  EXPECT_EQ(f.op(kOpOpenIo), "39");
}

// The built-in handler, reached through EXTFH (a fixed relative FCD).
class BuiltinRel : public qxtest::FcdFile {
 public:
  // The record length is the 10 that Side gives to Rel, so both handlers work out the same slot
  // offsets.
  explicit BuiltinRel(const std::string& name) : FcdFile(name, 10, kRelative) {
    fcd().access_mode = kDynamic;
  }
};

// One side of the comparison: opens, runs one operation and closes, with
// either handler.
struct Side {
  // True runs the operations through the module, false through the built-in handler.
  bool module;
  std::string name;

  // The body gets the FCD and a function that runs an operation code, so one body serves both
  // handlers. The file is closed before returning, and the next step may therefore open it with
  // the other handler. A failed OPEN skips the body and returns "open" with its status, which
  // matches no expected result.
  template <class F>
  std::string with_file(uint16_t open, F body) {
    if (module) {
      Rel f(name, 10);
      std::string s = f.op(open);
      if (s != "00" && s != "05") return "open " + s;
      // The result is taken before the CLOSE, which puts its own status in the FCD.
      std::string r = body(f.fcd(), [&](uint16_t code) { return f.op(code); });
      f.op(kOpClose);
      return r;
    }
    BuiltinRel f(name);
    std::string s = f.op(open);
    if (s != "00" && s != "05") return "open " + s;
    std::string r = body(f.fcd(), [&](uint16_t code) { return f.op(code); });
    f.op(kOpClose);
    return r;
  }
};

std::string text_of(const Fcd& fcd) {
  std::string t(reinterpret_cast<const char*>(fcd.record_area), 10);
  return t;
}

// Every record, read forwards by READ NEXT, as "key=text;".
std::string all_records(Side side) {
  return side.with_file(kOpOpenInput, [](Fcd& fcd, auto run) {
    std::string out;
    for (;;) {
      std::string s = run(kOpReadNext);
      // Status 10 is the regular end. Another status is added in brackets, so that a read error
      // makes the comparison fail and shows in its message.
      if (s != "00") return s == "10" ? out : out + "[" + s + "]";
      out += std::to_string(qx::load_be32(fcd.relative_key)) + "=" + text_of(fcd) + ";";
    }
  });
}

std::string model_records(const std::map<uint32_t, std::string>& model) {
  std::string out;
  // The map is ordered by key, as READ NEXT returns the records, so the two strings can be
  // compared directly.
  for (const auto& [k, v] : model) out += std::to_string(k) + "=" + v + ";";
  return out;
}

TEST_F(RelativeModule, TheModuleAndTheBuiltInHandlerAgreeOnOneFile) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::string name = path("shared" + std::to_string(seed) + ".dat");
    // The standard fixes the output of mt19937, so a seed named in a failure gives the same steps
    // again.
    std::mt19937 rng(seed);
    std::map<uint32_t, std::string> model;
    Side sides[2] = {{true, name}, {false, name}};
    for (int step = 0; step < 150; ++step) {
      Side& by = sides[rng() % 2];
      // With 40 keys and 150 steps the same keys come up again and again, so duplicates, rewrites
      // and reuse of deleted slots all get their turn.
      uint32_t k = 1 + rng() % 40;
      int what = static_cast<int>(rng() % 4);
      char text[16];
      // The text names the step, the key and the handler that wrote it, as in "S007K05m", so a
      // wrong record can be traced to its write. Its 8 characters are filled up to the record
      // length of 10.
      std::snprintf(text, sizeof text, "S%03dK%02u%c", step, k, by.module ? 'm' : 'b');
      std::string record = text;
      record.resize(10, ' ');
      bool present = model.count(k) != 0;
      SCOPED_TRACE(testing::Message() << "step " << step << (by.module ? " module " : " built-in ")
                                      << "op " << what << " key " << k);
      std::string got = by.with_file(kOpOpenIo, [&](Fcd& fcd, auto run) {
        // Key and record go in after the OPEN and before the operation. A random READ then
        // replaces the record area, which is why its text is compared as well as its status.
        qx::store_be32(fcd.relative_key, k);
        std::memcpy(fcd.record_area, record.data(), 10);
        switch (what) {
          case 0: return run(kOpWrite);
          case 1: return run(kOpRewrite);
          case 2: return run(kOpDelete);
          default: {
            std::string s = run(kOpReadRandom);
            return s == "00" ? s + text_of(fcd) : s;
          }
        }
      });
      // The model changes just when the operation should have succeeded: a WRITE on a present key
      // gives 22 and must leave the old record, and a REWRITE of an absent one gives 23 and must
      // not create it.
      switch (what) {
        case 0:
          EXPECT_EQ(got, present ? "22" : "00");
          if (!present) model[k] = record;
          break;
        case 1:
          EXPECT_EQ(got, present ? "00" : "23");
          if (present) model[k] = record;
          break;
        case 2:
          EXPECT_EQ(got, present ? "00" : "23");
          model.erase(k);
          break;
        default:
          EXPECT_EQ(got, present ? "00" + model[k] : "23");
          break;
      }
      std::string want = model_records(model);
      // Both handlers read the file after each step, whichever of them made the change. ASSERT
      // stops at the first difference, since later steps would build on a file that no longer fits
      // the model.
      ASSERT_EQ(all_records(sides[0]), want) << "through the module";
      ASSERT_EQ(all_records(sides[1]), want) << "through the built-in handler";
    }
  }
}

}  // namespace
