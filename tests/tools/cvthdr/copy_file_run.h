// Converting a small header in process with the parser and the emitter
// installed: the copy-file lines it gives (without the prologue and with
// trailing spaces removed).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/tools/cvthdr/converter_fixture.h"
#include "tools/cvthdr/decl_collector.h"
#include "tools/cvthdr/driver.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/include_search.h"
#include "tools/cvthdr/keyword_table.h"
#include "tools/cvthdr/output_line.h"
#include "tools/cvthdr/type_table.h"

namespace cvttest {

class CopyFileTest : public ConverterTest {
 protected:
  void SetUp() override {
    ConverterTest::SetUp();
    qx::cvthdr::build_keyword_table(cx);
    qx::cvthdr::save_type_table(cx);  // as after the command line
    g_reserved = true;
  }
  // The lines `header` converts to; `-r` leaves the reserved words out.
  std::vector<std::string> convert(const std::string& header) {
    using namespace qx::cvthdr;
    if (g_reserved && !cx.options.no_reserved) load_reserved_words(cx);
    g_reserved = false;
    std::string copy = dir.file("out.cpy");
    EXPECT_TRUE(open_output_file(&cx.output.main, copy.c_str()));
    cx.output.current = &cx.output.main;
    cx.output.block_open = 1;
    qxtest::write_file(dir.file("in.h"), header);
    EXPECT_EQ(open_with_search(cx, dir.file("in.h"), NameForm::kTopLevel), OpenResult::kOpened);
    convert_open_file(cx);
    finish_pending_declaration(cx);
    close_output_files(cx);
    std::vector<std::string> lines = file_lines(copy);
    for (std::string& l : lines) l.erase(l.find_last_not_of(' ') + 1);
    return lines;
  }
  bool g_reserved = true;
};

// Expected lines, each written as its columns: text placed at 1-based
// columns ("8:01|12:name|30:usage int.").
inline std::string at_columns(const std::string& spec) {
  std::string line;
  size_t start = 0;
  while (start < spec.size()) {
    size_t bar = spec.find('|', start);
    std::string piece = spec.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    size_t colon = piece.find(':');
    size_t column = std::stoul(piece.substr(0, colon));
    std::string text = piece.substr(colon + 1);
    if (line.size() < column - 1) line.resize(column - 1, ' ');
    line += text;
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return line;
}

inline std::vector<std::string> at_columns(std::initializer_list<std::string> specs) {
  std::vector<std::string> lines;
  for (const std::string& s : specs) lines.push_back(s.empty() ? "" : at_columns(s));
  return lines;
}

}  // namespace cvttest
