#include "tools/cvthdr/copy_file_frame.h"

#include <string>

#include "tools/cvthdr/conventions.h"
#include "tools/cvthdr/output_line.h"
#include "tools/cvthdr/pipeline.h"
#include "tools/cvthdr/state.h"

namespace qx::cvthdr {

namespace {

const char kBlockName[] = "\"c_typedefs\"";

void block_start() {
  put_text(8, "program-id.");
  put_text(20, kBlockName);
  put_text(33, "is external.");
  write_line();
  g.output.block_open = 1;
}

// "pic s9(d)  comp-5" (signed) or "pic  9(d)  comp-5" from column 35.
std::string binary_picture(bool is_signed, int bytes) {
  std::string digits = std::to_string(digits_for_size(bytes));
  std::string pic = std::string("pic ") + (is_signed ? "s" : " ") + "9(" + digits + ")";
  return pic + std::string(digits.size() == 1 ? 2 : 1, ' ') + "comp-5";
}

void typedef_line(const char* name, const std::string& clause, int clause_column) {
  put_text(8, "77");
  put_text(12, name);
  put_text(clause_column, clause + " is typedef.");
  write_line();
}

}  // namespace

int digits_for_size(int bytes) {
  static const int kDigits[] = {18, 2, 4, 6, 9, 11, 14, 16};
  return bytes >= 1 && bytes <= 7 ? kDigits[bytes] : 18;
}

void write_prologue() {
  put_text(7, "$set sourceformat(free)");
  write_line();
  block_start();
  const TypeTable& t = g.types;
  typedef_line("char", binary_picture(true, t.size(kChar)), 35);
  typedef_line("uns-char", binary_picture(false, t.size(kChar)), 35);
  typedef_line("short", binary_picture(true, t.size(kShort)), 35);
  typedef_line("uns-short", binary_picture(false, t.size(kShort)), 35);
  typedef_line("int", binary_picture(true, t.size(kInt)), 35);
  typedef_line("uns-int", binary_picture(false, t.size(kInt)), 35);
  typedef_line("long", binary_picture(true, t.size(kLong)), 35);
  typedef_line("uns-long", binary_picture(false, t.size(kLong)), 35);
  typedef_line("d-l-float", "comp-2", 46);
  typedef_line("d-float", "comp-2", 46);
  typedef_line("float", "comp-1", 46);
  typedef_line("proc-pointer", "procedure-pointer", 35);
  typedef_line("data-pointer", "pointer", 45);
  typedef_line("void", binary_picture(false, t.size(kChar)), 35);
  if (!g.options.no_reserved && pipeline.load_reserved_words) pipeline.load_reserved_words();
  for (int i = 0; i < kConventionCount; ++i) {
    put_text(8, "78");
    put_text(12, convention_constant(i));
    put_text(35, "value");
    std::string value = std::to_string(g.conventions[i]);
    put_text(44 - static_cast<int>(value.size()), value);
    put_text(44, ".");
    write_line();
  }
}

void write_epilogue() {
  if (!g.output.block_open) return;
  put_text(8, "end program");
  put_text(20, std::string(kBlockName) + ".");
  write_line();
  g.output.block_open = 0;
  put_text(1, "$set sourceformat(fixed)");
  write_line();
}

}  // namespace qx::cvthdr
