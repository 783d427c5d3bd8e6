// The pieces of the declaration parser, shared by its files: the cursor
// over the buffer of one declaration, the specifier set, declarators with
// their derivations, and the readers of each part of a declaration.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/cvthdr/decl_collector.h"
#include "tools/cvthdr/decl_cursor.h"
#include "tools/cvthdr/decl_layout.h"
#include "tools/cvthdr/decl_model.h"
#include "tools/cvthdr/state.h"

namespace qx::cvthdr::parse {

// Keyword codes the parser acts on.
enum : uint8_t {
  kwAuto = 1, kwChar = 4, kwConst = 5, kwDouble = 9, kwEnum = 11, kwExtern = 12, kwFloat = 13,
  kwInt = 17, kwLong = 18, kwRegister = 19, kwShort = 21, kwSigned = 22, kwSizeof = 23,
  kwStatic = 24, kwStruct = 25, kwTypedef = 27, kwUnion = 28, kwUnsigned = 29, kwVoid = 30,
  kwVolatile = 31, kwBased = 34, kwCdecl = 35, kwFar = 38, kwFastcall = 39, kwFortran = 40,
  kwHuge = 41, kwNear = 44, kwPascal = 45, kwDeclspec = 50, kwStdcall = 52, kwFar16 = 53,
  kwFar32 = 54, kwOptlink = 55, kwSystem = 58,
};

// Specifier flags.
enum : uint16_t {
  fChar = 1, fDouble = 2, fFloat = 4, fInt = 8, fLong = 16, fShort = 32, fSigned = 64,
  fUnsigned = 128, fVoid = 256,
};

struct Specifiers {
  TypeDesc type;
  uint16_t flags = 0;
  bool fixed = false;       // a structure, union, enumeration or typedef name fixed the type
  bool any = false;         // at least one specifier was read
  bool no_type = false;     // ended at a declared (non-type) name
  bool sixteen = false;
  bool long_long = false;   // "long" twice, or __int64
};

enum DerivationKind : uint8_t { kDerivePointer, kDeriveArray, kDeriveFunction };

struct Derivation {
  DerivationKind kind = kDerivePointer;
  uint32_t bound = 0;
  bool near_pointer = false;
  bool in_parentheses = false;
  std::vector<TypeDesc> parameters;  // a function's parameters
  bool empty_list = false;
  bool dropped = false;  // an array bound after the second
  bool unbounded = false;  // "[]": a pointer, or a flexible array member
};

struct Declarator {
  std::string name;
  bool has_name = false;
  std::vector<Derivation> derivations;  // from the name outwards
  uint8_t convention = 0;
  bool sixteen = false;
};

Derivation derivation(DerivationKind kind);

// Conventions: whether a keyword code sets one, and its effect on the
// convention code and the 16-bit marker.
bool is_convention(uint8_t code);
void apply_convention(uint8_t code, uint8_t* convention, bool* sixteen);

// Skips to the token after the bracket matching the one at the cursor.
void skip_parentheses(Context& cx);
void skip_braces(Context& cx);

// Message 63, once per declaration, when the cursor is past the end.
void report_unexpected_end(Context& cx);

// The value of the constant expression from the cursor to the first of
// `stops` outside brackets (left current).
int32_t constant_expression(Context& cx, std::initializer_list<const char*> stops);

// Reads specifiers from the cursor; stops at a storage-class keyword.
Specifiers read_specifiers(Context& cx);

// Messages 48 and 49 when `s` holds no type specifier.
void report_missing_type(Context& cx, const Specifiers& s, const DeclToken* first);

// Structure, union and enumeration specifiers (after their keyword).
bool read_struct_or_union(Context& cx, Specifiers& s, uint8_t cls);
bool read_enum(Context& cx, Specifiers& s);
bool read_member_declarations(Context& cx, Aggregate& a, LayoutState& layout);

// A declarator in C order, its final descriptor over `base`, and the
// parameter list after its "(" (`empty` for "()" and old-style lists).
void read_declarator(Context& cx, Declarator& d, bool inner);
TypeDesc complete(Context& cx, const TypeDesc& base, const Declarator& d);
std::vector<TypeDesc> read_parameters(Context& cx, bool* empty);

}  // namespace qx::cvthdr::parse
