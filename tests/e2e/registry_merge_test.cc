// The registry merge at start-up: values under Software\Quantrellix become
// environment variables of the run, once per chain of run-time processes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/spawn.h"
#include "tests/support/run_program.h"

namespace {

using qxtest::program_path;
using qxtest::run_program;

#ifdef _WIN32

const char kRoot[] = "HKCU\\Software\\Quantrellix";

// Runs Wine's (or Windows') reg.exe found along the search path; its exit code.
int reg(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"reg.exe"};
  argv.insert(argv.end(), args.begin(), args.end());
  platform::SpawnOptions quiet;
  quiet.stdout_path = "NUL";
  quiet.stderr_path = "NUL";
  int code = -1;
  if (platform::spawn_and_wait("reg.exe", argv, true, &code, quiet) != platform::kOk) return -1;
  return code;
}

void put(const std::string& key, const std::string& name, const std::string& data,
         const std::string& type = "REG_SZ") {
  ASSERT_EQ(reg({"add", key, "/v", name, "/t", type, "/d", data, "/f"}), 0) << key << " " << name;
}

class RegistryMerge : public ::testing::Test {
 protected:
  void SetUp() override {
    // The merge prefers the local machine's key; these cases write the
    // current user's, so they need the other to be absent.
    if (reg({"query", "HKLM\\Software\\Quantrellix"}) == 0)
      GTEST_SKIP() << "HKLM\\Software\\Quantrellix exists on this system";
    reg({"delete", kRoot, "/f"});
  }
  void TearDown() override { reg({"delete", kRoot, "/f"}); }
};

TEST_F(RegistryMerge, LaterSetsWinAndTheMergeHappensOnce) {
  const std::string root = kRoot;
  put(root + "\\COBOL", "Version", "4.0");
  put(root + "\\COBOL\\4.0\\Environment", "QXREG_VERSIONED", "from-version");
  put(root + "\\COBOL\\4.0\\Environment", "QXREG_OVERRIDE", "version");
  put(root + "\\COBOL\\Environment", "qxreg_override", "cobol");
  put(root + "\\Environment", "QXREG_OVERRIDE", "root");
  put(root + "\\COBOL\\Environment", "QXREG_EXPANDED", "%QXREG_BASE%\\sub", "REG_EXPAND_SZ");
  put(root + "\\COBOL\\Environment", "QXREG_NUMBER", "5", "REG_DWORD");
  put(root + "\\COBOL\\Environment", "QXREG_REPLACES", "registry");

  const std::vector<std::string> queries{"env,QXREG_VERSIONED", "env,QXREG_OVERRIDE",
                                         "env,QXREG_EXPANDED",  "env,QXREG_NUMBER",
                                         "env,QXREG_REPLACES",  "env,COBREG_PARSED"};
  qxtest::RunResult first = run_program(program_path("config_probe"), queries,
                                        {"COBREG_PARSED=", "QXREG_BASE=C:\\base", "QXREG_REPLACES=env"});
  EXPECT_EQ(first.out,
            "QXREG_VERSIONED=from-version\n"
            "QXREG_OVERRIDE=root\n"
            "QXREG_EXPANDED=C:\\base\\sub\n"
            "QXREG_NUMBER unset\n"
            "QXREG_REPLACES=registry\n"
            "COBREG_PARSED=True\n");

  // A child of a merged run starts with COBREG_PARSED=True and merges nothing.
  qxtest::RunResult second = run_program(program_path("config_probe"), queries,
                                         {"COBREG_PARSED=True", "QXREG_REPLACES=env"});
  EXPECT_EQ(second.out,
            "QXREG_VERSIONED unset\n"
            "QXREG_OVERRIDE unset\n"
            "QXREG_EXPANDED unset\n"
            "QXREG_NUMBER unset\n"
            "QXREG_REPLACES=env\n"
            "COBREG_PARSED=True\n");
}

TEST_F(RegistryMerge, NothingIsReadWithoutTheCobolKey) {
  put(std::string(kRoot) + "\\Environment", "QXREG_ROOT_ONLY", "x");
  qxtest::RunResult r = run_program(program_path("config_probe"),
                                    {"env,QXREG_ROOT_ONLY", "env,COBREG_PARSED"}, {"COBREG_PARSED="});
  EXPECT_EQ(r.out, "QXREG_ROOT_ONLY unset\nCOBREG_PARSED=True\n");
}

#else

// Without a registry the merge finds no key and leaves COBREG_PARSED unset.
TEST(RegistryMerge, NoRegistryOnPosix) {
  qxtest::RunResult r =
      run_program(program_path("config_probe"), {"env,COBREG_PARSED"}, {"COBREG_PARSED="});
  EXPECT_EQ(r.out, "COBREG_PARSED unset\n");
}

#endif

}  // namespace
