// The converter's run: one Context holds everything a run keeps, and every
// piece (reader, preprocessor, declaration parser, emitter, driver) is
// handed it. The fixed-size storage of state.h is its base, reset as one
// block; each piece's growing tables follow it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "tools/cvthdr/console_io.h"
#include "tools/cvthdr/decl_collector.h"
#include "tools/cvthdr/decl_cursor.h"
#include "tools/cvthdr/decl_model.h"
#include "tools/cvthdr/emit_blocks.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/name_map.h"
#include "tools/cvthdr/pp_directives.h"
#include "tools/cvthdr/pp_include_guard.h"
#include "tools/cvthdr/pp_macros.h"
#include "tools/cvthdr/state.h"

namespace qx::cvthdr {

struct Context : State {
  ConsoleSeam console;
  // Preprocessor: the macro table (every identifier of every line is
  // looked up, so it is hashed), the conditional groups, the pack pragma,
  // the headers read once, and the file each include name was found as.
  NameMap<Macro> macros;
  Conditionals cond;
  PackState pack;
  IncludeGuards guards;
  NameMap<std::string> searched;
  // Declaration parser: the declaration being collected, the one being
  // parsed, the enumerators defined so far (for the values of constant
  // expressions), the depth of nested structures, and the tables of tags,
  // typedefs and declared names.
  Collector collector;
  parse::Cursor cur;
  std::unordered_map<std::string, int32_t> enumerators;
  int nesting = 0;
  DeclTables decl;
  // Emitter: the open program block and the name table.
  Blocks blocks;
  NameMap<NameEntry> name_table;
};

// Sets the storage to spaces, then every field to its stated initial value
// (as the run-time enters the program), and empties every table. Closes
// nothing: the driver's end does that.
void reset_state(Context& cx);

// Asks for the run to end with `return_code`; the layers unwind to the
// driver, which closes every open file and stops.
void request_stop(Context& cx, int32_t return_code);
inline bool stopping(const Context& cx) { return cx.stop_requested != 0; }

}  // namespace qx::cvthdr
