/*
 * Holds the program's one global state and sets its starting values. A reset overwrites handles
 * without closing them, so files and stores must be closed first.
 */
#include "tools/cvthdr/state.h"

#include <cstring>

namespace qx::cvthdr {

State g;

void reset_state() {
  // Blanks suit the text fields, but a number would become 0x20202020, so counters, flags and
  // binary blocks are set one by one below.
  std::memset(&g, ' ', sizeof g);
  Options& o = g.options;
  std::memset(&o, 0, sizeof o);
  o.hash_operators = 1;
  o.load_modifiers = 1;
  o.load_capitalised = 1;
  o.keep_case = 1;
  o.f_flag = 1;
  o.hexadecimal = 1;
  o.separator = '\\';
  std::memset(&g.types, 0, sizeof g.types);
  std::memset(&g.saved_types, 0, sizeof g.saved_types);
  g.includes.count = 0;
  g.inputs.write_position = 0;
  g.inputs.read_position = 0;
  g.inputs.remaining = 0;
  MessageBlock& m = g.message;
  std::memcpy(m.base, "cvthdr  ", 8);
  std::memcpy(m.extension, "lng", 3);
  m.number = 0;
  m.returned_length = 0;
  m.insert_count = 0;
  std::memset(m.insert, 0, sizeof m.insert);
  std::memset(&g.output.main.fcd, 0, sizeof(fh::Fcd));
  std::memset(&g.output.constants.fcd, 0, sizeof(fh::Fcd));
  std::memset(&g.output.externals.fcd, 0, sizeof(fh::Fcd));
  g.output.main.open = g.output.constants.open = g.output.externals.open = 0;
  // Points into the state itself, so a copy of the state would still refer to this one.
  g.output.current = &g.output.main;
  g.output.column = 7;
  g.output.block_open = 0;
  std::memset(&g.reader, 0, sizeof g.reader);
  g.filter.string_state = 0;
  g.filter.previous = '\n';
  std::memset(&g.token, 0, sizeof g.token);
  g.token.current = '\n';
  g.token.previous = '\n';
  g.token.token_class = kTokenEndOfLine;
  g.token.escapes = 1;
  // The size is that of the slots alone while the address is that of the whole table, so the slots
  // must stay its first member.
  std::memset(&g.keywords, 0xFF, sizeof g.keywords.slots);
  g.keywords.count = 0;
  g.macro_store = RecordStore{0, '0'};
  g.declaration_store = RecordStore{0, '0'};
  g.return_code = 0;
  g.stop_requested = 0;
  g.message_file_failed = 0;
}

void request_stop(int32_t return_code) {
  // The first stop decides the return code; later ones change nothing.
  if (g.stop_requested) return;
  g.return_code = return_code;
  g.stop_requested = 1;
}

}  // namespace qx::cvthdr
