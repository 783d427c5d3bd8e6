// Run-time error reports end to end: error_probe raises the error a case
// names, and the whole standard error is compared byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using qxtest::exit_code_of;
using qxtest::program_path;
using qxtest::run_program;

std::string probe() { return program_path("error_probe"); }

// The report head with the probe's own file name.
std::string head(const std::string& kind, const std::string& code, const std::string& file = probe(),
                 const std::string& pc = "0", const std::string& seg = "0") {
  return "\n" + kind + " error : file '" + file + "'\nerror code: " + code + ", pc=" + pc +
         ", call=1, seg=" + seg;
}

struct ReportCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::string err;  // the whole standard error
  std::string out;  // the whole standard output
};

class ReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportTest, StandardErrorIsTheWholeReport) {
  const ReportCase& c = GetParam();
  qxtest::RunResult r = run_program(probe(), c.args, c.env, "x");
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.exit_code, exit_code_of(-1));
}

std::vector<ReportCase> report_cases() {
  const std::string none = "\n\n";  // what the default procedure adds
  return {
      // I/O errors: status 35 in ANSI'85 form, no program position.
      {"io_35_ans85", {"io", "51", "53", "128", "MYFILE.DAT"}, {},
       head("I/O", "3/5 (ANS85)", "MYFILE.DAT") + none, ""},
      {"io_35_alternate", {"io", "51", "53", "0", "MYFILE.DAT"}, {},
       head("I/O", "3/5 (Alternate)", "MYFILE.DAT") + none, ""},
      // 9 with a binary 65 reads 9/065 (ANS74), whatever the status type...
      {"io_9_065", {"io", "57", "65", "128", "LOCKED.DAT"}, {},
       head("I/O", "9/065 (ANS74)", "LOCKED.DAT") + none, ""},
      // ...unless switch Q bit 0 asks for the extended form.
      {"io_9_065_q", {"io", "57", "65", "0", "LOCKED.DAT"}, {"COBSW=+Q"},
       head("I/O", "9/A (Alternate)", "LOCKED.DAT") + none, ""},
      // An FCD name counts at most 255 characters, however long its area
      // says it is; the report text is cut at 323 characters.
      {"io_long_name", {"io", "51", "53", "128", std::string(261, 'n')}, {},
       head("I/O", "3/5 (ANS85)", std::string(255, 'n')).substr(0, 323) + none, ""},
      {"io_name_of_255", {"io", "51", "53", "128", std::string(255, 'n')}, {},
       head("I/O", "3/5 (ANS85)", std::string(255, 'n')).substr(0, 323) + none, ""},
      {"plain", {"plain", "173"}, {}, head("Execution", "173") + none, ""},
      {"with_text", {"text", "114"}, {}, head("Execution", "114") + "\n(Signal 11)" + none, ""},
      {"with_text_for_file", {"text_for_file", "161", "DATA.DAT"}, {},
       head("Execution", "161", "DATA.DAT") + "\n(detail)" + none, ""},
      {"load_symbol", {"load", "118", "MYENTRY"}, {},
       head("Load", "118") + "\n(Symbol `MYENTRY')" + none, ""},
      {"load_missing_module", {"load", "107", "I_SHAREDMEM"}, {},
       head("Load", "107") + "\n(I_SHAREDMEM)" + none, ""},
      {"load_other", {"load", "173", "SUBPROG"}, {}, head("Load", "173") + "\n(SUBPROG)" + none, ""},
      {"load_empty_name", {"load_empty", "173"}, {}, head("Load", "173") + none, ""},
      {"load_for_file", {"load_file", "198", "C:\\LIB\\X.DLL"}, {},
       head("Load", "198", "C:\\LIB\\X.DLL") + none, ""},
      {"service", {"service", "164", "SUBSYS.CBL"}, {}, head("Runtime", "164", "SUBSYS.CBL") + none, ""},
      {"object_code", {"object", "5", "3", "4660"}, {},
       head("Object Code", "5", probe(), "1234", "3") + none, ""},
      {"object_code_no_segment", {"object", "5", "-1", "255"}, {},
       head("Execution", "5", probe(), "FF", "0") + none, ""},
      {"object_code_at_source", {"object_at", "7", "prog.cbl", "12"}, {},
       head("Object Code", "7") + "\n(in prog.cbl, line 12)" + none, ""},
      {"api_1004", {"api", "1004"}, {}, head("Execution", "14") + "\n(CBL_ API error 1004)..." + none, ""},
      {"api_named", {"api", "1011", "CBL_ALLOC_MEM"}, {},
       head("Execution", "118") + "\n(CBL_ALLOC_MEM API error 1011)..." + none, ""},
      {"api_999", {"api", "999"}, {}, head("Execution", "999") + none, ""},
      {"api_1012", {"api", "1012"}, {}, head("Execution", "181") + none, ""},
      // The error-text source's text, or message 15 when it has none.
      {"text_source", {"text_source", "42"}, {}, head("Execution", "42") + "\nSome text " + none, ""},
      {"text_source_none", {"text_source", "43"}, {},
       head("Execution", "43") + "\n43      error message text not found " + none, ""},
      // Nesting: an error procedure that raises gives the fatal line with the
      // first number; a third error ends the process before later exit
      // procedures run.
      {"nested", {"nested"}, {}, "rts32: Fatal Error while attempting to process error 173\n", ""},
      {"third", {"third"}, {}, "rts32: Fatal Error while attempting to process error 173\n",
       "exit procedure raises\n"},
      {"while_composing", {"composing"}, {},
       "rts32: Fatal Error while attempting to process error 42\n", ""},
      // An error procedure returning 0 keeps the default one from printing;
      // it sees the report with the number behind its NUL.
      {"silenced", {"silence"}, {}, "",
       "silencer saw [" + head("Execution", "300") + "] number 300\n"},
      {"procedure_order", {"order"}, {}, head("Execution", "1") + none,
       "procedure b\nprocedure c\nprocedure a\n"},
      {"cancelled_program_procedures", {"remove"}, {}, head("Execution", "2") + none, "procedure b\n"},
      // Switch K bit 4 pauses after the report.
      {"pause", {"plain", "9"}, {"COBSW=+K4"},
       head("Execution", "9") + none + "Press any key to continue...\n", ""},
      {"message_no_memory", {"message_no_memory"}, {},
       "rts32: Not enough memory for message\n" + head("Execution", "3") + none, "Load\nI/O\n"},
      {"during_finalization", {"finalization"}, {"QX_ERROR_PROBE_FINAL=1"},
       "rts32: Error 202 encountered during finalization\n", ""},
  };
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportTest, ::testing::ValuesIn(report_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A message file along COBDIR replaces built-in texts; a text whose
// conversions differ from the built-in one is not used.
TEST(MessageFile, ReplacesTextsFoundAlongCobdir) {
  qxtest::TempDir empty, dir;
  qxtest::write_file(dir.file("rts.msg"),
                     "# kind words\n"
                     "10 Ausfuehrung\r\n"
                     "14 \\nFehler %s in '%s'\\nCode %s, pc=%X, call=%d, seg=%d\\n\n"
                     "13 Code=%d %s\n");
  qxtest::RunResult r = run_program(probe(), {"message_file", "173"},
                                    {"COBDIR=" + empty.path() + ";" + dir.path()});
  EXPECT_EQ(r.err, "\nFehler Ausfuehrung in '" + probe() + "'\nCode 173, pc=0, call=1, seg=0\n\n");
  EXPECT_EQ(r.exit_code, exit_code_of(-1));
}

}  // namespace
