#include "tools/cvthdr/decl_parser.h"

#include <cstdint>
#include <initializer_list>
#include <string>

#include "tools/cvthdr/console_io.h"
#include "tools/cvthdr/decl_expression.h"
#include "tools/cvthdr/decl_layout.h"
#include "tools/cvthdr/emit_functions.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/emit_types.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/pp_expression.h"
#include "tools/cvthdr/state.h"

namespace qx::cvthdr {

DeclTables decl;

void reset_decl_tables() { decl = DeclTables{}; }

namespace {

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
};

// The parser's position in the buffer of one declaration.
struct Cursor {
  const std::vector<DeclToken>* tokens;
  size_t at = 0;
  bool past_end_reported = false;
  const DeclToken* peek(size_t ahead = 0) const {
    return at + ahead < tokens->size() ? &(*tokens)[at + ahead] : nullptr;
  }
  bool at_end() const { return at >= tokens->size(); }
  bool is(const char* text, size_t ahead = 0) const {
    const DeclToken* t = peek(ahead);
    return t && t->cls != kTokenKeyword && t->cls != kTokenName && t->cls != kTokenValue &&
           t->text == text;
  }
  bool keyword(uint8_t code, size_t ahead = 0) const {
    const DeclToken* t = peek(ahead);
    return t && t->cls == kTokenKeyword && t->code == code;
  }
  bool name(size_t ahead = 0) const {
    const DeclToken* t = peek(ahead);
    return t && t->cls == kTokenName;
  }
};

Cursor cur;
std::map<std::string, int32_t> enumerators;
int nesting = 0;

bool is_convention(uint8_t code) {
  return code == kwCdecl || code == kwFastcall || code == kwFortran || code == kwPascal ||
         code == kwStdcall || code == kwFar16 || code == kwFar32 || code == kwOptlink ||
         code == kwSystem;
}

void apply_convention(uint8_t code, uint8_t* convention, bool* sixteen) {
  switch (code) {
    case kwCdecl: *convention = *sixteen ? 8 : 1; break;
    case kwFortran:
    case kwPascal: *convention = *sixteen ? 7 : 2; break;
    case kwFastcall: *convention = 3; break;
    case kwStdcall: *convention = 4; break;
    case kwSystem: *convention = 5; break;
    case kwOptlink: *convention = 6; break;
    case kwFar16:
      *sixteen = true;
      if (*convention == 2) *convention = 7;
      if (*convention == 1) *convention = 8;
      break;
    default: break;
  }
}

// Skips to the token after the ")" matching the "(" at the cursor.
void skip_parentheses() {
  int depth = 0;
  while (!cur.at_end()) {
    if (cur.is("(")) ++depth;
    if (cur.is(")") && --depth <= 0) {
      ++cur.at;
      return;
    }
    ++cur.at;
  }
}

// Skips a balanced group from the opening bracket at the cursor.
void skip_braces() {
  int depth = 0;
  while (!cur.at_end()) {
    if (cur.is("{")) ++depth;
    if (cur.is("}") && --depth <= 0) {
      ++cur.at;
      return;
    }
    ++cur.at;
  }
}

// An unfinished declaration: the parser needed a token past its end.
// Reported once per declaration.
void report_unexpected_end() {
  if (!cur.at_end() || cur.past_end_reported) return;
  cur.past_end_reported = true;
  report_message(63);
}

// --- Constant expressions (array bounds, bit-field widths, enumerator
// values): the tokens up to the first of `stops` outside brackets,
// evaluated as the preprocessor evaluates its expressions, with the
// values of the enumerators defined so far.
int32_t constant_expression(std::initializer_list<const char*> stops) {
  size_t from = cur.at;
  int depth = 0;
  for (; !cur.at_end(); ++cur.at) {
    if (depth == 0) {
      bool stop = false;
      for (const char* s : stops) stop = stop || cur.is(s);
      if (stop) break;
    }
    if (cur.is("(") || cur.is("[") || cur.is("{")) ++depth;
    if (cur.is(")") || cur.is("]") || cur.is("}")) {
      if (depth == 0) break;
      --depth;
    }
  }
  return evaluate_expression(expression_tokens(*cur.tokens, from, cur.at, enumerators));
}

// --- Specifiers.

void finish_basic(Specifiers& s) {
  TypeDesc& t = s.type;
  if (s.fixed) return;
  uint16_t f = s.flags & ~fInt;
  bool has_int = s.flags & fInt;
  uint8_t code = kBasicNone;
  if (f == fVoid && !has_int) code = kBasicVoid;
  else if (f == fChar && !has_int) code = kBasicChar;
  else if (f == (fChar | fSigned) && !has_int) code = kBasicSignedChar;
  else if (f == (fChar | fUnsigned) && !has_int) code = kBasicUnsignedChar;
  else if (f == fShort || f == (fShort | fSigned)) code = kBasicShort;
  else if (f == (fShort | fUnsigned)) code = kBasicUnsignedShort;
  else if (f == 0 || f == fSigned) code = kBasicInt;
  else if (f == fUnsigned) code = kBasicUnsignedInt;
  else if (f == fLong || f == (fLong | fSigned)) code = kBasicLong;
  else if (f == (fLong | fUnsigned)) code = kBasicUnsignedLong;
  else if (f == fFloat && !has_int) code = kBasicFloat;
  else if (f == fDouble && !has_int) code = kBasicDouble;
  else if (f == (fDouble | fLong) && !has_int) code = kBasicLongDouble;
  if (code == kBasicNone) {
    t.cls = t.base_class = kClassInvalid;
    t.basic = kBasicNone;
    t.base_size = t.size = 0;
    t.alignment = 1;
    return;
  }
  set_basic(t, code);
}

bool read_struct_or_union(Specifiers& s, uint8_t cls);
bool read_enum(Specifiers& s);

// Reads specifiers from the cursor. Stops at a storage-class keyword.
Specifiers read_specifiers() {
  Specifiers s;
  for (;;) {
    const DeclToken* t = cur.peek();
    if (!t) break;
    if (t->cls == kTokenKeyword) {
      uint8_t c = t->code;
      if (c == kwTypedef || c == kwExtern || c == kwStatic || c == kwRegister || c == kwAuto) break;
      if (c == kwSizeof) break;
      ++cur.at;
      s.any = true;
      switch (c) {
        case kwConst: case kwVolatile: continue;
        case kwChar: s.flags |= fChar; continue;
        case kwDouble: s.flags |= fDouble; continue;
        case kwFloat: s.flags |= fFloat; continue;
        case kwInt: s.flags |= fInt; continue;
        case kwLong: s.flags |= fLong; continue;
        case kwShort: s.flags |= fShort; continue;
        case kwSigned: s.flags |= fSigned; continue;
        case kwUnsigned: s.flags |= fUnsigned; continue;
        case kwVoid: s.flags |= fVoid; continue;
        case kwStruct: read_struct_or_union(s, kClassStruct); continue;
        case kwUnion: read_struct_or_union(s, kClassUnion); continue;
        case kwEnum: read_enum(s); continue;
        case kwDeclspec: cur.at += 3; continue;
        default:
          if (is_convention(c)) apply_convention(c, &s.type.convention, &s.sixteen);
          continue;
      }
    }
    if (t->cls == kTokenName && !s.fixed && s.flags == 0) {
      auto found = decl.typedefs.find(t->text);
      if (found != decl.typedefs.end()) {
        ++cur.at;
        s.any = true;
        s.fixed = true;
        const TypeDesc& td = found->second.type;
        uint8_t convention = s.type.convention;
        s.type = td;
        s.type.base_size = td.size;
        // A typedef of a data pointer keeps what it points to (and how that
        // was written), so that a parameter of that type is written as the
        // pointer itself would be.
        if (td.cls != kClassDataPointer) {
          s.type.base_class = td.cls;
          s.type.through_typedef = true;
          s.type.type_name = found->second.cobol_name;
        }
        if (convention) s.type.convention = convention;
        continue;
      }
      auto declared = decl.declared.find(t->text);
      if (declared != decl.declared.end() && declared->second == NameKind::kDeclared)
        s.no_type = true;
    }
    break;
  }
  finish_basic(s);
  return s;
}

// --- Declarators.

enum DerivationKind : uint8_t { kDerivePointer, kDeriveArray, kDeriveFunction };

struct Derivation {
  DerivationKind kind = kDerivePointer;
  uint16_t bound = 0;
  bool near_pointer = false;
  bool in_parentheses = false;
  std::vector<TypeDesc> parameters;  // a function's parameters
  bool empty_list = false;
  bool dropped = false;  // an array bound after the second
};

Derivation derivation(DerivationKind kind) {
  Derivation d;
  d.kind = kind;
  return d;
}

struct Declarator {
  std::string name;
  bool has_name = false;
  std::vector<Derivation> derivations;  // from the name outwards
  uint8_t convention = 0;
  bool sixteen = false;
};

std::vector<TypeDesc> read_parameters(bool* empty);

void read_declarator(Declarator& d, bool inner) {
  std::vector<Derivation> pointers;
  bool near_pending = false;
  for (;;) {
    const DeclToken* t = cur.peek();
    if (!t) break;
    if (t->cls == kTokenKeyword) {
      uint8_t c = t->code;
      ++cur.at;
      if (is_convention(c)) apply_convention(c, &d.convention, &d.sixteen);
      else if (c == kwNear) near_pending = true;
      else if (c == kwBased) { if (cur.is("(")) skip_parentheses(); }
      else if (c == kwDeclspec) cur.at += 3;
      continue;
    }
    if (cur.is("*")) {
      ++cur.at;
      Derivation p = derivation(kDerivePointer);
      pointers.push_back(p);
      if (near_pending) pointers.back().near_pointer = true;
      near_pending = false;
      continue;
    }
    break;
  }
  if (near_pending && !pointers.empty()) pointers.back().near_pointer = true;
  Declarator inner_d;
  bool grouped = false;
  if (cur.name()) {
    d.name = cur.peek()->text;
    d.has_name = true;
    ++cur.at;
  } else if (cur.is("(") &&
             (cur.is("*", 1) || cur.is("(", 1) ||
              (cur.name(1) && decl.typedefs.find(cur.peek(1)->text) == decl.typedefs.end()) ||
              (cur.peek(1) && cur.peek(1)->cls == kTokenKeyword &&
               (is_convention(cur.peek(1)->code) || cur.peek(1)->code == kwNear ||
                cur.peek(1)->code == kwFar || cur.peek(1)->code == kwHuge)))) {
    ++cur.at;
    read_declarator(inner_d, true);
    if (cur.is(")")) ++cur.at;
    else report_unexpected_end();
    grouped = true;
  }
  std::vector<Derivation> suffixes;
  int bounds = 0;
  for (;;) {
    if (cur.is("[")) {
      ++cur.at;
      if (cur.is("]")) {
        ++cur.at;
        suffixes.push_back(derivation(kDerivePointer));
        continue;
      }
      int32_t v = constant_expression({"]"});
      if (cur.is("]")) ++cur.at;
      else report_unexpected_end();
      // Bounds after the second are dropped from the copy file but still
      // count in the size.
      Derivation a = derivation(kDeriveArray);
      a.bound = static_cast<uint16_t>(v);
      a.dropped = ++bounds > 2;
      suffixes.push_back(a);
      continue;
    }
    if (cur.is("(")) {
      ++cur.at;
      Derivation f = derivation(kDeriveFunction);
      f.parameters = read_parameters(&f.empty_list);
      f.in_parentheses = inner;
      suffixes.push_back(f);
      continue;
    }
    break;
  }
  if (grouped) {
    d.name = inner_d.name;
    d.has_name = inner_d.has_name;
    for (Derivation& x : inner_d.derivations) x.in_parentheses = true;
    d.derivations = inner_d.derivations;
    if (inner_d.convention) d.convention = inner_d.convention;
  }
  for (Derivation& x : suffixes) d.derivations.push_back(x);
  for (Derivation& x : pointers) d.derivations.push_back(x);
}

// The final descriptor of a declarator over `base`.
TypeDesc complete(const TypeDesc& base, const Declarator& d) {
  TypeDesc t = base;
  if (d.convention) t.convention = d.convention;
  const std::vector<Derivation>& v = d.derivations;
  if (v.empty()) return t;
  const TypeTable& tt = g.types;
  auto pointer_desc = [&](size_t from) {
    TypeDesc p = base;
    bool to_function = (from + 1 < v.size() && v[from + 1].kind == kDeriveFunction) ||
                       (from + 1 == v.size() && base.cls == kClassFunction);
    p.cls = v[from].near_pointer ? kClassNearPointer
                                 : (to_function ? kClassProcPointer : kClassDataPointer);
    p.pointers = static_cast<uint8_t>(v.size() - from +
                                      (base.cls == kClassDataPointer ? base.pointers : 0));
    if (p.cls == kClassNearPointer) {
      p.size = tt.size(kInt);
      p.alignment = tt.alignment(kInt);
    } else {
      p.size = tt.size(kPointer);
      p.alignment = tt.alignment(kPointer);
    }
    if (d.convention) p.convention = d.convention;
    return p;
  };
  switch (v[0].kind) {
    case kDerivePointer:
      return pointer_desc(0);
    case kDeriveArray: {
      size_t i = 0;
      uint32_t count = 1;
      t.dimensions = 0;
      while (i < v.size() && v[i].kind == kDeriveArray) {
        if (!v[i].dropped && t.dimensions < 2) t.bound[t.dimensions++] = v[i].bound;
        count *= v[i].bound;
        ++i;
      }
      TypeDesc element = i < v.size() ? pointer_desc(i) : base;
      // An array of an array typedef: the typedef's bounds follow.
      if (i == v.size()) {
        for (int k = 0; k < base.dimensions && base.cls != kClassBitField; ++k)
          if (t.dimensions < 2) t.bound[t.dimensions++] = base.bound[k];
      }
      uint8_t dims = t.dimensions;
      uint16_t b0 = t.bound[0], b1 = t.bound[1];
      t = element;
      t.dimensions = dims;
      t.bound[0] = b0;
      t.bound[1] = b1;
      t.size = static_cast<uint16_t>(element.size * count);
      return t;
    }
    case kDeriveFunction: {
      t.cls = kClassFunction;
      t.alignment = 1;
      if (base.cls == kClassDataPointer || base.cls == kClassProcPointer ||
          base.cls == kClassNearPointer)
        t.target = kTargetPointer;  // through a typedef of a pointer
      if (v.size() > 1) {
        bool function_pointer = v.size() > 2 && v[2].kind == kDeriveFunction;
        t.target = function_pointer ? kTargetFunctionPointer : kTargetPointer;
        t.size = tt.size(kPointer);
      }
      return t;
    }
  }
  return t;
}

// --- Structures, unions and enumerations.

bool read_member_declarations(Aggregate& a, LayoutState& layout);

// Enters a finished tagged definition and emits it, unless the tag got
// a complete definition meanwhile (a nested definition of the same tag):
// then message 56 or 57 when the two differ, and the first one stays.
void finish_tag(const std::string& tag, int index) {
  int& entry = decl.tags[tag];
  const Aggregate& done = decl.aggregates[index];
  if (entry != index && decl.aggregates[entry].defined) {
    const Aggregate& first = decl.aggregates[entry];
    std::string name = tag;
    if (first.members.size() != done.members.size()) report_message(57, &name);
    else if (first.size != done.size) report_message(56, &name);
    return;
  }
  entry = index;
  emit_tag_definition(decl.aggregates[index]);
}

bool read_struct_or_union(Specifiers& s, uint8_t cls) {
  s.fixed = true;
  ++nesting;
  std::string tag;
  if (cur.name()) {
    tag = cur.peek()->text;
    ++cur.at;
  }
  int index = -1;
  if (!tag.empty()) {
    auto found = decl.tags.find(tag);
    if (found != decl.tags.end()) index = found->second;
  }
  TypeDesc& t = s.type;
  if (cur.is("{")) {
    if (index >= 0 && decl.aggregates[index].defined) {
      report_message(52);
      skip_braces();
    } else if (index >= 0 && decl.aggregates[index].cls != cls) {
      // A forward reference of the other kind: the body is skipped and
      // the tag keeps its first kind.
      report_message(55, &tag);
      skip_braces();
      index = -1;
    } else {
      // A tag that an enclosing definition is defining gets a record of its
      // own; whichever of the two finishes second is a second definition.
      std::string enclosing_cobol_tag;
      if (index >= 0 && decl.aggregates[index].being_defined)
        enclosing_cobol_tag = decl.aggregates[index].cobol_tag;
      if (index < 0 || !enclosing_cobol_tag.empty()) {
        Aggregate fresh;
        fresh.cls = cls;
        fresh.tag = tag;
        decl.aggregates.push_back(fresh);
        index = static_cast<int>(decl.aggregates.size()) - 1;
        if (!tag.empty() && !decl.tags.count(tag)) decl.tags[tag] = index;
      }
      Aggregate& a = decl.aggregates[index];
      if (!tag.empty())
        a.cobol_tag = !enclosing_cobol_tag.empty() ? enclosing_cobol_tag
                                                   : convert_name(tag, NameRole::kTypeLevel);
      a.owner_id = decl.next_owner++;
      a.being_defined = true;
      ++cur.at;
      LayoutState layout;
      read_member_declarations(a, layout);
      if (cur.is("}")) ++cur.at;
      else report_unexpected_end();
      Aggregate& done = decl.aggregates[index];
      finish_layout(done, layout);
      done.being_defined = false;
      done.defined = true;
      if (!tag.empty()) finish_tag(tag, index);
    }
  } else if (index < 0 && !tag.empty()) {
    Aggregate forward;
    forward.cls = cls;
    forward.tag = tag;
    decl.aggregates.push_back(forward);
    index = static_cast<int>(decl.aggregates.size()) - 1;
    decl.tags[tag] = index;
  }
  --nesting;
  t.type_ref = index;
  const Aggregate* a = index >= 0 ? &decl.aggregates[index] : nullptr;
  if (a && a->defined && a->cls == cls) {
    t.cls = t.base_class = cls;
    t.size = t.base_size = a->size;
    t.alignment = a->alignment;
  } else {
    t.cls = t.base_class = kClassNone;  // no definition (yet): written as void
    t.size = t.base_size = 0;
    t.alignment = 1;
  }
  return true;
}

bool read_enum(Specifiers& s) {
  s.fixed = true;
  std::string tag;
  if (cur.name()) {
    tag = cur.peek()->text;
    ++cur.at;
  }
  int index = -1;
  if (!tag.empty()) {
    auto found = decl.tags.find(tag);
    if (found != decl.tags.end()) index = found->second;
  }
  if (cur.is("{")) {
    if (index >= 0) {
      report_message(52);
      skip_braces();
    } else {
      Aggregate e;
      e.cls = kClassEnum;
      e.tag = tag;
      if (!tag.empty()) e.cobol_tag = convert_name(tag, NameRole::kTypeLevel);
      ++cur.at;
      int32_t value = 0;
      while (!cur.at_end() && !cur.is("}")) {
        if (!cur.name()) {
          ++cur.at;
          continue;
        }
        Enumerator en;
        en.c_name = cur.peek()->text;
        ++cur.at;
        if (cur.is("=")) {
          ++cur.at;
          value = constant_expression({",", "}"});
        }
        en.value = value;
        en.cobol_name = convert_name(en.c_name, NameRole::kEnumerator);
        enumerators[en.c_name] = value;
        e.enumerators.push_back(en);
        value = static_cast<int32_t>(static_cast<uint32_t>(value) + 1);
        while (!cur.at_end() && !cur.is(",") && !cur.is("}")) ++cur.at;
        if (cur.is(",")) ++cur.at;
      }
      if (cur.is("}")) ++cur.at;
      else report_unexpected_end();
      e.defined = true;
      e.size = g.types.size(kInt);
      e.alignment = g.types.alignment(kInt);
      decl.aggregates.push_back(e);
      index = static_cast<int>(decl.aggregates.size()) - 1;
      if (!tag.empty()) {
        decl.tags[tag] = index;
        emit_tag_definition(decl.aggregates[index]);
      }
    }
  } else if (index < 0 && !tag.empty()) {
    report_message(53, &tag);
  }
  TypeDesc& t = s.type;
  t.cls = t.base_class = kClassEnum;
  t.size = t.base_size = g.types.size(kInt);
  t.alignment = g.types.alignment(kInt);
  t.type_ref = index;
  return true;
}

// Messages 48 and 49 for specifiers that were not there; false when the
// declaration cannot go on.
void report_missing_type(const Specifiers& s, const DeclToken* first) {
  if (s.any && !s.no_type) return;
  if (first && first->cls == kTokenName) {
    std::string name = first->text;
    report_message(49, &name);
  } else {
    report_message(48);
  }
}

bool read_member_declarations(Aggregate& a, LayoutState& layout) {
  while (!cur.at_end() && !cur.is("}")) {
    if (cur.is(";")) {
      ++cur.at;
      continue;
    }
    size_t start = cur.at;
    const DeclToken* first = cur.peek();
    Specifiers s = read_specifiers();
    report_missing_type(s, first);
    for (;;) {
      Declarator d;
      read_declarator(d, false);
      int width = -1;
      if (cur.is(":")) {
        ++cur.at;
        width = constant_expression({",", ";", "}"});
      }
      Member m;
      m.type = complete(s.type, d);
      if (!d.has_name) {
        if (width < 0) report_message(61);
        place_unnamed(a, layout, m.type, width);
      } else {
        m.c_name = d.name;
        m.cobol_name = convert_name(d.name, NameRole::kMember, a.owner_id);
        place_member(a, layout, m, width);
      }
      if (cur.is(",")) {
        ++cur.at;
        continue;
      }
      break;
    }
    while (!cur.at_end() && !cur.is(";") && !cur.is("}")) ++cur.at;
    if (cur.is(";")) ++cur.at;
    if (cur.at == start) ++cur.at;
  }
  return true;
}

std::vector<TypeDesc> read_parameters(bool* empty) {
  std::vector<TypeDesc> list;
  *empty = false;
  if (cur.is(")")) {
    ++cur.at;
    *empty = true;
    return list;
  }
  // Old-style lists of names count as empty.
  if (cur.name() && decl.typedefs.find(cur.peek()->text) == decl.typedefs.end() &&
      cur.peek(1) && cur.peek(1)->cls == kTokenPunctuator) {
    while (!cur.at_end() && !cur.is(")")) ++cur.at;
    if (cur.is(")")) ++cur.at;
    *empty = true;
    return list;
  }
  for (;;) {
    if (cur.at_end()) {
      report_unexpected_end();
      break;
    }
    if (cur.is("...")) {
      ++cur.at;
      TypeDesc v;
      v.vararg = true;
      list.push_back(v);
    } else {
      if (cur.keyword(kwRegister)) ++cur.at;
      const DeclToken* first = cur.peek();
      Specifiers s = read_specifiers();
      report_missing_type(s, first);
      Declarator d;
      read_declarator(d, false);
      // An array parameter is a pointer to its element, as in C.
      if (!d.derivations.empty() && d.derivations[0].kind == kDeriveArray)
        d.derivations[0] = derivation(kDerivePointer);
      TypeDesc p = complete(s.type, d);
      if (p.cls == kClassBasic && p.basic == kBasicVoid && d.derivations.empty() && list.empty() &&
          cur.is(")")) {
        ++cur.at;
        return list;
      }
      list.push_back(p);
    }
    while (!cur.at_end() && !cur.is(",") && !cur.is(")")) ++cur.at;
    if (cur.is(",")) {
      ++cur.at;
      continue;
    }
    if (cur.is(")")) ++cur.at;
    else report_unexpected_end();
    break;
  }
  return list;
}

// A typedef (or, with `external`, an extern declaration): one declarator
// after another.
void typedef_declaration(bool external) {
  ++cur.at;  // the keyword
  const DeclToken* first = cur.peek();
  Specifiers s = read_specifiers();
  while (cur.keyword(kwExtern) || cur.keyword(kwStatic) || cur.keyword(kwTypedef)) ++cur.at;
  if (!s.any || s.no_type) {
    if (first && first->cls == kTokenName) {
      std::string name = first->text;
      report_message(49, &name);
    } else {
      report_message(48);
    }
  }
  bool declared_any = false;
  while (!cur.at_end()) {
    Declarator d;
    read_declarator(d, false);
    if (!d.has_name) break;
    declared_any = true;
    TypeDesc t = complete(s.type, d);
    if (decl.declared.count(d.name)) {
      if (!external) {
        std::string name = d.name;
        report_message(54, &name);
      }
    } else {
      std::string cobol = convert_name(d.name, NameRole::kTypeLevel);
      decl.declared[d.name] = external ? NameKind::kDeclared : NameKind::kTypeName;
      if (external) {
        if (t.cls != kClassNone && t.cls != kClassFunction && t.cls != kClassInvalid)
          emit_external(d.name, cobol, t);
      } else {
        decl.typedefs[d.name] = TypedefEntry{t, cobol};
        // A tag without definition, a function type and an invalid
        // combination of type keywords have nothing to write.
        if (t.cls != kClassNone && t.cls != kClassFunction && t.cls != kClassInvalid)
          emit_typedef(d.name, cobol, t);
      }
    }
    while (!cur.at_end() && !cur.is(",")) {
      if (cur.is(";")) break;
      ++cur.at;
    }
    if (!cur.is(",")) break;
    ++cur.at;
  }
  if (!declared_any && !external) report_message(50);
}

// A function declaration: the first declarator only.
void function_declaration(const Specifiers& s) {
  Declarator d;
  read_declarator(d, false);
  if (!d.has_name || d.derivations.empty()) return;
  const Derivation& f = d.derivations[0];
  // Empty parentheses, and a name and list inside parentheses, are not
  // converted.
  if (f.kind != kDeriveFunction || f.empty_list || f.in_parentheses) return;
  auto found = decl.tags.find(d.name);
  if (found != decl.tags.end()) {
    if (decl.aggregates[found->second].cls != kClassFunction) {
      std::string name = d.name;
      report_message(55, &name);
    }
    return;
  }
  Aggregate fn;
  fn.cls = kClassFunction;
  fn.tag = d.name;
  fn.defined = true;
  decl.aggregates.push_back(fn);
  decl.tags[d.name] = static_cast<int>(decl.aggregates.size()) - 1;
  TypeDesc result = complete(s.type, d);
  if (s.type.convention && !d.convention) result.convention = s.type.convention;
  emit_function(d.name, convert_name(d.name, NameRole::kTypeLevel), result, f.parameters);
}

}  // namespace

