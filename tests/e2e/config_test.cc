// Configuration end to end: config_probe starts with a configuration file,
// COBSW and a command-line switch group, and prints what they set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using qxtest::exit_code_of;
using qxtest::program_path;
using qxtest::run_program;
using qxtest::TempDir;

// Runs config_probe under controlled configuration files, COBSW values and switch groups, and
// compares what it prints for its queries. The table-driven cases go through run_with_config,
// which writes the file and names it in COBCONFIG; accepted files must give the expected settings
// and no error text, rejected ones error 79 with the right line. The remaining tests set the
// environment themselves to check the search for the file, the order in which the sources apply,
// file-name mapping and variable lookup.
std::string probe() { return program_path("config_probe"); }

// The path is handed back with the result because the text of error 79 quotes it.
struct Started {
  qxtest::RunResult result;
  std::string config;  // the configuration file's path
};

// Runs the probe with `content` as the file named by COBCONFIG.
Started run_with_config(const TempDir& dir, const std::string& content,
                        const std::vector<std::string>& queries,
                        std::vector<std::string> env = {}) {
  Started s;
  s.config = dir.file("cobopt.cfg");
  qxtest::write_file(s.config, content);
  // env is this function's own copy, so adding to it leaves the case's list alone, and a case can
  // bring COBSW or COBDIR along with the configuration file.
  env.push_back("COBCONFIG=" + s.config);
  s.result = run_program(probe(), queries, env);
  return s;
}

struct AcceptedCase {
  const char* name;
  std::string content;
  std::vector<std::string> queries;
  std::string out;
  // The default lets cases that need no extra variables leave this field out.
  std::vector<std::string> env = {};
};

class AcceptedConfig : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedConfig, SetsWhatItSays) {
  const AcceptedCase& c = GetParam();
  TempDir dir;
  Started s = run_with_config(dir, c.content, c.queries, c.env);
  // Even lines that are passed over, such as an unknown tunable or setenv COBDIR, must leave no
  // message.
  EXPECT_EQ(s.result.err, "");
  EXPECT_EQ(s.result.out, c.out);
  EXPECT_EQ(s.result.exit_code, 0);
}

std::vector<AcceptedCase> accepted_cases() {
  // 0x10000 is read as hexadecimal 65536 and 010 as octal 8. The 79-character line is 15
  // characters of setting plus 64 blanks. In errors_not_reported the export line is skipped and
  // lock_mode becomes 2, but the bad max_file_handles stops the reading, so the final lock_mode=0
  // is not applied. The last two cases share COBSW=d12l99: with case_sensitivity FALSE it sets the
  // limits to 12 and 99, otherwise it turns on D1 and L0 and the limits keep their defaults.
  return {
      {"isam_block_size_1024", "set isam_block_size=1024\n", {"tunable,isam_block_size"},
       "isam_block_size=1024\n"},
      {"signal_regime_element_11", "set signal_regime(11)=1\n",
       {"tunable,signal_regime,11", "tunable,signal_regime,0"},
       "signal_regime=1\nsignal_regime=0\n"},
      {"signal_regime_last_element", "set signal_regime(22)=2\n", {"tunable,signal_regime,22"},
       "signal_regime=2\n"},
      {"unknown_tunable_ignored", "set no_such_tunable=5\nset lock_mode=2\n",
       {"tunable,lock_mode"}, "lock_mode=2\n"},
      {"hexadecimal_and_octal",
       "set shared_memory_segment_size=0x10000\nset dynamic_dictionary_limit=010\n",
       {"tunable,shared_memory_segment_size", "tunable,dynamic_dictionary_limit"},
       "shared_memory_segment_size=65536\ndynamic_dictionary_limit=8\n"},
      {"keyword_and_name_in_capitals", "SET LONG_FILENAMES=false\nSetEnv QXCFG_A one\n",
       {"tunable,long_filenames", "env,QXCFG_A"}, "long_filenames=0\nQXCFG_A=one\n"},
      {"setenv_quoted_value", "setenv QXCFG_B 'two words' rest\nsetenv QXCFG_C \"x\"\n",
       {"env,QXCFG_B", "env,QXCFG_C"}, "QXCFG_B=two words\nQXCFG_C=x\n"},
      {"setenv_cobdir_ignored", "setenv COBDIR elsewhere\n", {"env,COBDIR"}, "COBDIR=original\n",
       {"COBDIR=original"}},
      {"comments_blanks_and_ctrl_z", "# comment\n\x1A anything\n   \n\t\n\r\nset lock_mode=0\r\n",
       {"tunable,lock_mode"}, "lock_mode=0\n"},
      {"line_of_79_characters", "set lock_mode=2" + std::string(64, ' ') + "\n",
       {"tunable,lock_mode"}, "lock_mode=2\n"},
      {"text_tunable", "set dynamic_debug_cmd_ptrace=\"gdb -p \"x\"\"\n",
       {"tunable,dynamic_debug_cmd_ptrace"}, "dynamic_debug_cmd_ptrace=\"gdb -p \"x\"\"\n"},
      // Reporting off: a line with an unknown keyword is skipped, any other
      // error stops the reading there.
      {"errors_not_reported",
       "set cobconfig_error_report=FALSE\nexport X=1\nset lock_mode=2\nset max_file_handles=10\n"
       "set lock_mode=0\n",
       {"tunable,lock_mode", "tunable,cobconfig_error_report"},
       "lock_mode=2\ncobconfig_error_report=0\n"},
      // The file comes before COBSW: with case_sensitivity FALSE the
      // lower-case switches d and l reach the memory settings.
      {"case_insensitive_switches", "set case_sensitivity=FALSE\n", {"limits"},
       "d=12 l=99 s=0 dictionary=12 memory=99\n", {"COBSW=d12l99"}},
      {"case_sensitive_switches_fold", "", {"limits", "switch,D1", "switch,L0"},
       "d=0 l=0 s=0 dictionary=0 memory=2147483647\nD1=1\nL0=1\n", {"COBSW=d12l99"}},
  };
}

