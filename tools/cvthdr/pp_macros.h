// The macro table: every macro of the run in ascending order of name, with
// its kind, its parameters and its body (a token list; inside a
// function-like body a parameter is a class-8 token holding its position).
#pragma once

#include <cstdint>
#include <string>

#include "tools/cvthdr/pp_token.h"

namespace qx::cvthdr {

struct Context;

// Macro kinds.
enum MacroKind : uint8_t {
  kMacroCommandLineEmpty = 0,  // -D without "=": one empty token
  kMacroString = 7,
  kMacroCharacter = 8,
  kMacroNumber = 9,
  kMacroIdentifier = 10,
  kMacroOther = 11,
  kMacroFunction = 12,
  kMacroEmpty = 13,
  kMacroTooLong = 14,
};

constexpr int kMacroParameters = 127;
constexpr int kParameterCompareLength = 32;
constexpr int kMacroBodyLength = 1 << 16; // bytes: class, length and text per token

struct Macro {
  uint8_t kind = kMacroEmpty;
  int parameter_count = 0;
  TokenList body;
};

// The macro of that exact name, or null.
const Macro* find_macro(Context& cx, const std::string& name);

uint32_t macro_count(Context& cx);

// The kind a body gives an object-like macro.
uint8_t kind_of_body(const TokenList& body);

// The bytes a body takes in its record.
int body_bytes(const TokenList& body);

// Enters a new macro (the name must not be one yet).
void add_macro(Context& cx, const std::string& name, Macro macro);

// Removes the macro when it exists.
void remove_macro(Context& cx, const std::string& name);

// The -D option: `value` is one token as written, empty without "=". True
// when the name was a macro already (that definition stays).
bool define_command_line_macro(Context& cx, const std::string& name, const std::string& value);

// "#define" with the directive token current: reads the rest of the line,
// defines the macro and offers a new one to the constant conversion.
void define_directive(Context& cx);

// "#undef" with the directive token current.
void undefine_directive(Context& cx);

}  // namespace qx::cvthdr
