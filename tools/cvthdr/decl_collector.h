// The collector: gathers the tokens of one declaration, line after line,
// decides where it ends and what kind it is, and hands it to the parser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::cvthdr {

struct Context;

// The buffer's limit in bytes (a class byte, a length byte and the text per
// token).
constexpr int kDeclarationBufferLength = 1 << 20;

// Collector states.
enum CollectorState : uint8_t {
  kStateOther = 0,
  kStatePlainFunction = 1,
  kStateFunctionDefinition = 2,
  kStateFunctionDeclaration = 3,
  kStateTypedef = 4,
  kStateUnion = 5,
  kStateStruct = 6,
  kStateEnum = 7,
};

// One stored token: identifiers are class 14, keywords class 17 with
// their code, numbers and character constants class 15 with their value.
struct DeclToken {
  uint8_t cls;
  std::string text;
  uint32_t value;
  uint8_t code;
};

// The declaration being collected.
struct Collector {
  uint8_t state = kStateOther;
  int depth = 0;
  int bytes = 0;
  std::vector<DeclToken> tokens;
  std::vector<DeclToken> spare;  // the buffer the parser reads while the next one fills
  uint32_t list_value = 0;       // a class-15 token's value handed over by macro expansion
};

// Takes the current token into the declaration being collected.
void collect_token(Context& cx);

// The driver's entry for a line: collects the tokens of the current line (the
// current token first) and leaves the line's end current.
void collect_declaration(Context& cx);

// With the comment-echo flag: writes the comment line of the echoed
// source text when one has been started.
void write_echoed_comment(Context& cx);

// At the end of the input: processes a declaration that is still being
// collected (the parser reports it as unfinished).
void finish_pending_declaration(Context& cx);

// For tests: the state and the bracket depth.
uint8_t collector_state(Context& cx);
int collector_depth(Context& cx);

}  // namespace qx::cvthdr
