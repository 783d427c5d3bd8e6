/*
 * Computes the columns of a data line and puts its level, name and first clause there.
 */
#include <cstdio>

#include "tools/cvthdr/context.h"
#include "tools/cvthdr/emit_columns.h"
#include "tools/cvthdr/output_line.h"

namespace qx::cvthdr {

int level_column(int level) { return level <= 39 ? 7 + level : 46; }

int name_column(int level) {
  // The extra column makes levels pair up: 01 and 02 both put the name in column 12 (8 + 4, 9 +
  // 3), 03 and 04 in column 14.
  bool extra = level == 1 || level == 3 || level == 5;
  return level_column(level) + 3 + (extra ? 1 : 0);
}

int first_clause_column(int next_column) {
  if (next_column < 30) return 30;
  if (next_column < 47) return 47;
  return 0;
}

void put_level_and_name(Context& cx, int level, const std::string& name) {
  char number[4];
  std::snprintf(number, sizeof number, "%02d", level % 100);
  put_text(cx, level_column(level), number);
  put_text(cx, name_column(level), name);
}

void put_first_clause(Context& cx, const std::string& clause) {
  int column = first_clause_column(cx.output.column);
  if (column == 0) {
    write_line(cx);
    column = 30;
  }
  put_text(cx, column, clause);
}

}  // namespace qx::cvthdr
