#include "tools/cvthdr/decl_reader.h"

#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/emit_types.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/state.h"

namespace qx::cvthdr::parse {

namespace {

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

// The optional tag after struct, union or enum: its record in the tag
// table, or -1 (no tag, or one not entered yet).
int read_tag(std::string* tag) {
  if (!cur.name()) return -1;
  *tag = cur.peek()->text;
  ++cur.at;
  const int* found = decl.tags.find(*tag);
  return found ? *found : -1;
}

}  // namespace

bool read_struct_or_union(Specifiers& s, uint8_t cls) {
  s.fixed = true;
  ++nesting;
  std::string tag;
  int index = read_tag(&tag);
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
        if (!tag.empty()) decl.tags.try_emplace(tag, index);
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
  int index = read_tag(&tag);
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

}  // namespace qx::cvthdr::parse
