/*
 * Brings a context to its starting state and records the request to end a run. The fixed storage
 * is blanked to spaces as one block and fields with another start value are set afterwards, so
 * that order must stay. A stop request is only a flag and a return code, which running loops poll
 * through stopping().
 */
#include <cstring>

#include "tools/cvthdr/context.h"

namespace qx::cvthdr {

void reset_state(Context& cx) {
  // The reference to the base limits the fill to State; the strings and tables of Context manage
  // their own memory and must be emptied by their own operations.
  State& storage = cx;
  std::memset(&storage, ' ', sizeof storage);
  Options& o = cx.options;
  std::memset(&o, 0, sizeof o);
  o.hash_operators = 1;
  o.load_modifiers = 1;
  o.load_capitalised = 1;
  o.keep_case = 1;
  o.f_flag = 1;
  o.hexadecimal = 1;
  o.separator = '\\';
  std::memset(&cx.types, 0, sizeof cx.types);
  std::memset(&cx.saved_types, 0, sizeof cx.saved_types);
  cx.includes.count = 0;
  cx.inputs.write_position = 0;
  cx.inputs.read_position = 0;
  cx.inputs.remaining = 0;
  MessageBlock& m = cx.message;
  std::memcpy(m.base, "cvthdr  ", 8);
  std::memcpy(m.extension, "lng", 3);
  m.number = 0;
  m.returned_length = 0;
  m.insert_count = 0;
  std::memset(m.insert, 0, sizeof m.insert);
  std::memset(&cx.output.main.fcd, 0, sizeof(fh::Fcd));
  std::memset(&cx.output.constants.fcd, 0, sizeof(fh::Fcd));
  std::memset(&cx.output.externals.fcd, 0, sizeof(fh::Fcd));
  cx.output.main.open = cx.output.constants.open = cx.output.externals.open = 0;
  cx.output.current = &cx.output.main;
  cx.output.column = 7;
  cx.output.block_open = 0;
  std::memset(&cx.reader, 0, sizeof cx.reader);
  cx.filter.string_state = 0;
  // As if a line had just ended, so a space at the very start misses the fast path of
  // filtered_char().
  cx.filter.previous = '\n';
  std::memset(&cx.token, 0, sizeof cx.token);
  cx.token.current = '\n';
  cx.token.previous = '\n';
  cx.token.token_class = kTokenEndOfLine;
  cx.token.escapes = 1;
  std::memset(&cx.keywords, 0xFF, sizeof cx.keywords.slots);
  cx.keywords.count = 0;
  std::memset(cx.keywords.first_characters, 0, sizeof cx.keywords.first_characters);
  cx.macro_store = RecordStore{0, '0'};
  cx.declaration_store = RecordStore{0, '0'};
  cx.return_code = 0;
  cx.stop_requested = 0;
  cx.message_file_failed = 0;
  // Only unread keys go; a redirection set before the reset stays in force.
  cx.console.pending.clear();
  cx.macros.clear();
  cx.cond = Conditionals{};
  cx.pack = PackState{};
  cx.guards = IncludeGuards{};
  cx.searched.clear();
  cx.collector = Collector{};
  cx.cur = parse::Cursor{};
  cx.enumerators.clear();
  cx.nesting = 0;
  cx.decl = DeclTables{};
  cx.blocks = Blocks{};
  cx.name_table.clear();
}

void request_stop(Context& cx, int32_t return_code) {
  // The first request wins: a later one cannot replace its return code.
  if (cx.stop_requested) return;
  cx.return_code = return_code;
  cx.stop_requested = 1;
}

}  // namespace qx::cvthdr
