// The converter's type model: the descriptor of one declared item, the
// records of structures, unions and enumerations with their members, and
// the tables that keep tags, typedef names and declared names for the run.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "tools/cvthdr/name_map.h"

namespace qx::cvthdr {

// Type classes of a descriptor.
enum TypeClass : uint8_t {
  kClassNone = 0,
  kClassDataPointer = 1,
  kClassProcPointer = 2,
  kClassFunction = 3,
  kClassBitField = 4,
  kClassBasic = 5,
  kClassFloating = 6,
  kClassStruct = 7,
  kClassEnum = 8,
  kClassUnion = 9,
  kClassInvalid = 12,
  kClassNearPointer = 13,
};

// Basic codes (classes 5 and 6).
enum BasicCode : uint8_t {
  kBasicNone = 0,
  kBasicChar = 1,
  kBasicSignedChar,
  kBasicUnsignedChar,
  kBasicShort,
  kBasicUnsignedShort,
  kBasicInt,
  kBasicUnsignedInt,
  kBasicLong,
  kBasicUnsignedLong,
  kBasicFloat,
  kBasicDouble,
  kBasicLongDouble,
  kBasicVoid,
  kBasicLongLong,  // long long and __int64: 8 bytes whatever the type table says
  kBasicUnsignedLongLong,
};

// What a pointer or function refers to beyond its base type.
enum Target : uint8_t { kTargetBase = 0, kTargetPointer = 1, kTargetFunctionPointer = 2 };

struct TypeDesc {
  uint8_t cls = kClassNone;
  uint8_t base_class = kClassNone;  // 0: a tag without definition
  uint8_t basic = kBasicNone;
  uint8_t target = kTargetBase;
  uint8_t convention = 0;
  uint32_t base_size = 0;
  uint32_t size = 0;
  uint8_t alignment = 1;
  uint8_t dimensions = 0;  // for a bit-field: its width
  uint32_t bound[2] = {0, 0};
  int type_ref = -1;        // the aggregate record of a named structure, union or enumeration
  std::string type_name;    // the converted typedef name the type was written with
  uint8_t pointers = 0;     // pointer levels of the declarator
  bool through_typedef = false;
  bool vararg = false;      // the "..." of a parameter list
};

struct Member {
  TypeDesc type;
  std::string c_name;
  std::string cobol_name;
  uint32_t offset = 0;
  uint32_t pad_before = 0;
  uint32_t pad_after = 0;   // a union member: the union's size less its own
  bool shares_unit = false; // a bit-field in the unit of an earlier one
  int unit_first = -1;      // the member that opened the bit-field unit
};

struct Enumerator {
  std::string c_name;
  std::string cobol_name;
  int32_t value;
};

// A structure, union or enumeration (tagged or not), or a function.
struct Aggregate {
  uint8_t cls = kClassNone;
  std::string tag;           // empty for an untagged definition
  std::string cobol_tag;
  bool defined = false;
  bool being_defined = false;
  uint32_t size = 0;
  uint8_t alignment = 1;
  uint32_t trailing_pad = 0;
  bool unnamed_members = false;  // an unnamed structure or union member took room
  uint32_t owner_id = 0;     // the owner number of its members' names
  std::vector<Member> members;
  std::vector<Enumerator> enumerators;
};

enum class NameKind : uint8_t { kTypeName, kDeclared };

struct TypedefEntry {
  TypeDesc type;
  std::string cobol_name;
};

// The tables of the run.
struct DeclTables {
  std::deque<Aggregate> aggregates;  // references stay valid as it grows
  NameMap<int> tags;  // tag or function name -> aggregate
  NameMap<TypedefEntry> typedefs;
  NameMap<NameKind> declared;
  uint32_t next_owner = 1;
};

}  // namespace qx::cvthdr
