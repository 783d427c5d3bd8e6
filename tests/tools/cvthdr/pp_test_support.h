// Helpers of the preprocessor tests: a line of source text as a token
// list, and a header converted in this process the way the driver does
// it, down to the copy-file lines it gives (no prologue is written here).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/cvthdr/converter_fixture.h"
#include "tools/cvthdr/driver.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/include_search.h"
#include "tools/cvthdr/keyword_table.h"
#include "tools/cvthdr/output_line.h"
#include "tools/cvthdr/pp_directives.h"
#include "tools/cvthdr/pp_token.h"
#include "tools/cvthdr/reader.h"
#include "tools/cvthdr/tokenizer.h"
#include "tools/cvthdr/type_table.h"

namespace cvttest {

// The constant line of macro `name` (a short name) with a positive value.
inline std::string constant(const std::string& name, int value) {
  std::string line = "       78  " + name;
  line.resize(29, ' ');
  std::string digits = std::to_string(value);
  return line + "value " + std::string(11 - digits.size(), ' ') + digits + ".";
}

// A converter test of the preprocessor.
class PreprocessorTest : public ConverterTest {
 protected:
  // The tokens of the first line of `text`.
  qx::cvthdr::TokenList line_tokens(const std::string& text) {
    using namespace qx::cvthdr;
    std::string path = dir.file("line.h");
    qxtest::write_file(path, text + "\n");
    TokenList line;
    if (!open_source_file(cx, path.c_str())) return line;
    start_tokenizer(cx);
    line = rest_of_line(cx);
    close_source_file(cx);
    // The space the reader puts before the line end.
    if (!line.empty() && line.back().token_class == kTokenSpace) line.pop_back();
    return line;
  }

  // Scans `options` as the command line, converts `header` (more files
  // may be written into `dir` first) into a copy file and gives its lines.
  std::vector<std::string> convert(const std::string& header, const std::string& options = "") {
    using namespace qx::cvthdr;
    std::string input = dir.file("in.h");
    qxtest::write_file(input, header);
    scan(options + " " + input);
    save_type_table(cx);
    std::string copy = dir.file("in.cpy");
    EXPECT_TRUE(open_output_file(&cx.output.main, copy.c_str()));
    if (cx.options.constants_file) {
      EXPECT_TRUE(open_output_file(&cx.output.constants, dir.file("in.78").c_str()));
    }
    build_keyword_table(cx);
    cx.output.current = &cx.output.main;
    cx.reader.top_level = 1;
    EXPECT_EQ(open_with_search(cx, input, NameForm::kTopLevel), OpenResult::kOpened);
    convert_open_file(cx);
    close_everything(cx);
    return file_lines(copy);
  }
};

// A preprocessor test that runs in its own directory, so that short
// relative include names and entries reach the files it writes there.
class InDirectoryTest : public PreprocessorTest {
 protected:
  void SetUp() override {
    PreprocessorTest::SetUp();
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    PreprocessorTest::TearDown();
  }

 private:
  std::filesystem::path home_;
};

}  // namespace cvttest
