/*
 * Writes C types as COBOL data descriptions: typedefs, tag definitions and external variables.
 * Each of the three starts an item at level 01 and then either adds a clause or hands over to
 * emit_item and emit_members, which reach each other through finish_element, going deeper with
 * each nested structure. type_reference decides how a structure is treated: one with a usable name
 * is referred to by it, one without is written out member by member. Text gathers in the current
 * line of cx.output until write_line ends it, so the order of calls is the order of the text.
 */
#include <cstdio>

#include "tools/cvthdr/context.h"
#include "tools/cvthdr/emit_blocks.h"
#include "tools/cvthdr/emit_columns.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/emit_types.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/output_line.h"

namespace qx::cvthdr {

namespace {

const char* basic_word(Context& cx, uint8_t code) {
  static const char* const kWords[] = {"int",   "char",  "char",     "uns-char", "short",
                                       "uns-short", "int", "uns-int", "long",     "uns-long",
                                       "float", "d-float", "d-l-float", "void"};
  if (code == kBasicChar && cx.types.j_byte()) return "uns-char";
  return code <= kBasicVoid ? kWords[code] : "int";
}

const Aggregate* aggregate_of(Context& cx, const TypeDesc& t) {
  return t.type_ref >= 0 && t.type_ref < static_cast<int>(cx.decl.aggregates.size())
             ? &cx.decl.aggregates[t.type_ref]
             : nullptr;
}

bool is_aggregate(const TypeDesc& t) { return t.cls == kClassStruct || t.cls == kClassUnion; }

// The name a structure, union or enumeration type is referred to by, or "".
std::string type_reference(Context& cx, const TypeDesc& t) {
  // With expand_working no name is ever given, so structures with a known definition are written
  // out in full and enumerations become uns-int.
  if (cx.options.expand_working) return "";
  if (t.through_typedef && !t.type_name.empty()) return lower_name(t.type_name);
  const Aggregate* a = aggregate_of(cx, t);
  return a && !a->cobol_tag.empty() ? lower_name(a->cobol_tag) : "";
}

// A structure or union item written as a group of its members.
bool written_as_group(Context& cx, const TypeDesc& t) {
  // The definition must be known as well, because callers follow the pointer from aggregate_of
  // without a test.
  return is_aggregate(t) && type_reference(cx, t).empty() && aggregate_of(cx, t) != nullptr;
}

bool is_plain_char(const TypeDesc& t) { return t.cls == kClassBasic && t.basic == kBasicChar; }

std::string number(uint32_t n) { return std::to_string(n); }

void end_with_period(Context& cx) { put_text(cx, cx.output.column, "."); }

// "usage" and a reference name; a name longer than 18 characters starts
// the next line in column 12.
void put_usage_reference(Context& cx, int column, const std::string& name) {
  // From column 47, the word usage, a name of 18 and the period take 25 columns and end in column
  // 71, inside the 72 of fixed-format COBOL; a longer name gets a line of its own.
  if (name.size() > 18) {
    put_text(cx, column, "usage");
    write_line(cx);
    put_text(cx, 12, name + ".");
    write_line(cx);
    return;
  }
  put_text(cx, column, "usage " + name + ".");
  write_line(cx);
}

// Puts a usage clause in the first-clause column and ends the line.
void put_clause_line(Context& cx, const std::string& clause) {
  if (clause.rfind("usage ", 0) == 0 && clause.size() - 6 > 18) {
    int column = first_clause_column(cx.output.column);
    if (column == 0) {
      write_line(cx);
      column = 30;
    }
    put_usage_reference(cx, column, clause.substr(6));
    return;
  }
  put_first_clause(cx, clause + ".");
  write_line(cx);
}

// " usage uns-int." straight after the line's text.
void put_enum_without_name(Context& cx) {
  // The text is 15 characters long, so started in column 56 it ends in column 70; from 57 on it
  // goes to the next line.
  if (cx.output.column >= 57) {
    write_line(cx);
    put_text(cx, 47, "usage uns-int.");
  } else {
    put_text(cx, cx.output.column, " usage uns-int.");
  }
  write_line(cx);
}

// Declared early because the calls run in a circle: members write items, and an item that is an
// unnamed structure writes its members.
void emit_members(Context& cx, const Aggregate& a, int level, const std::string& c_name,
                  bool type_level);

void put_filler(Context& cx, int level, uint32_t bytes) {
  put_level_and_name(cx, level, "filler");
  put_first_clause(cx, "pic x(" + number(bytes) + ").");
  write_line(cx);
}

// The element part of an item whose name (and occurs clause) stands in the
// line: its clause, or "." and its members one level deeper.
void finish_element(Context& cx, int level, const TypeDesc& element, const std::string& c_name) {
  if (element.cls == kClassEnum && type_reference(cx, element).empty()) {
    put_enum_without_name(cx);
    return;
  }
  if (written_as_group(cx, element)) {
    end_with_period(cx);
    write_line(cx);
    emit_members(cx, *aggregate_of(cx, element), level + 1, c_name, false);
    return;
  }
  put_clause_line(cx, usage_clause(cx, element));
}

// One item at `level`: a member, or the table of a typedef.
void emit_item(Context& cx, int level, const std::string& name, const TypeDesc& t,
               const std::string& c_name) {
  TypeDesc element = t;
  element.dimensions = 0;
  put_level_and_name(cx, level, name);
  // Must come before the tests on dimensions: for a bit-field that value is the width in bits, not
  // a number of array bounds.
  if (t.cls == kClassBitField) {
    // The field is written with its unit's type: the declared one.
    put_first_clause(cx, t.base_size == 1   ? "usage uns-char."
                         : t.base_size == 2 ? "usage uns-short."
                         : t.base_size == 3 ? "pic x(3)."  // in a packed union
                                            : "usage uns-int.");
    std::string width = number(t.dimensions);
    // Column 61, or one space after a longer clause that passes it.
    int comment = cx.output.column <= 61 ? 61 : cx.output.column + 1;
    if (fetch_message(cx, t.dimensions == 1 ? 75 : 76, &width))
      put_text(cx, comment, message_text(cx).substr(0, 13));
    write_line(cx);
    return;
  }
  if (t.dimensions == 0) {
    finish_element(cx, level, element, c_name);
    return;
  }
  // char a[20] is a string, not a table, and becomes pic x(20); in the same way char a[5][20]
  // becomes occurs 5 pic x(20) below.
  if (t.dimensions == 1 && is_plain_char(element)) {
    put_clause_line(cx, "pic x(" + number(t.bound[0]) + ")");
    return;
  }
  put_text(cx, cx.output.column, " occurs " + number(t.bound[0]));
  if (t.dimensions == 1) {
    finish_element(cx, level, element, c_name);
    return;
  }
  if (is_plain_char(element)) {
    put_clause_line(cx, "pic x(" + number(t.bound[1]) + ")");
    return;
  }
  // The second dimension goes one level down: int m[3][4] at level 02 gives m occurs 3, then an 03
  // filler occurs 4 usage int.
  end_with_period(cx);
  write_line(cx);
  put_level_and_name(cx, level + 1, "filler");
  put_text(cx, cx.output.column, " occurs " + number(t.bound[1]));
  finish_element(cx, level + 1, element, c_name);
}

void emit_union_members(Context& cx, const Aggregate& a, int level, const std::string& c_name,
                        bool type_level) {
  // Enters the union's name in the table, so the result may carry a count. It is converted once
  // and kept, because each later redefines has to name the first group exactly.
  std::string inner = type_level ? convert_name(cx, c_name, NameRole::kTypeLevel)
                                 : convert_name(cx, c_name, NameRole::kMember, a.owner_id);
  bool first = true;
  for (const Member& m : a.members) {
    // Each member gets a group of its own at this level: the first holds the name, the others
    // redefine it and so start at the same byte.
    put_level_and_name(cx, level, first ? inner : "filler redefines " + inner);
    end_with_period(cx);
    write_line(cx);
    first = false;
    emit_item(cx, level + 1, m.cobol_name, m.type, m.c_name);
    if (m.pad_after) put_filler(cx, level + 1, m.pad_after);
  }
}

void emit_members(Context& cx, const Aggregate& a, int level, const std::string& c_name,
                  bool type_level) {
  if (a.cls == kClassUnion) {
    // A union of unnamed members only still takes its room.
    if (a.members.empty() && a.size > 0) put_filler(cx, level, a.size);
    emit_union_members(cx, a, level, c_name, type_level);
    return;
  }
  for (size_t i = 0; i < a.members.size(); ++i) {
    const Member& m = a.members[i];
    if (m.pad_before) put_filler(cx, level, m.pad_before);
    if (m.type.cls == kClassBitField) {
      // The bit-fields of one unit: a group named by the unit's first
      // field, each field one level deeper, a later one redefining it.
      const Member& unit = m.shares_unit && m.unit_first >= 0 ? a.members[m.unit_first] : m;
      // With fields a and b in one unit at level 02, a gives a group a holding item a, and b gives
      // a filler that redefines a and holds item b.
      put_level_and_name(cx, level,
                         m.shares_unit ? "filler redefines " + unit.cobol_name : unit.cobol_name);
      end_with_period(cx);
      write_line(cx);
      emit_item(cx, level + 1, m.cobol_name, m.type, m.c_name);
      continue;
    }
    emit_item(cx, level, m.cobol_name, m.type, m.c_name);
  }
  if (a.trailing_pad) put_filler(cx, level, a.trailing_pad);
}

void emit_enumerators(Context& cx, const Aggregate& a) {
  for (const Enumerator& e : a.enumerators) {
    put_text(cx, 8, "78");
    put_text(cx, 12, e.cobol_name);
    put_text(cx, 47, "value");
    char value[16];
    // The cast writes a negative value in unsigned form, -1 as 4294967295 with a 32-bit unsigned.
    // The blank, 11 places and the period take 13 characters plus the terminator, within the 16.
    std::snprintf(value, sizeof value, " %11u.", static_cast<unsigned>(e.value));
    put_text(cx, 52, value);
    write_line(cx);
  }
}

}  // namespace

// The clause comes without its period, which the functions that write it add. An empty result
// means a structure or union that has no name to refer to.
std::string usage_clause(Context& cx, const TypeDesc& t) {
  switch (t.cls) {
    case kClassBasic:
    case kClassFloating:
      // No name of the prologue is eight bytes long: an explicit picture.
      if (t.basic == kBasicLongLong) return "pic s9(18) comp-5";
      if (t.basic == kBasicUnsignedLongLong) return "pic 9(18) comp-5";
      return std::string("usage ") + basic_word(cx, t.basic);
    case kClassDataPointer: return "usage data-pointer";
    case kClassProcPointer: return "usage proc-pointer";
    case kClassNearPointer:
    case kClassBitField: return "usage uns-int";
    case kClassEnum: {
      std::string name = type_reference(cx, t);
      return "usage " + (name.empty() ? std::string("uns-int") : name);
    }
    case kClassStruct:
    case kClassUnion: {
      std::string name = type_reference(cx, t);
      return name.empty() ? "" : "usage " + name;
    }
    default: return "usage void";
  }
}

void emit_typedef(Context& cx, const std::string& c_name, const std::string& cobol_name,
                  const TypeDesc& t) {
  block_before_definition(cx);
  if (t.cls == kClassEnum && t.dimensions == 0 && type_reference(cx, t).empty()) {
    const Aggregate* a = aggregate_of(cx, t);
    // Only an enumeration without a tag has its constants written here; those of a tagged one come
    // with emit_tag_definition.
    if (a && a->tag.empty()) {
      emit_enumerators(cx, *a);
      write_line(cx);
    }
    put_level_and_name(cx, 1, cobol_name);
    put_first_clause(cx, "is typedef usage uns-int.");
    write_line(cx);
    return;
  }
  put_level_and_name(cx, 1, cobol_name);
  // Standard COBOL has no occurs at level 01, so a table goes on an 02 filler under the typedef; a
  // one-dimensional char array stays a single pic x item.
  if (t.dimensions > 0 && !(t.dimensions == 1 && is_plain_char(t))) {
    put_first_clause(cx, "is typedef.");
    write_line(cx);
    TypeDesc element = t;
    emit_item(cx, 2, "filler", element, c_name);
    return;
  }
  if (written_as_group(cx, t)) {
    put_first_clause(cx, "is typedef.");
    write_line(cx);
    const Aggregate* a = aggregate_of(cx, t);
    // The name passed on matters only when the type is a union, which needs it for the group that
    // the other members redefine.
    emit_members(cx, *a, 2, a->tag.empty() ? c_name : a->tag, true);
    return;
  }
  std::string clause =
      t.dimensions == 1 ? "pic x(" + number(t.bound[0]) + ")" : usage_clause(cx, t);
  put_first_clause(cx, "is typedef");
  int column = 47;
  // A name of 18 characters or more pushes the typedef clause to column 47, so it ends past this
  // column and the usage clause moves to a new line.
  if (cx.output.column > 47) {
    write_line(cx);
    column = 30;
  }
  if (clause.rfind("usage ", 0) == 0 && clause.size() - 6 > 18) {
    put_usage_reference(cx, column, clause.substr(6));
    return;
  }
  put_text(cx, column, clause + ".");
  write_line(cx);
}

void emit_tag_definition(Context& cx, const Aggregate& a) {
  block_before_definition(cx);
  put_level_and_name(cx, 1, a.cobol_tag);
  if (a.cls == kClassEnum) {
    put_first_clause(cx, "is typedef usage uns-int.");
    write_line(cx);
    emit_enumerators(cx, a);
    write_line(cx);
    return;
  }
  put_first_clause(cx, "is typedef.");
  write_line(cx);
  emit_members(cx, a, 2, a.tag, true);
  write_line(cx);
}

void emit_external(Context& cx, const std::string& c_name, const std::string& cobol_name,
                   const TypeDesc& t) {
  if (!open_externals_file(cx)) return;
  OutputFile* previous = cx.output.current;
  // The lines up to the restore at the end go to the externals file; a return in between would
  // leave later output going there as well.
  cx.output.current = &cx.output.externals;
  put_level_and_name(cx, 1, cobol_name);
  put_first_clause(cx, "is external by \"" + c_name + "\"");
  bool table = t.dimensions > 0 && !(t.dimensions == 1 && is_plain_char(t));
  if (table || written_as_group(cx, t)) {
    end_with_period(cx);
    write_line(cx);
    if (table) {
      emit_item(cx, 2, "filler", t, c_name);
    } else {
      emit_members(cx, *aggregate_of(cx, t), 2, c_name, false);
    }
  } else {
    // The external clause stays without a period here, for the item goes on in the next line with
    // its usage or picture.
    write_line(cx);
    std::string clause =
        t.dimensions == 1 ? "pic x(" + number(t.bound[0]) + ")" : usage_clause(cx, t);
    put_text(cx, 30, clause + ".");
    write_line(cx);
  }
  cx.output.current = previous;
}

}  // namespace qx::cvthdr
