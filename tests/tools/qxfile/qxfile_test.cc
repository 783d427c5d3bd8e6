// qxfile in process: info, verify, rebuild, dump and load on files the
// module writes, and on damaged copies of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "runtime/big_endian.h"
#include "tests/filehandler/module/module_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/qxfile/files.h"
#include "tools/qxfile/qxfile.h"

namespace {

// What one command gave back: its exit code and the text it sent to each of the two outputs.
struct Result {
  int rc;
  std::string out, err;
};

// Runs qxfile commands inside the test process and builds the files they work on. Other tests
// compare against the dumps and the file layout produced here, so a change to the records in
// indexed() also affects the damage tests.
class Qxfile : public qxtest::ModuleTest {
 protected:
  // Collects both outputs in the result and hands `input` to a command that reads its input. The
  // callbacks refer to locals of this function, which is enough because `io` is gone when it
  // returns.
  Result run(std::vector<std::string> args, const std::string& input = "") {
    Result r{};
    qx::qxfile::Io io;
    io.out = [&r](const std::string& t) { r.out += t; };
    io.err = [&r](const std::string& t) { r.err += t; };
    io.read_input = [&input](std::string* t) {
      *t = input;
      return true;
    };
    r.rc = qx::qxfile::run(args, io);
    return r;
  }

  // An indexed file of `count` 30-byte records: a prime key at 0 (6 digits)
  // and an alternate key with duplicates at 6 (3 letters). 300 records
  // make a tree of two levels.
  std::string indexed(const std::string& name, int count, const std::string& extra = "") {
    std::string lines;
    for (int i = 0; i < count; ++i) {
      char rec[40];
      // The prime keys stay distinct but jump about: record 1 gets 007919, while record 127 gets
      // 1005713 - 1000003 = 5710 and sorts before it.
      int n = (i * 7919) % 1000003;  // not in key order
      // The alternate key repeats every 15 records, since 5 and 3 share no factor. With 300
      // records each of its values occurs 20 times, so the order among duplicates is exercised as
      // well.
      std::snprintf(rec, sizeof rec, "%06d%c%cXrecord %d", n, 'A' + i % 5, 'A' + i % 3, i);
      lines += std::string(rec) + "\n";
    }
    std::vector<std::string> args = {"load", path(name), "--keys", "0:6,6:3d", "--length", "30"};
    // `extra` is the name of an option, and its value is fixed at "4"; in practice this is
    // "--format" 4.
    if (!extra.empty()) args.push_back(extra), args.push_back("4");
    Result r = run(args, lines);
    EXPECT_EQ(r.rc, 0) << r.err;
    return path(name);
  }

  // Returns the records in the order of the given key, one per line. Two equal dumps therefore
  // mean the same records in the same order.
  std::string dump(const std::string& file, const char* key = "0") {
    Result r = run({"dump", file, "--key", key});
    EXPECT_EQ(r.rc, 0) << r.err;
    return r.out;
  }

  // Overwrites bytes in place; the file keeps its size. A failed ASSERT leaves only this function,
  // and the calling test goes on.
  static void patch(const std::string& file, uint64_t at, const std::vector<uint8_t>& bytes) {
    std::string s = qxtest::read_file(file);
    ASSERT_LE(at + bytes.size(), s.size());
    std::memcpy(&s[at], bytes.data(), bytes.size());
    qxtest::write_file(file, s);
  }
};

TEST_F(Qxfile, UsageAndExitCodes) {
  Result help = run({"--help"});
  EXPECT_EQ(help.rc, 0);
  EXPECT_NE(help.out.find("usage: qxfile COMMAND FILE"), std::string::npos);
  EXPECT_EQ(help.err, "");
  Result none = run({});
  EXPECT_EQ(none.rc, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("usage:"), std::string::npos);
  // Exit code 2 covers a command that cannot be carried out as given: an unknown name, no file, a
  // file that cannot be opened, or bad options. Problems found in the data give 1, as later tests
  // show.
  EXPECT_EQ(run({"frobnicate", "x"}).rc, 2);
  EXPECT_EQ(run({"verify"}).rc, 2);
  EXPECT_EQ(run({"info", path("missing.dat")}).rc, 2);
  Result missing = run({"verify", path("missing.dat")});
  EXPECT_EQ(missing.rc, 2);
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos);
  EXPECT_EQ(run({"load", path("x.dat"), "--keys", "0:6,bad"}, "abc\n").rc, 2);
  // The first key is the prime key, which may not be marked with "d" for duplicates.
  EXPECT_EQ(run({"load", path("x.dat"), "--keys", "0:6d"}, "abcdef\n").rc, 2);
  EXPECT_EQ(run({"load", path("x.dat"), "--org", "indexed"}, "abc\n").rc, 2);
}

