#include "tools/cvthdr/decl_parser.h"

#include <cstdint>
#include <string>

#include "tools/cvthdr/console_io.h"
#include "tools/cvthdr/decl_expression.h"
#include "tools/cvthdr/decl_reader.h"
#include "tools/cvthdr/emit_functions.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/emit_types.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/state.h"

namespace qx::cvthdr {

DeclTables decl;

void reset_decl_tables() { decl = DeclTables{}; }

using namespace parse;

namespace {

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
    if (decl.declared.find(d.name)) {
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
  const int* found = decl.tags.find(d.name);
  if (found) {
    if (decl.aggregates[*found].cls != kClassFunction) {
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

