// Shared helpers of the converter tests: a converter state set up as the
// driver sets it, console output captured, source text tokenized, and the
// program run in a directory of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/cvthdr/context.h"

namespace cvttest {

// A fresh converter run for `os_type` (default: the UNIX family) with the
// console captured; `console_input` feeds the prompts.
class ConverterTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void use_system(unsigned char os_type);
  // Scans `line` as the command line.
  void scan(const std::string& line);
  // The tokens of `text` (written to a file and read through the reader),
  // as "class:text" items separated by spaces; white space is "4", line
  // ends "2", the end of input "1" (where the dump stops).
  std::string tokens(const std::string& text);
  std::string out;
  std::string console_input;
  qxtest::TempDir dir;
  qx::cvthdr::Context cx;
};

// The current token of `cx` as the dump shows it.
std::string dump_token(const qx::cvthdr::Context& cx);

struct Run {
  int exit_code = -1;
  std::string out;
};

// Runs the built cvthdr in `directory` with `args`, standard input from
// `input`, and `env` ("NAME=value") on top of this process's environment.
Run run_cvthdr(const std::string& directory, const std::vector<std::string>& args,
               const std::string& input = "", const std::vector<std::string>& env = {});

// Lines of a text file, without their line ends.
std::vector<std::string> file_lines(const std::string& path);

}  // namespace cvttest
