// Where the parts of a data line go: level numbers, names and the first
// clause after a name.
#pragma once

#include <string>

namespace qx::cvthdr {

struct Context;

// The column of level number `level` (01 in column 8, 02 in 9, ...; deeper
// than 39 in column 46).
int level_column(int level);

// The column of the name after level number `level`: three columns after
// the level, one more after the odd levels 01, 03 and 05.
int name_column(int level);

// The column of the first clause after a name when the line's next column
// is `next_column`: 30 while that leaves a space after the name, else 47;
// 0 when the name has reached column 47 (the clause then starts a new
// line in column 30).
int first_clause_column(int next_column);

// Writes "level name" into the output line ("02" style, two digits).
void put_level_and_name(Context& cx, int level, const std::string& name);

// Puts `clause` in the first-clause column after the current line's text,
// writing the line first and using column 30 when the name has reached
// column 47.
void put_first_clause(Context& cx, const std::string& clause);

}  // namespace qx::cvthdr
