#include "tools/cvthdr/context.h"
#include "tools/cvthdr/decl_reader.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/emit_types.h"
#include "tools/cvthdr/messages.h"

namespace qx::cvthdr::parse {

namespace {

// Enters a finished tagged definition and emits it, unless the tag got
// a complete definition meanwhile (a nested definition of the same tag):
// then message 56 or 57 when the two differ, and the first one stays.
void finish_tag(Context& cx, const std::string& tag, int index) {
  int& entry = cx.decl.tags[tag];
  const Aggregate& done = cx.decl.aggregates[index];
  if (entry != index && cx.decl.aggregates[entry].defined) {
    const Aggregate& first = cx.decl.aggregates[entry];
    std::string name = tag;
    if (first.members.size() != done.members.size())
      report_message(cx, 57, &name);
    else if (first.size != done.size)
      report_message(cx, 56, &name);
    return;
  }
  entry = index;
  emit_tag_definition(cx, cx.decl.aggregates[index]);
}

// The optional tag after struct, union or enum: its record in the tag
// table, or -1 (no tag, or one not entered yet).
int read_tag(Context& cx, std::string* tag) {
  if (!cx.cur.name()) return -1;
  *tag = cx.cur.peek()->text;
  ++cx.cur.at;
  const int* found = cx.decl.tags.find(*tag);
  return found ? *found : -1;
}

}  // namespace

bool read_struct_or_union(Context& cx, Specifiers& s, uint8_t cls) {
  s.fixed = true;
  ++cx.nesting;
  std::string tag;
  int index = read_tag(cx, &tag);
  TypeDesc& t = s.type;
  if (cx.cur.is("{")) {
    if (index >= 0 && cx.decl.aggregates[index].defined) {
      report_message(cx, 52);
      skip_braces(cx);
    } else if (index >= 0 && cx.decl.aggregates[index].cls != cls) {
      // A forward reference of the other kind: the body is skipped and
      // the tag keeps its first kind.
      report_message(cx, 55, &tag);
      skip_braces(cx);
      index = -1;
    } else {
      // A tag that an enclosing definition is defining gets a record of its
      // own; whichever of the two finishes second is a second definition.
      std::string enclosing_cobol_tag;
      if (index >= 0 && cx.decl.aggregates[index].being_defined)
        enclosing_cobol_tag = cx.decl.aggregates[index].cobol_tag;
      if (index < 0 || !enclosing_cobol_tag.empty()) {
        Aggregate fresh;
        fresh.cls = cls;
        fresh.tag = tag;
        cx.decl.aggregates.push_back(fresh);
        index = static_cast<int>(cx.decl.aggregates.size()) - 1;
        if (!tag.empty()) cx.decl.tags.try_emplace(tag, index);
      }
      Aggregate& a = cx.decl.aggregates[index];
      if (!tag.empty())
        a.cobol_tag = !enclosing_cobol_tag.empty() ? enclosing_cobol_tag
                                                   : convert_name(cx, tag, NameRole::kTypeLevel);
      a.owner_id = cx.decl.next_owner++;
      a.being_defined = true;
      ++cx.cur.at;
      LayoutState layout;
      read_member_declarations(cx, a, layout);
      if (cx.cur.is("}"))
        ++cx.cur.at;
      else
        report_unexpected_end(cx);
      Aggregate& done = cx.decl.aggregates[index];
      finish_layout(done, layout);
      done.being_defined = false;
      done.defined = true;
      if (!tag.empty()) finish_tag(cx, tag, index);
    }
  } else if (index < 0 && !tag.empty()) {
    Aggregate forward;
    forward.cls = cls;
    forward.tag = tag;
    cx.decl.aggregates.push_back(forward);
    index = static_cast<int>(cx.decl.aggregates.size()) - 1;
    cx.decl.tags[tag] = index;
  }
  --cx.nesting;
  t.type_ref = index;
  const Aggregate* a = index >= 0 ? &cx.decl.aggregates[index] : nullptr;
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

bool read_enum(Context& cx, Specifiers& s) {
  s.fixed = true;
  std::string tag;
  int index = read_tag(cx, &tag);
  if (cx.cur.is("{")) {
    if (index >= 0) {
      report_message(cx, 52);
      skip_braces(cx);
    } else {
      Aggregate e;
      e.cls = kClassEnum;
      e.tag = tag;
      if (!tag.empty()) e.cobol_tag = convert_name(cx, tag, NameRole::kTypeLevel);
      ++cx.cur.at;
      int32_t value = 0;
      while (!cx.cur.at_end() && !cx.cur.is("}")) {
        if (!cx.cur.name()) {
          ++cx.cur.at;
          continue;
        }
        Enumerator en;
        en.c_name = cx.cur.peek()->text;
        ++cx.cur.at;
        if (cx.cur.is("=")) {
          ++cx.cur.at;
          value = constant_expression(cx, {",", "}"});
        }
        en.value = value;
        en.cobol_name = convert_name(cx, en.c_name, NameRole::kEnumerator);
        cx.enumerators[en.c_name] = value;
        e.enumerators.push_back(en);
        value = static_cast<int32_t>(static_cast<uint32_t>(value) + 1);
        while (!cx.cur.at_end() && !cx.cur.is(",") && !cx.cur.is("}")) ++cx.cur.at;
        if (cx.cur.is(",")) ++cx.cur.at;
      }
      if (cx.cur.is("}"))
        ++cx.cur.at;
      else
        report_unexpected_end(cx);
      e.defined = true;
      e.size = cx.types.size(kInt);
      e.alignment = cx.types.alignment(kInt);
      cx.decl.aggregates.push_back(e);
      index = static_cast<int>(cx.decl.aggregates.size()) - 1;
      if (!tag.empty()) {
        cx.decl.tags[tag] = index;
        emit_tag_definition(cx, cx.decl.aggregates[index]);
      }
    }
  } else if (index < 0 && !tag.empty()) {
    report_message(cx, 53, &tag);
  }
  TypeDesc& t = s.type;
  t.cls = t.base_class = kClassEnum;
  t.size = t.base_size = cx.types.size(kInt);
  t.alignment = cx.types.alignment(kInt);
  t.type_ref = index;
  return true;
}

bool read_member_declarations(Context& cx, Aggregate& a, LayoutState& layout) {
  while (!cx.cur.at_end() && !cx.cur.is("}")) {
    if (cx.cur.is(";")) {
      ++cx.cur.at;
      continue;
    }
    size_t start = cx.cur.at;
    const DeclToken* first = cx.cur.peek();
    Specifiers s = read_specifiers(cx);
    report_missing_type(cx, s, first);
    for (;;) {
      Declarator d;
      read_declarator(cx, d, false);
      int width = -1;
      bool bit_field = cx.cur.is(":");
      if (bit_field) {
        ++cx.cur.at;
        width = constant_expression(cx, {",", ";", "}"});
      }
      Member m;
      m.type = complete(cx, s.type, d);
      if (bit_field) {
        // A width beyond the bits of its type, a negative one, or a zero
        // width with a name: the member is dropped.
        int bits = 8 * (m.type.size == 1 || m.type.size == 2 || m.type.size == 4
                            ? m.type.size
                            : cx.types.size(kInt));
        if (width > bits || width < 0 || (width == 0 && d.has_name)) {
          std::string shown = std::to_string(width);
          report_message(cx, 19, &shown);
          if (cx.cur.is(",")) {
            ++cx.cur.at;
            continue;
          }
          break;
        }
      }
      if (d.has_name && !bit_field && !d.derivations.empty() && d.derivations[0].unbounded &&
          !d.derivations[0].in_parentheses) {
        // A flexible array member takes no room: only its element's
        // alignment counts.
        Declarator element = d;
        element.derivations.erase(element.derivations.begin());
        place_flexible_member(cx, layout, complete(cx, s.type, element));
      } else if (!d.has_name) {
        if (width < 0) report_message(cx, 61);
        place_unnamed(cx, a, layout, m.type, width);
      } else {
        m.c_name = d.name;
        m.cobol_name = convert_name(cx, d.name, NameRole::kMember, a.owner_id);
        place_member(cx, a, layout, m, width);
      }
      if (cx.cur.is(",")) {
        ++cx.cur.at;
        continue;
      }
      break;
    }
    while (!cx.cur.at_end() && !cx.cur.is(";") && !cx.cur.is("}")) ++cx.cur.at;
    if (cx.cur.is(";")) ++cx.cur.at;
    if (cx.cur.at == start) ++cx.cur.at;
  }
  return true;
}

}  // namespace qx::cvthdr::parse
