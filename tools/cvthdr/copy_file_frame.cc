/*
 * Writes the fixed text that opens and closes the generated copy file. A line is built by placing
 * pieces at given columns with put_text and is sent out by write_line, which must therefore follow
 * the last piece. The prologue opens a program block and leaves it open for the run's further
 * output; the epilogue closes it, and output.block_open links the two.
 */
#include <string>

#include "tools/cvthdr/context.h"
#include "tools/cvthdr/conventions.h"
#include "tools/cvthdr/copy_file_frame.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/output_line.h"

namespace qx::cvthdr {

namespace {

const char kBlockName[] = "\"c_typedefs\"";

void block_start(Context& cx) {
  put_text(cx, 8, "program-id.");
  put_text(cx, 20, kBlockName);
  put_text(cx, 33, "is external.");
  write_line(cx);
  cx.output.block_open = 1;
}

// "pic s9(d)  comp-5" (signed) or "pic  9(d)  comp-5" from column 35.
std::string binary_picture(bool is_signed, int bytes) {
  std::string digits = std::to_string(digits_for_size(bytes));
  std::string pic = std::string("pic ") + (is_signed ? "s" : " ") + "9(" + digits + ")";
  // A one-digit count gets two spaces and a two-digit count one, so comp-5 starts in the same
  // column: 4 signed bytes give "pic s9(9)  comp-5" and 8 give "pic s9(18) comp-5".
  return pic + std::string(digits.size() == 1 ? 2 : 1, ' ') + "comp-5";
}

void typedef_line(Context& cx, const char* name, const std::string& clause, int clause_column) {
  put_text(cx, 8, "77");
  put_text(cx, 12, name);
  put_text(cx, clause_column, clause + " is typedef.");
  write_line(cx);
}

}  // namespace

int digits_for_size(int bytes) {
  // Indexed by the byte count; sizes outside 1 to 7, such as 8, take the 18 of the return below
  // and do not read entry 0.
  static const int kDigits[] = {18, 2, 4, 6, 9, 11, 14, 16};
  return bytes >= 1 && bytes <= 7 ? kDigits[bytes] : 18;
}

void write_prologue(Context& cx) {
  put_text(cx, 7, "$set sourceformat(free)");
  write_line(cx);
  block_start(cx);
  // The type sizes must be settled before this point, as they fix the pictures written here.
  const TypeTable& t = cx.types;
  typedef_line(cx, "char", binary_picture(true, t.size(kChar)), 35);
  typedef_line(cx, "uns-char", binary_picture(false, t.size(kChar)), 35);
  typedef_line(cx, "short", binary_picture(true, t.size(kShort)), 35);
  typedef_line(cx, "uns-short", binary_picture(false, t.size(kShort)), 35);
  typedef_line(cx, "int", binary_picture(true, t.size(kInt)), 35);
  typedef_line(cx, "uns-int", binary_picture(false, t.size(kInt)), 35);
  typedef_line(cx, "long", binary_picture(true, t.size(kLong)), 35);
  typedef_line(cx, "uns-long", binary_picture(false, t.size(kLong)), 35);
  typedef_line(cx, "d-l-float", "comp-2", 46);
  typedef_line(cx, "d-float", "comp-2", 46);
  typedef_line(cx, "float", "comp-1", 46);
  typedef_line(cx, "proc-pointer", "procedure-pointer", 35);
  typedef_line(cx, "data-pointer", "pointer", 45);
  typedef_line(cx, "void", binary_picture(false, t.size(kChar)), 35);
  if (!cx.options.no_reserved) load_reserved_words(cx);
  for (int i = 0; i < kConventionCount; ++i) {
    put_text(cx, 8, "78");
    put_text(cx, 12, convention_constant(i));
    put_text(cx, 35, "value");
    std::string value = std::to_string(cx.conventions[i]);
    // Right-aligned to end in column 43, just before the period: "74" starts in column 42 and "0"
    // in column 43.
    put_text(cx, 44 - static_cast<int>(value.size()), value);
    put_text(cx, 44, ".");
    write_line(cx);
  }
}

void write_epilogue(Context& cx) {
  if (!cx.output.block_open) return;
  put_text(cx, 8, "end program");
  put_text(cx, 20, std::string(kBlockName) + ".");
  write_line(cx);
  // Cleared so that a second call does not end the program twice.
  cx.output.block_open = 0;
  put_text(cx, 1, "$set sourceformat(fixed)");
  write_line(cx);
}

}  // namespace qx::cvthdr