// googletest needs these names to be unique within the suite and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Config, AcceptedConfig, ::testing::ValuesIn(accepted_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct RejectedCase {
  const char* name;
  std::string content;
  // Counted from 1; it is the line at which reading fails, which need not be the last one:
  // overlong_line has a good third line but expects 2.
  int line;
};

class RejectedConfig : public ::testing::TestWithParam<RejectedCase> {};

// Error 79 names the file and the line, and ends the run with -1.
TEST_P(RejectedConfig, ReportsErrorSeventyNineOnItsLine) {
  const RejectedCase& c = GetParam();
  TempDir dir;
  Started s = run_with_config(dir, c.content, {"tunable,lock_mode"});
  // The whole error text is compared, so a second message about a later line would fail the test
  // too.
  EXPECT_EQ(s.result.err, "\nExecution error : file '" + probe() +
                              "'\nerror code: 79, pc=0, call=1, seg=0\n(file `" + s.config +
                              "', line `" + std::to_string(c.line) + "')\n\n");
  // The error ends the run before the probe answers its query.
  EXPECT_EQ(s.result.out, "");
  EXPECT_EQ(s.result.exit_code, exit_code_of(-1));
}

std::vector<RejectedCase> rejected_cases() {
  return {
      {"isam_block_size_1000", "set isam_block_size=1000\n", 1},
      {"isam_block_size_8192", "set isam_block_size=8192\n", 1},
      {"signal_regime_index_23", "set signal_regime(23)=1\n", 1},
      {"index_on_lock_mode", "set lock_mode(1)=1\n", 1},
      {"index_without_number", "set signal_regime()=1\n", 1},
      {"index_without_parenthesis", "set signal_regime(3=1\n", 1},
      {"max_file_handles_10", "set max_file_handles=10\n", 1},
      {"lock_mode_3", "set lock_mode=3\n", 1},
      {"number_with_junk", "set lock_mode=1x\n", 1},
      {"no_equals_sign", "set lock_mode 1\n", 1},
      {"boolean_not_true_or_false", "set long_filenames=yes\n", 1},
      {"text_without_quotes", "set dynamic_debug_cmd_ptrace=gdb\n", 1},
      {"hash_after_two_spaces", "# fine\n  # not a comment\n", 2},
      {"capitals_without_case_sensitivity", "set case_sensitivity=FALSE\nSET long_filenames=false\n",
       2},
      {"unknown_keyword", "set lock_mode=1\nexport X=1\n", 2},
      {"setenv_without_value", "setenv QXCFG_D\n", 1},
      {"setenv_without_name", "setenv    \n", 1},
      {"setenv_unmatched_quote", "setenv QXCFG_E 'open\n", 1},
      {"setenv_bad_name", "setenv A=B c\n", 1},
      {"line_of_80_characters", "set lock_mode=2" + std::string(65, ' ') + "\n", 1},
      {"overlong_line", "set lock_mode=1\n" + std::string(300, 'x') + "\nset lock_mode=2\n", 2},
      {"last_line_without_line_feed", "set lock_mode=1\nset lock_mode=2", 2},
      {"binary_garbage", std::string("\x01\xFF\xFE garbage\n", 12), 1},
      {"nul_inside_line", std::string("set lock_mode=1\nset lock_\0mode=2\n", 32), 2},
      {"garbage_without_line_feeds", std::string(5000, '\xC3'), 1},
  };
}