int type_name_size_of(const TokenList& words) {
  std::vector<DeclToken> tokens = declaration_tokens(words);
  Cursor saved = cur;
  cur = Cursor{&tokens, 0, false};
  int size = -1;
  Specifiers s = read_specifiers();
  if (s.any && !s.no_type) {
    Declarator d;
    read_declarator(d, false);
    if (cur.at_end() && !d.has_name) size = complete(s.type, d).size;
  }
  cur = saved;
  return size;
}

bool enumerator_value(const std::string& name, int32_t* value) {
  auto found = enumerators.find(name);
  if (found == enumerators.end()) return false;
  *value = found->second;
  return true;
}

void reset_parser() {
  enumerators.clear();
  nesting = 0;
}

void process_declaration(uint8_t state, const std::vector<DeclToken>& tokens) {
  cur = Cursor{&tokens, 0, false};
  write_echoed_comment();
  static const char* const kLabels[] = {
      "____Other declaration - Ignored", "____Plain function - Internal error",
      "____Function definition",         "____Function declaration",
      "____Type definition",             "____Union",
      "____Structure",                   "____Enumeration"};
  if (g.options.trace && state < sizeof kLabels / sizeof kLabels[0]) display_line(kLabels[state]);
  g.options.expand_working = state == kStateFunctionDeclaration ? 0 : g.options.expand;
  const DeclToken* first = cur.peek();
  if (first == nullptr || g.options.listing) {
    report_message(42);
    return;
  }
  if (state == kStateFunctionDefinition) return;
  if (cur.keyword(kwTypedef)) {
    typedef_declaration(false);
    return;
  }
  if (cur.keyword(kwExtern) && (state == kStateOther || state == kStateStruct)) {
    typedef_declaration(true);
    return;
  }
  while (cur.keyword(kwExtern) || cur.keyword(kwStatic)) ++cur.at;
  const DeclToken* type_start = cur.peek();
  Specifiers s = read_specifiers();
  if (!s.any) {
    if (type_start && type_start->cls == kTokenName) {
      std::string name = type_start->text;
      report_message(41, &name);
    } else {
      report_message(42);
    }
    return;
  }
  if (state == kStateFunctionDeclaration) function_declaration(s);
}

}  // namespace qx::cvthdr
