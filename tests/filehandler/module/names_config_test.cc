// The name pipeline (XFHNAME, CBL_RESNAME), the configuration file and its
// fallbacks, and tracing.
#include <gtest/gtest.h>

#include <filesystem>

#include "filehandler/module/names.h"
#include "filehandler/module/settings.h"
#include "runtime/environment.h"
#include "runtime/program_table.h"
#include "tests/filehandler/module/module_fixture.h"

namespace {

using qx::fh::kOpClose;
using qx::fh::kOpOpenInput;
using qx::fh::kOpOpenOutput;
using qx::fh::kOpReadNext;
using qx::fh::module::default_settings;
using qx::fh::module::FileSettings;
using qx::fh::module::read_default_settings;
using qx::fh::module::settings_for;
using qxtest::ModuleFile;
using qxtest::ModuleTest;
using qxtest::read_file;
using qxtest::write_file;

// Sets environment variables for one test and removes them after it.
class Environment {
 public:
  // This runs when the object leaves its scope, so the next test does not inherit the settings. A
  // name set twice is listed twice and is just cleared twice.
  ~Environment() {
    for (const std::string& n : names_) qx::rt::set_variable(n, "");
  }
  // The name is noted before the call, so it is cleared later even when setting it fails. On a
  // failure ASSERT_EQ returns from this function, not from the test that called it.
  void set(const std::string& name, const std::string& value) {
    names_.push_back(name);
    ASSERT_EQ(qx::rt::set_variable(name, value), 0u) << name;
  }

