// Where the preprocessor, the declaration parser and the emitter join the
// driver. Each piece installs its entries at start-up (before the command
// line is read); an entry left null means that piece is not part of the
// program yet, and what it would do does not happen: directives and
// declarations are read and dropped, -D and -R define and reserve nothing.
#pragma once

#include <cstdint>
#include <string>

namespace qx::cvthdr {

struct Pipeline {
  // Preprocessor. A -D macro before any input is read: `value` is the one
  // value token as written (empty without "="); true when the name was a
  // macro already (the driver then reports message 33).
  bool (*define_command_line_macro)(const std::string& name, const std::string& value);
  // A directive token is current: handle it (its line's remaining tokens
  // are dropped by the main loop afterwards).
  void (*handle_directive)();
  // True while conditional compilation skips lines.
  bool (*skipping)();
  // A line that is no directive and is not skipped is about to be read.
  void (*source_line)();
  // The number of macros defined (trace mode's count at the end).
  uint32_t (*macro_count)();
  // Declaration parser: a token that starts a declaration is current;
  // collect the tokens of its line.
  void (*collect_declaration)();
  // Declaration parser: the input has ended; a declaration still being
  // collected is processed.
  void (*end_of_input)();
  // Emitter: -R reserves a name in the name table.
  void (*reserve_name)(const std::string& name);
  // Emitter: the reserved-word list and the name table, loaded before the
  // prologue unless -r was given.
  void (*load_reserved_words)();
};

extern Pipeline pipeline;

}  // namespace qx::cvthdr