INSTANTIATE_TEST_SUITE_P(Config, RejectedConfig, ::testing::ValuesIn(rejected_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Without COBCONFIG the file is "cobopt.cfg" in the first directory of
// COBDIR that has one; the run-time directory is the first entry.
TEST(ConfigFile, FoundAlongCobdir) {
  TempDir first, second;
  qxtest::write_file(second.file("cobopt.cfg"), "set lock_mode=0\n");
  // The first directory has no cobopt.cfg, so the search goes on to the second. The run-time
  // directory is still the first, printed with a backslash added.
  qxtest::RunResult r = run_program(probe(), {"tunable,lock_mode", "rtdir"},
                                    {"COBDIR=" + first.path() + ";" + second.path()});
  EXPECT_EQ(r.out, "lock_mode=0\nrtdir=" + first.path() + "\\\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST(ConfigFile, MissingFileChangesNothing) {
  TempDir dir;
  qxtest::RunResult r = run_program(probe(), {"tunable,lock_mode", "tunable,isam_block_size"},
                                    {"COBCONFIG=" + dir.file("absent.cfg")});
  // These are the defaults, lock_mode 1 and isam_block_size 0. A COBCONFIG that names an absent
  // file is no error.
  EXPECT_EQ(r.out, "lock_mode=1\nisam_block_size=0\n");
  EXPECT_EQ(r.err, "");
}

// COBSW after the defaults, the command-line group after COBSW.
TEST(Switches, CobswThenCommandLineGroup) {
  // F0 is on without any setting, which makes its 0 in the later runs a real change.
  qxtest::RunResult defaults = run_program(probe(), {"switch,F0", "switch,K4", "switch,E0"});
  EXPECT_EQ(defaults.out, "F0=1\nK4=0\nE0=0\n");
  // Settings follow each other without a separator, and F without a digit means F0.
  qxtest::RunResult cobsw = run_program(probe(), {"switch,K4", "switch,F0"}, {"COBSW=+K4-F"});
  EXPECT_EQ(cobsw.out, "K4=1\nF0=0\n");
  // The group is not taken as a query. It undoes K4 but does not mention F, so the -F from COBSW
  // stands: a later source changes only what it names.
  qxtest::RunResult group = run_program(probe(), {"(-K4)", "switch,K4", "switch,F0"}, {"COBSW=+K4-F"});
  EXPECT_EQ(group.out, "K4=0\nF0=0\n");
}

// The mapper sees the environment the run started with.
TEST(FileNameMapping, VariablesOfTheEnvironment) {
  TempDir d1, d2;
  // An empty file will do, as the mapper only has to find it.
  qxtest::write_file(d2.file("x.dat"), "");
  qxtest::RunResult r = run_program(
      probe(), {"map,MYFILE", "map,MY.FILE", "map,x.dat", "map,-x.dat", "map,\\abs\\x.dat"},
      {"DD_MYFILE=C:\\DATA\\A.DAT", "dd_My_File=B.DAT", "COBDATA=" + d1.path() + ";" + d2.path()});
  // MY.FILE finds dd_My_File because the period becomes an underscore and case is ignored. x.dat
  // is missing from d1 and found in d2, so the search follows the order of COBDATA. A leading
  // minus is dropped and keeps the name out of that search, and the name with a path comes back
  // unchanged.
  EXPECT_EQ(r.out, "MYFILE kind 1 [C:\\DATA\\A.DAT] [] []\n"
                   "MY.FILE kind 1 [B.DAT] [] []\n"
                   "x.dat kind 8 [" + d2.path() + "\\x.dat] [] []\n"
                   "-x.dat kind 8 [x.dat] [] []\n"
                   "\\abs\\x.dat kind 0 [\\abs\\x.dat] [] []\n");
}

// Variable lookup upper-cases the name, so lower case finds the variable.
TEST(VariableLookup, NamesAreUpperCased) {
  // The environment holds only the upper-case spelling, so qxcfg_lower is found as QXCFG_LOWER,
  // while the probe prints the name as it was asked for.
  qxtest::RunResult r = run_program(probe(), {"env,qxcfg_lower", "env,QXCFG_MISSING"},
                                    {"QXCFG_LOWER=seen"});
  EXPECT_EQ(r.out, "qxcfg_lower=seen\nQXCFG_MISSING unset\n");
}

}  // namespace
