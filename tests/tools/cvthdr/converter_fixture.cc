/*
 * Prepares a converter state for tests that work in process, and runs the built converter as a
 * separate process for the others. In process, SetUp resets the state and redirects the console to
 * strings, after which a test scans a command line or has a text tokenized through a real file.
 * The separate run collects its output through files in a temporary directory.
 */
#include <sstream>

#include "platform/spawn.h"
#include "tests/tools/cvthdr/converter_fixture.h"
#include "tests/support/run_program.h"
#include "tools/cvthdr/command_line.h"
#include "tools/cvthdr/console_io.h"
#include "tools/cvthdr/driver.h"
#include "tools/cvthdr/reader.h"
#include "tools/cvthdr/tokenizer.h"

namespace cvttest {

using namespace qx::cvthdr;

void ConverterTest::SetUp() {
  reset_state(cx);
  redirect_console(cx, &out, &console_input);
  use_system(128);
}

void ConverterTest::TearDown() {
  close_everything(cx);
  // Takes the fixture's strings out of the converter state again, after the files are closed.
  redirect_console(cx, nullptr, nullptr);
}

void ConverterTest::use_system(unsigned char os_type) { set_system_type(cx, os_type); }

void ConverterTest::scan(const std::string& line) {
  std::string padded = line;
  // The command line is a field of fixed length filled up with blanks; a longer line is cut to
  // that length.
  padded.resize(kCommandLineLength, ' ');
  std::copy(padded.begin(), padded.end(), cx.command_line);
  scan_command_line(cx);
}

std::string dump_token(const Context& cx) {
  const Token& t = cx.token;
  std::string s = std::to_string(t.token_class);
  if (t.token_class == kTokenSpace || t.token_class == kTokenEndOfLine ||
      t.token_class == kTokenEndOfInput)
    return s;
  // The length is passed along because the text is taken as counted bytes, not as a terminated
  // string.
  return s + ":" + std::string(reinterpret_cast<const char*>(t.text), t.length);
}

std::string ConverterTest::tokens(const std::string& text) {
  std::string path = dir.file("t.h");
  qxtest::write_file(path, text);
  if (!open_source_file(cx, path.c_str())) return "(not opened)";
  start_tokenizer(cx);
  std::string dump;
  // The limit ends the loop even if the tokenizer never reports the end of input.
  for (int i = 0; i < 100000; ++i) {
    next_token(cx);
    if (!dump.empty()) dump += ' ';
    dump += dump_token(cx);
    if (cx.token.token_class == kTokenEndOfInput) break;
  }
  close_source_file(cx);
  return dump;
}

Run run_cvthdr(const std::string& directory, const std::vector<std::string>& args,
               const std::string& input, const std::vector<std::string>& env) {
  qxtest::TempDir io;
  platform::SpawnOptions options;
  options.stdout_path = io.file("out");
  options.stderr_path = io.file("out.err");
  options.stdin_path = io.file("in");
  qxtest::write_file(options.stdin_path, input);
  options.env = env;
  options.directory = directory;
  std::string program = qxtest::program_path("cvthdr");
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  Run run;
  EXPECT_EQ(platform::spawn_and_wait(program, argv, false, &run.exit_code, options), platform::kOk);
  // Standard error is appended after all of standard output, so the order in which the two were
  // written is not kept.
  run.out = qxtest::read_file(options.stdout_path) + qxtest::read_file(options.stderr_path);
  // Line ends as the C library writes them on the target.
  for (size_t at = run.out.find("\r\n"); at != std::string::npos; at = run.out.find("\r\n", at))
    run.out.erase(at, 1);
  return run;
}

std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(qxtest::read_file(path));
  std::string line;
  while (std::getline(in, line)) {
    // Removes what is left of a "\r\n" line end, since the file is read in binary.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace cvttest