 private:
  std::vector<std::string> names_;
};

// env_ belongs to this class and the directory to the base class, so after TearDown has reset the
// module the variables are cleared first and the directory goes last.
class Configuration : public ModuleTest {
 protected:
  // Each call writes over the same file and reads the settings again, so a test can call it in a
  // loop. The result is a copy, which a later call does not change.
  FileSettings read_with(const std::string& text) {
    write_file(path("extfh.cfg"), text);
    env_.set("EXTFH", path("extfh.cfg"));
    read_default_settings(false, false);
    return default_settings();
  }
  Environment env_;
};

// Numbers outside the limits are moved to the nearest one: INDEXCACHE 1000 becomes 4113 and 100000
// becomes 65535, DATACACHE 40000 becomes 32768 while 2000 stays. An empty or non-numeric value
// leaves the default, and so does NODESIZE=2048, though 4096 is taken. Sections, keywords and
// switches match in either case, but "yes" and "maybe" are not switch values. Lines before the
// first section or in an unrelated one have no effect.
TEST_F(Configuration, KeywordsAndTheirClamping) {
  const struct {
    const char* text;
    uint32_t index_cache, data_cache, node_size;
    bool key_check, fast_read, trace, lock_detect;
  } cases[] = {
      {"[XFH-DEFAULT]\nKEYCHECK=ON\n", 16384, 0, 1024, true, true, false, true},
      {"[XFH-DEFAULT]\nINDEXCACHE=1000\n", 4113, 0, 1024, false, true, false, true},
      {"[XFH-DEFAULT]\nINDEXCACHE=100000\nDATACACHE=40000\n", 65535, 32768, 1024, false, true,
       false, true},
      {"[XFH-DEFAULT]\nINDEXCACHE=\nDATACACHE=\n", 16384, 0, 1024, false, true, false, true},
      {"[XFH-DEFAULT]\nINDEXCACHE=lots\nDATACACHE=2000\n", 16384, 2000, 1024, false, true, false,
       true},
      {"[XFH-DEFAULT]\nNODESIZE=2048\n", 16384, 0, 1024, false, true, false, true},
      {"[xfh-default]\nnodesize=4096\nKEYCHECK=off\nFASTREAD=OFF\nTRACE=on\n"
       "RUNITLOCKDETECT=OFF\n",
       16384, 0, 4096, false, false, true, false},
      {"[XFH-DEFAULT]\nKEYCHECK=maybe\nTRACE=yes\n", 16384, 0, 1024, false, true, false, true},
      {"INDEXCACHE=5000\n[OTHER]\nINDEXCACHE=6000\n", 16384, 0, 1024, false, true, false, true},
  };
  // KEYCHECK defaults to the tunable "isam_open_key_check" (FALSE).
  for (const auto& c : cases) {
    // The module is not reset between cases, so a value left over from the case before would show
    // up here as a wrong default.
    FileSettings s = read_with(c.text);
    EXPECT_EQ(s.index_cache, c.index_cache) << c.text;
    EXPECT_EQ(s.data_cache, c.data_cache) << c.text;
    EXPECT_EQ(s.node_size, c.node_size) << c.text;
    EXPECT_EQ(s.key_check, c.key_check) << c.text;
    EXPECT_EQ(s.fast_read, c.fast_read) << c.text;
    EXPECT_EQ(s.trace, c.trace) << c.text;
    EXPECT_EQ(s.run_unit_lock_detect, c.lock_detect) << c.text;
  }
}

// The file's own section wins keyword by keyword: cust.dat takes 9000 from it, but its DATACACHE
// of 100 still comes from the defaults because the section does not mention it. A file without a
// section gets the defaults whole.
TEST_F(Configuration, AFileSectionOverTheDefaults) {
  read_with("[XFH-DEFAULT]\nINDEXCACHE=5000\nDATACACHE=100\n[" + path("cust.dat") +
            "]\nINDEXCACHE=9000\n");
  FileSettings own = settings_for(path("cust.dat"));
  EXPECT_EQ(own.index_cache, 9000u);
  EXPECT_EQ(own.data_cache, 100u);
  EXPECT_EQ(settings_for(path("other.dat")).index_cache, 5000u);
}

TEST_F(Configuration, EnvironmentWithoutAConfigurationFile) {
  env_.set("EXTFH", path("missing.cfg"));
  read_default_settings(false, false);
  EXPECT_EQ(default_settings().index_cache, 16384u);
  EXPECT_EQ(default_settings().data_cache, 0u);
  // The two variables stand in for INDEXCACHE and DATACACHE and obey the same limits: 50000 comes
  // out as 32768, and 1000 further down as 4113. A new value counts once read_default_settings has
  // run again.
  env_.set("EXTFHBUF", "20000");
  env_.set("IDXDATBUF", "50000");
  read_default_settings(false, false);
  EXPECT_EQ(default_settings().index_cache, 20000u);
  EXPECT_EQ(default_settings().data_cache, 32768u);
  env_.set("EXTFHBUF", "1000");
  read_default_settings(false, false);
  EXPECT_EQ(default_settings().index_cache, 4113u);
  // With a configuration file the environment does not count.
  EXPECT_EQ(read_with("[XFH-DEFAULT]\nDATACACHE=10\n").index_cache, 16384u);
}

TEST_F(Configuration, GarbageFilesGiveTheDefaults) {
  std::string garbage;
  // A linear congruential generator with a fixed start gives the same 4000 bytes on each run, so a
  // failure can be repeated. The unsigned arithmetic wraps modulo 2^32, and the bytes come from
  // bits 16 to 23 because the low bits of such a generator repeat quickly.
  uint32_t x = 12345;
  for (int i = 0; i < 4000; ++i) {
    x = x * 1103515245u + 12345u;
    garbage.push_back(static_cast<char>(x >> 16));
  }
  // The twenty-digit INDEXCACHE does not fit in 64 bits. It counts as no number and leaves 16384,
  // whereas 100000 in the table above is a number and is cut to 65535.
  for (const std::string& text :
       {garbage, std::string("[XFH-DEFAULT"), std::string("[]\n=\n==\n[XFH-DEFAULT]\n=5\n"),
        std::string("[XFH-DEFAULT]\nINDEXCACHE=99999999999999999999\n"), std::string()}) {
    FileSettings s = read_with(text);
    EXPECT_EQ(s.index_cache, 16384u);
    EXPECT_EQ(s.node_size, 1024u);
  }
}

// XFHTRACE receives a 12-byte block before and after each operation.
std::vector<std::vector<uint8_t>> g_traced;
// The twelve bytes are copied so that the test can look at them after the operations have ended.
int32_t trace_probe(int32_t, void** p) {
  const uint8_t* b = static_cast<const uint8_t*>(p[0]);
  g_traced.emplace_back(b, b + 12);
  return 0;
}

// The configuration file is missing, so the XFHTRACE variable alone turns tracing on. The probe is
// registered under the name the module calls, before the first operation runs.
TEST_F(Configuration, TracingCallsXfhtraceAroundEachOperation) {
  qx::rt::add_program_entry("XFHTRACE", qx::rt::kEntryCode,
                            reinterpret_cast<void*>(&trace_probe));
  env_.set("EXTFH", path("missing.cfg"));
  env_.set("XFHTRACE", "on");
  g_traced.clear();
  ModuleFile f(path("t.dat"), 10);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  // Two operations with a block before and after each make four. The ASSERT also guards the
  // indexing in the loop.
  ASSERT_EQ(g_traced.size(), 4u);
  const qx::fh::Fcd* address = &f.fcd();
  for (size_t i = 0; i < 4; ++i) {
    const std::vector<uint8_t>& b = g_traced[i];
    EXPECT_EQ(qx::load_be16(&b[0]), 0);
    // Blocks 0 and 1 belong to the OPEN, 2 and 3 to the CLOSE; within each pair the word at byte 6
    // is 0 before the operation and 1 after it.
    EXPECT_EQ(qx::load_be16(&b[2]), i < 2 ? 0xFA01 : 0xFA80);
    EXPECT_EQ(qx::load_be16(&b[4]), 8183);
    EXPECT_EQ(qx::load_be16(&b[6]), i % 2);
    const qx::fh::Fcd* traced;
    // The FCD's address is in the machine's own byte order, so it is copied as it stands, unlike
    // the big-endian words before it.
    std::memcpy(&traced, &b[8], sizeof traced);
    EXPECT_EQ(traced, address);
  }
}

// map_name works in place: the buffer goes in filled up with spaces and comes back with the mapped
// name, whose length is returned apart. The name must fit in 256 bytes. A failure gives the word
// "status", which matches no expected result, and changes to the FCD reach the caller through the
// reference.
std::string mapped(const std::string& name, qx::fh::Fcd& fcd, uint16_t op = 0xFA00) {
  char buffer[256];
  std::memset(buffer, ' ', sizeof buffer);
  std::memcpy(buffer, name.data(), name.size());
  uint8_t length = 0;
  qx::fh::module::Status s = qx::fh::module::map_name(fcd, op, buffer, &length);
  if (s != qx::fh::module::kOk) return "status";
  return std::string(buffer, length);
}

TEST_F(ModuleTest, OptionWordsAfterTheName) {
  const struct {
    const char* name;
    const char* result;
    uint8_t format, file_options, organisation, index_cache, node_caches;
  } cases[] = {
      {"orders[MULTI-REEL]", "orders", 0, qx::fh::kFileMultipleUnit, 3, 0, 0},
      {"orders[OTHER]", "orders[OTHER]", 0, 0, 3, 0, 0},
      {"orders(rlio)", "orders", 7, 0, 3, 0, 0},
      {"f[BTRIEVE]", "f", 5, 0, 3, 0, 0},
      {"f[BTRIEVEN]", "f", 6, 0, 3, 0, 0},
      {"f[CST]", "f", 10, 0, 3, 0, 0},
      {"lp[PRINTER]", "lp", 0, qx::fh::kFileTextLines, 1, 0, 0},
      {"ix[EXTFHBUF 8 2]", "ix", 0, 0, 3, 8, 2},
      {"ix[EXTFHBUF x]", "ix", 0, 0, 3, 1, 1},
  };
  for (const auto& c : cases) {
    // A fresh FCD for each case keeps one option word's effect out of the next. Organisation
    // starts as 3 so that the change to 1 made by PRINTER can be seen.
    qx::fh::Fcd fcd{};
    fcd.organisation = 3;
    EXPECT_EQ(mapped(c.name, fcd), c.result) << c.name;
    EXPECT_EQ(fcd.file_format, c.format) << c.name;
    EXPECT_EQ(fcd.file_options, c.file_options) << c.name;
    EXPECT_EQ(fcd.organisation, c.organisation) << c.name;
    EXPECT_EQ(fcd.index_cache, c.index_cache) << c.name;
    EXPECT_EQ(fcd.node_caches, c.node_caches) << c.name;
  }
  // With the EBCDIC bit set, PRINTER adds the code-set bit instead of asking for text lines.
  qx::fh::Fcd ebcdic{};
  ebcdic.record_options = qx::fh::kRecordEbcdic;
  EXPECT_EQ(mapped("lp[PRINTER]", ebcdic), "lp");
  EXPECT_EQ(ebcdic.record_options, qx::fh::kRecordEbcdic | qx::fh::kRecordCodeSet);
  EXPECT_EQ(ebcdic.file_options, 0);
}

TEST_F(ModuleTest, NamesThroughTheFullPipeline) {
  Environment env;
  env.set("DATADIR", path("data") + ";" + path("old"));
  // $DATADIR takes the first element of its search list.
  std::filesystem::create_directories(path("data"));
  ModuleFile f("$DATADIR/cust.dat", 10);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  ASSERT_EQ(f.write("customer"), "00");
  ASSERT_EQ(f.op(kOpClose), "00");
  // The record area is filled with spaces before the eight letters go in, and a fixed record is
  // written at its full length of 10, hence the two trailing spaces.
  EXPECT_EQ(read_file(path("data") + "/cust.dat"), "customer  ");
  // A name in brackets that is no option word goes on as it is written
  // (see OptionWordsAfterTheName); the byte-stream routines then refuse
  // the brackets as an illegal name.
  ModuleFile other(path("orders[OTHER]"), 10);
  EXPECT_EQ(other.op(kOpOpenOutput), "9/004");
  // A variable whose name is the whole name gives the file's name.
  env.set("CUSTFILE", path("data") + "/cust.dat");
  ModuleFile byvar("CUSTFILE", 10);
  ASSERT_EQ(byvar.op(kOpOpenInput), "00");
  ASSERT_EQ(byvar.op(kOpReadNext), "00");
  EXPECT_EQ(byvar.record(), "customer  ");
  ASSERT_EQ(byvar.op(kOpClose), "00");
  // The same FCD is opened again with the lookup switched off. CUSTFILE is then itself the file
  // name, and no such file exists.
  byvar.fcd().error_options |= qx::fh::kErrorNoNameVariable;
  EXPECT_EQ(byvar.op(kOpOpenInput), "35") << "option byte 89 bit 3 stops the lookup";
}

// The name matches in either case, with a colon after it or a directory before it, but not as part
// of a longer name or with an extension.
TEST_F(ModuleTest, TheNullDevice) {
  for (const char* name : {"NUL", "nul:", "c:\\NUL", "dir/NUL"})
    EXPECT_TRUE(qx::fh::module::is_null_device(name)) << name;
  for (const char* name : {"NULL", "ANUL", "nul.txt"})
    EXPECT_FALSE(qx::fh::module::is_null_device(name)) << name;
  ModuleFile f("NUL", 10);
  ASSERT_EQ(f.op(kOpOpenOutput), "00");
  EXPECT_EQ(f.write("gone"), "00");
  EXPECT_EQ(f.op(kOpClose), "00");
}

}  // namespace
