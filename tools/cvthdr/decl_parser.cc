/*
 * Turns the tokens of one collected declaration into converted output. process_declaration points
 * the shared cursor cx.cur at them and hands typedefs, extern declarations and function
 * declarations to their own routines. These work from a specifier set and from declarators, which
 * complete() joins into one type descriptor. New names go into the tables of cx.decl, where later
 * declarations and the lookup functions find them. type_name_size_of runs the same readers on a
 * separate token list, so it has to put the cursor back.
 */
#include <cstdint>
#include <string>

#include "tools/cvthdr/console_io.h"
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/decl_expression.h"
#include "tools/cvthdr/decl_parser.h"
#include "tools/cvthdr/decl_reader.h"
#include "tools/cvthdr/emit_functions.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/emit_types.h"
#include "tools/cvthdr/messages.h"

namespace qx::cvthdr {

using namespace parse;

namespace {

// A typedef (or, with `external`, an extern declaration): one declarator
// after another.
void typedef_declaration(Context& cx, bool external) {
  ++cx.cur.at;  // the keyword
  // Peeked before the specifiers are read, because message 49 quotes the word that stood where a
  // type was expected.
  const DeclToken* first = cx.cur.peek();
  Specifiers s = read_specifiers(cx);
  // read_specifiers stops at a storage-class keyword, so one written after the type, as in "int
  // typedef T", is stepped over here before the declarator is read.
  while (cx.cur.keyword(kwExtern) || cx.cur.keyword(kwStatic) || cx.cur.keyword(kwTypedef))
    ++cx.cur.at;
  // Conversion goes on after the message: without a type the flag set is empty, which finish_basic
  // turns into int.
  if (!s.any || s.no_type) {
    if (first && first->cls == kTokenName) {
      std::string name = first->text;
      report_message(cx, 49, &name);
    } else {
      report_message(cx, 48);
    }
  }
  bool declared_any = false;
  while (!cx.cur.at_end()) {
    Declarator d;
    read_declarator(cx, d, false);
    if (!d.has_name) break;
    declared_any = true;
    TypeDesc t = complete(cx, s.type, d);
    // The first declaration of a name stays in force. A repeated typedef is reported, a repeated
    // extern passes silently.
    if (cx.decl.declared.find(d.name)) {
      if (!external) {
        std::string name = d.name;
        report_message(cx, 54, &name);
      }
    } else {
      std::string cobol = convert_name(cx, d.name, NameRole::kTypeLevel);
      // kDeclared is the mark that makes read_specifiers end at this name with no_type, so that a
      // variable is not taken for a type.
      cx.decl.declared[d.name] = external ? NameKind::kDeclared : NameKind::kTypeName;
      if (external) {
        if (t.cls != kClassNone && t.cls != kClassFunction && t.cls != kClassInvalid)
          emit_external(cx, d.name, cobol, t);
      } else {
        // Stored even when nothing is written below: a typedef of a tag still without definition
        // is resolved by read_specifiers once the tag has been defined.
        cx.decl.typedefs[d.name] = TypedefEntry{t, cobol};
        // A tag without definition, a function type and an invalid
        // combination of type keywords have nothing to write.
        if (t.cls != kClassNone && t.cls != kClassFunction && t.cls != kClassInvalid)
          emit_typedef(cx, d.name, cobol, t);
      }
    }
    // Drops whatever the declarator left unread, up to the comma that brings the next declarator
    // or the semicolon that ends the list.
    while (!cx.cur.at_end() && !cx.cur.is(",")) {
      if (cx.cur.is(";")) break;
      ++cx.cur.at;
    }
    if (!cx.cur.is(",")) break;
    ++cx.cur.at;
  }
  if (!declared_any && !external) report_message(cx, 50);
}

// A function declaration: the first declarator only.
void function_declaration(Context& cx, const Specifiers& s) {
  Declarator d;
  read_declarator(cx, d, false);
  if (!d.has_name || d.derivations.empty()) return;
  // Derivations run from the name outwards, so a function has its parameter list first: "int
  // *f(int)" starts with a function, while "int (*p)(int)" starts with a pointer and is left out.
  const Derivation& f = d.derivations[0];
  // Empty parentheses, and a name and list inside parentheses, are not
  // converted.
  if (f.kind != kDeriveFunction || f.empty_list || f.in_parentheses) return;
  // Functions share the table of tags. A second prototype is dropped silently, while a name
  // already used as a tag gets message 55.
  const int* found = cx.decl.tags.find(d.name);
  if (found) {
    if (cx.decl.aggregates[*found].cls != kClassFunction) {
      std::string name = d.name;
      report_message(cx, 55, &name);
    }
    return;
  }
  Aggregate fn;
  fn.cls = kClassFunction;
  fn.tag = d.name;
  fn.defined = true;
  cx.decl.aggregates.push_back(fn);
  // The index is taken after the append: the first record gives size 1 and index 0.
  cx.decl.tags[d.name] = static_cast<int>(cx.decl.aggregates.size()) - 1;
  TypeDesc result = complete(cx, s.type, d);
  // A convention read among the specifiers counts only when the declarator brought none of its
  // own.
  if (s.type.convention && !d.convention) result.convention = s.type.convention;
  emit_function(cx, d.name, convert_name(cx, d.name, NameRole::kTypeLevel), result, f.parameters);
}

}  // namespace

int type_name_size_of(Context& cx, const TokenList& words) {
  std::vector<DeclToken> tokens = declaration_tokens(cx, words);
  // The caller may be in the middle of another declaration, so its cursor is kept and restored on
  // the single way out.
  Cursor saved = cx.cur;
  cx.cur = Cursor{&tokens, 0, false};
  int size = -1;
  Specifiers s = read_specifiers(cx);
  if (s.any && !s.no_type) {
    Declarator d;
    read_declarator(cx, d, false);
    // A leftover token or a declared name means that the words were more than a type name, and the
    // result stays -1.
    if (cx.cur.at_end() && !d.has_name) {
      TypeDesc t = complete(cx, s.type, d);
      // A structure or union without its definition has no size yet.
      size = t.cls == kClassNone ? -1 : t.size;
    }
  }
  cx.cur = saved;
  return size;
}

bool is_typedef_name(Context& cx, const std::string& name) {
  return cx.decl.typedefs.find(name) != nullptr;
}

bool is_tag_name(Context& cx, const std::string& name) {
  const int* found = cx.decl.tags.find(name);
  // Functions are entered in the same table, so finding the name is not enough.
  return found && cx.decl.aggregates[*found].cls != kClassFunction;
}

bool enumerator_value(Context& cx, const std::string& name, int32_t* value) {
  auto found = cx.enumerators.find(name);
  // On failure *value is left untouched.
  if (found == cx.enumerators.end()) return false;
  *value = found->second;
  return true;
}

void process_declaration(Context& cx, uint8_t state, const std::vector<DeclToken>& tokens) {
  cx.cur = Cursor{&tokens, 0, false};
  write_echoed_comment(cx);
  static const char* const kLabels[] = {
      "____Other declaration - Ignored", "____Plain function - Internal error",
      "____Function definition",         "____Function declaration",
      "____Type definition",             "____Union",
      "____Structure",                   "____Enumeration"};
  if (cx.options.trace && state < sizeof kLabels / sizeof kLabels[0])
    display_line(cx, kLabels[state]);
  // Set anew for each declaration, so the 0 used for a function declaration does not carry over to
  // the next one.
  cx.options.expand_working = state == kStateFunctionDeclaration ? 0 : cx.options.expand;
  const DeclToken* first = cx.cur.peek();
  if (first == nullptr || cx.options.listing) {
    report_message(cx, 42);
    return;
  }
  if (state == kStateFunctionDefinition) return;
  if (cx.cur.keyword(kwTypedef)) {
    typedef_declaration(cx, false);
    return;
  }
  // An extern function declaration does not match these states; it goes on below, where the
  // keyword is skipped.
  if (cx.cur.keyword(kwExtern) && (state == kStateOther || state == kStateStruct)) {
    typedef_declaration(cx, true);
    return;
  }
  while (cx.cur.keyword(kwExtern) || cx.cur.keyword(kwStatic)) ++cx.cur.at;
  const DeclToken* type_start = cx.cur.peek();
  Specifiers s = read_specifiers(cx);
  if (!s.any) {
    if (type_start && type_start->cls == kTokenName) {
      std::string name = type_start->text;
      report_message(cx, 41, &name);
    } else {
      report_message(cx, 42);
    }
    return;
  }
  // For the remaining states reading the specifiers was the whole work, since structure, union and
  // enumeration bodies are read inside read_specifiers.
  if (state == kStateFunctionDeclaration) function_declaration(cx, s);
}

}  // namespace qx::cvthdr