TEST_F(Qxfile, InfoOnIndexedFilesOfBothFormats) {
  for (const char* fmt : {"3", "4"}) {
    // Without the option the file comes out in format 3, so only the second pass names a format.
    std::string f = indexed(std::string("f") + fmt + ".dat", 300, fmt[0] == '4' ? "--format" : "");
    Result r = run({"info", f});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("organisation    indexed\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string("format          ") + fmt + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("recording mode  fixed\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("record length   minimum 30, maximum 30\n"), std::string::npos);
    EXPECT_NE(r.out.find("records         300\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("closed cleanly  yes\n"), std::string::npos);
    EXPECT_NE(r.out.find("key 0 (prime)   0:6, duplicates no"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("key 1           6:3, duplicates yes"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(", depth 2\n"), std::string::npos) << r.out;
    EXPECT_EQ(run({"verify", f}).rc, 0);
  }
  // "abcd" has 4 bytes, exactly the minimum, and the second record 8; both lie inside the range
  // from 4 to 80.
  Result v = run({"load", path("v.dat"), "--keys", "0:4", "--variable", "--min", "4", "--length",
                  "80"},
                 "abcd\nbcdefgh\n");
  ASSERT_EQ(v.rc, 0) << v.err;
  Result r = run({"info", path("v.dat")});
  EXPECT_NE(r.out.find("recording mode  variable\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("record length   minimum 4, maximum 80\n"), std::string::npos) << r.out;
}

TEST_F(Qxfile, InfoOnFilesWithoutAnIndex) {
  ASSERT_EQ(run({"load", path("s.dat"), "--variable", "--length", "50"}, "one\ntwo two\n").rc, 0);
  Result s = run({"info", path("s.dat")});
  ASSERT_EQ(s.rc, 0);
  EXPECT_NE(s.out.find("organisation    record sequential\n"), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("maximum 50"), std::string::npos) << s.out;
  // Seven bytes for the first line and eight for the second, line ends included, give the 15
  // reported below.
  qxtest::write_file(path("plain.txt"), "a line\nanother\n");
  Result t = run({"info", path("plain.txt")});
  ASSERT_EQ(t.rc, 0);
  EXPECT_NE(t.out.find("no file header"), std::string::npos) << t.out;
  EXPECT_NE(t.out.find("15 bytes"), std::string::npos) << t.out;
  // verify is for indexed files only.
  EXPECT_EQ(run({"verify", path("plain.txt")}).rc, 2);
}

// One kind of damage and what verify and rebuild must make of it. `name` selects the branch in
// damage() and also becomes the name of the test.
struct Damage {
  const char* name;
  const char* expect;  // in verify's output
  bool needs_keys;     // the index cannot give the keys
  bool keeps_old;      // a slot was guessed at: the old files are kept
};

class QxfileDamage : public Qxfile, public ::testing::WithParamInterface<Damage> {
 protected:
  // Damages the files in the way the parameter names. The layout is read while the index is still
  // intact, because the root position and the node size are needed to find the bytes to change.
  void damage(const std::string& data, const std::string& index) {
    std::string which = GetParam().name;
    qx::qxfile::IndexedLayout layout;
    std::string why;
    ASSERT_TRUE(qx::qxfile::read_index_layout(index, &layout, &why)) << why;
    const uint32_t ns = layout.header.node_size;
    const uint32_t root = layout.keys[0].root;
    std::string idx = qxtest::read_file(index);
    if (which == "truncated") {
      qxtest::write_file(index, idx.substr(0, idx.size() / 2));
    } else if (which == "flipped") {
      // Find a leaf of key 0: a child of its root (a tree of two levels).
      uint32_t child = 0;
      // Tries every byte offset in the root, since the pointers need not be aligned. A value
      // counts as a child when it is a nonzero multiple of the node size inside the file and is
      // not the root. Key digits do not pass for one: a word that starts with a digit is at least
      // 0x30000000, far beyond the end of this file.
      for (uint32_t at = root + 2; at + 4 <= root + ns - 4 && !child; ++at) {
        uint32_t v = qx::load_be32(reinterpret_cast<const uint8_t*>(idx.data()) + at);
        if (v && v % ns == 0 && v < idx.size() && v != root) child = v;
      }
      ASSERT_NE(child, 0u);
      // XOR with a nonzero value is certain to change the byte. The damage stays inside an entry,
      // so the tree can still be walked and only the comparison with the record shows it.
      patch(index, child + 4, {static_cast<uint8_t>(idx[child + 4] ^ 0x5A)});
    } else if (which == "outside") {
      bool done = false;
      for (uint32_t at = root + 2; at + 4 <= root + ns - 4 && !done; ++at) {
        uint32_t v = qx::load_be32(reinterpret_cast<const uint8_t*>(idx.data()) + at);
        if (v && v % ns == 0 && v < idx.size() && v != root) {
          uint8_t far[4];
          // 64 nodes past the end of the file, so following the pointer cannot reach a node.
          qx::store_be32(far, static_cast<uint32_t>(idx.size() + 64 * ns));
          patch(index, at, {far[0], far[1], far[2], far[3]});
          done = true;
        }
      }
      ASSERT_TRUE(done);
    } else if (which == "missing") {
      ASSERT_EQ(std::remove(index.c_str()), 0);
    } else if (which == "open") {
      // These two bytes in the index header say whether the file was closed; with the value 1,
      // verify reports it as left open after an update.
      patch(index, 6, {0, 1});
    } else if (which == "slot") {
      // The first record's slot header: type 4 becomes 9.
      std::string d = qxtest::read_file(data);
      // Only the upper half of the byte holds the type. The lower half is kept, so nothing but the
      // type is wrong.
      patch(data, 128, {static_cast<uint8_t>((d[128] & 0x0F) | 0x90)});
    }
  }
};

TEST_P(QxfileDamage, VerifyNamesTheProblemAndRebuildRestoresTheRecords) {
  std::string f = indexed("d.dat", 300);
  std::string index = qx::qxfile::index_name_for(f);
  // Both orders are recorded before the damage; they are what the rebuilt file is measured
  // against.
  const std::string by_prime = dump(f), by_alternate = dump(f, "1");
  ASSERT_EQ(std::count(by_prime.begin(), by_prime.end(), '\n'), 300);
  damage(f, index);
  Result v = run({"verify", f});
  EXPECT_EQ(v.rc, 1) << v.out;
  EXPECT_NE(v.out.find(GetParam().expect), std::string::npos) << v.out;
  EXPECT_NE(v.err.find("qxfile rebuild"), std::string::npos) << v.err;
  // With --check nothing is repaired, so the same damage is still there for the rebuild that
  // follows.
  Result check = run({"rebuild", "--check", f});
  EXPECT_EQ(check.rc, 1);
  EXPECT_NE(check.out.find("a rebuild is needed"), std::string::npos);
  if (GetParam().needs_keys) {
    // Without an index the keys have to be given by hand. This refused attempt must leave the data
    // file usable, because the next call rebuilds from it.
    Result no_keys = run({"rebuild", f});
    EXPECT_EQ(no_keys.rc, 2);
    EXPECT_NE(no_keys.err.find("--keys"), std::string::npos) << no_keys.err;
  }
  std::vector<std::string> args = {"rebuild", f};
  if (GetParam().needs_keys) args.insert(args.end(), {"--keys", "0:6,6:3d"});
  Result r = run(args);
  ASSERT_EQ(r.rc, 0) << r.err;
  Result again = run({"verify", f});
  EXPECT_EQ(again.rc, 0) << again.out;
  EXPECT_EQ(run({"rebuild", "--check", f}).rc, 0);
  EXPECT_EQ(dump(f), by_prime);
  // Equality here also covers the order among the 20 records that share an alternate key.
  EXPECT_EQ(dump(f, "1"), by_alternate);
  uint64_t size = 0;
  // file_size gives false for a file that does not exist, so this checks that the working copy is
  // gone. The old data file may remain only where a slot had to be guessed at.
  EXPECT_FALSE(qx::qxfile::file_size(path("d~new.dat"), &size));
  EXPECT_EQ(qx::qxfile::file_size(path("d~old.dat"), &size), GetParam().keeps_old);
  if (GetParam().keeps_old) {
    EXPECT_NE(r.err.find("d~old.dat"), std::string::npos) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, QxfileDamage,
    ::testing::Values(Damage{"truncated", "node position outside the index file", false, false},
                      Damage{"flipped", "entry holds another value than the record", false, false},
                      Damage{"outside", "node position outside the index file", false, false},
                      Damage{"missing", "index file cannot be opened", true, false},
                      Damage{"open", "the file was not closed after an update", false, false},
                      Damage{"slot", "slot of unknown type 9", false, true}),
    [](const ::testing::TestParamInfo<Damage>& i) { return std::string(i.param.name); });

TEST_F(Qxfile, FailedRebuildLeavesTheOldFilesUntouched) {
  std::string f = indexed("u.dat", 20);
  std::string index = qx::qxfile::index_name_for(f);
  // The second record takes the first one's prime key: no index can hold
  // both, so the rebuild must refuse and keep what is there.
  std::string d = qxtest::read_file(f);
  const uint32_t slot = 32;  // 2-byte header + 30 bytes
  // The first slot starts at 128 and its record at 130. The second slot starts at 128 + 32 = 160,
  // so its record is at 162. Copying six bytes turns its key 007919 into the first record's
  // 000000.
  patch(f, 128 + slot + 2, std::vector<uint8_t>(d.begin() + 130, d.begin() + 136));
  patch(index, 6, {0, 1});
  // Taken after the patches: the refused rebuild has to keep the damaged files as they are, not
  // bring back the earlier ones.
  const std::string data_before = qxtest::read_file(f), index_before = qxtest::read_file(index);
  Result r = run({"rebuild", f});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("the old files are unchanged"), std::string::npos) << r.err;
  EXPECT_EQ(qxtest::read_file(f), data_before);
  EXPECT_EQ(qxtest::read_file(index), index_before);
  uint64_t size = 0;
  EXPECT_FALSE(qx::qxfile::file_size(path("u~new.dat"), &size));
  EXPECT_FALSE(qx::qxfile::file_size(path("u~new.idx"), &size));
}

TEST_F(Qxfile, DumpAndLoadRoundTripsForEachOrganisation) {
  const std::string text = "charlie 3\nalpha 1\nbravo two\n";
  struct Case {
    std::vector<std::string> load, dump;  // fixed-length files have no header
  };
  // Each case pairs the options for load with those dump needs to read the same file. The indexed
  // file and the variable-length sequential one need none, as their headers describe them.
  const std::vector<Case> cases = {
      {{"--keys", "0:5", "--length", "20"}, {}},
      {{"--org", "relative", "--length", "20"}, {"--org", "relative", "--length", "20"}},
      {{"--org", "sequential", "--length", "20"}, {"--org", "sequential", "--length", "20"}},
      {{"--org", "sequential", "--variable", "--length", "20"}, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string a = path("a" + std::to_string(n) + ".dat"), b = path("b" + std::to_string(n) + ".dat");
    ++n;
    std::vector<std::string> args = {"load", a};
    args.insert(args.end(), c.load.begin(), c.load.end());
    Result l = run(args, text);
    ASSERT_EQ(l.rc, 0) << l.err;
    std::vector<std::string> dump_a = {"dump", a}, dump_b = {"dump", b};
    dump_a.insert(dump_a.end(), c.dump.begin(), c.dump.end());
    dump_b.insert(dump_b.end(), c.dump.begin(), c.dump.end());
    Result d1 = run(dump_a);
    ASSERT_EQ(d1.rc, 0) << d1.err;
    // An indexed file comes out in key order, the others in the order they were loaded. The blanks
    // that fill a record up to 20 bytes do not appear in the dump.
    if (c.load[0] == "--keys")
      EXPECT_EQ(d1.out, "alpha 1\nbravo two\ncharlie 3\n");
    else
      EXPECT_EQ(d1.out, text);
    // The same load options are used again for a second file, now fed with the dump of the first.
    args[1] = b;
    ASSERT_EQ(run(args, d1.out).rc, 0);
    EXPECT_EQ(run(dump_b).out, d1.out);
    // Loading over an existing file needs --replace.
    EXPECT_EQ(run(args, d1.out).rc, 2);
  }
  // Binary records come out in hexadecimal and go back in with --hex.
  std::string bin = "00FF10" "41424344" "\n" "7F000102030405\n";
  // Both lines stand for 7 bytes, the minimum given here. Their first bytes, 00 and 7F, already
  // put them in key order, so the dump keeps the order of the input.
  ASSERT_EQ(run({"load", path("h.dat"), "--hex", "--variable", "--min", "7", "--length", "10",
                 "--keys", "0:3"},
                bin).rc, 0);
  Result h = run({"dump", path("h.dat")});
  EXPECT_EQ(h.out, "00FF1041424344\n7F000102030405\n");
  EXPECT_NE(h.err.find("--hex"), std::string::npos);
  // A duplicate prime key on load: refused, nothing kept.
  Result dup = run({"load", path("dup.dat"), "--keys", "0:3"}, "abc1\nabc2\n");
  // Both records begin with "abc", which is the whole prime key; the fourth character is outside
  // it.
  EXPECT_EQ(dup.rc, 1);
  EXPECT_NE(dup.err.find("duplicate"), std::string::npos) << dup.err;
  uint64_t size = 0;
  EXPECT_FALSE(qx::qxfile::file_size(path("dup.dat"), &size));
}

}  // namespace
