/*
 * Writes one function as a constant line, an entry with its convention, its parameters and its
 * result. emit_function first has the right program block opened, then turns each parameter into
 * one or more strings through parameter_lines, where a bar separates the passing mode from the
 * type word, and puts the two parts in columns 16 and 30. Most type words come from usage_clause
 * with its leading word removed, so parameters and data items use the same names.
 */
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/emit_blocks.h"
#include "tools/cvthdr/emit_functions.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/emit_types.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/output_line.h"

namespace qx::cvthdr {

namespace {

const char* const kConventionNames[] = {"default-conv", "cdecl-conv", "pascal-conv",
                                        "fast-conv",    "std-conv",   "sys-conv",
                                        "opt-conv",     "pasc16-conv", "cdec16-conv"};

// The usage word of a basic, pointer or named type ("int", "data-pointer",
// "tagname"), from its usage clause.
std::string word_of(Context& cx, const TypeDesc& t) {
  // A clause without that prefix, such as pic s9(18) comp-5, is returned whole.
  std::string clause = usage_clause(cx, t);
  return clause.rfind("usage ", 0) == 0 ? clause.substr(6) : clause;
}

const Aggregate* aggregate_of(Context& cx, const TypeDesc& t) {
  return t.type_ref >= 0 && t.type_ref < static_cast<int>(cx.decl.aggregates.size())
             ? &cx.decl.aggregates[t.type_ref]
             : nullptr;
}

// The name a structure or union is passed by: its typedef name or tag.
std::string aggregate_name(Context& cx, const TypeDesc& t) {
  if (t.through_typedef && !t.type_name.empty()) return lower_name(t.type_name);
  const Aggregate* a = aggregate_of(cx, t);
  return a && !a->cobol_tag.empty() ? lower_name(a->cobol_tag) : "any";
}

std::string pointer_word(Context& cx, const TypeDesc& p) {
  if (p.pointers >= 2 || p.base_class == kClassProcPointer || p.base_class == kClassNearPointer)
    return "by reference|data-pointer";
  switch (p.base_class) {
    case kClassBasic:
      if (p.basic == kBasicVoid) return "by value|data-pointer";
      if (p.basic == kBasicChar) return "by reference|any";
      if (p.basic == kBasicSignedChar) return "by reference|char";
      if (p.basic == kBasicUnsignedChar) return "by reference|uns-char";
      {
        // The class is still data pointer here, and usage_clause would answer data-pointer; the
        // copy is given the class of the target.
        TypeDesc base = p;
        base.cls = kClassBasic;
        return "by reference|" + word_of(cx, base);
      }
    case kClassFloating: {
      TypeDesc base = p;
      base.cls = kClassFloating;
      return "by reference|" + word_of(cx, base);
    }
    case kClassStruct:
    case kClassUnion:
      // Only a structure known by a typedef name is passed by reference under that name; a tag
      // alone gives a plain pointer value.
      if (p.through_typedef && !p.type_name.empty())
        return "by reference|" + lower_name(p.type_name);
      return "by value|data-pointer";
    default:
      return "by value|data-pointer";
  }
}

std::string length_line(int bytes) {
  return "by value any *> Length must be " + std::to_string(bytes) + " bytes";
}

}  // namespace

std::vector<std::string> parameter_lines(Context& cx, const TypeDesc& p) {
  if (p.vararg) {
    std::vector<std::string> lines{"by value|any"};
    if (cx.options.varargs_note) lines.push_back("|repeated 0 to 50");
    return lines;
  }
  switch (p.cls) {
    case kClassDataPointer:
      return {pointer_word(cx, p)};
    case kClassProcPointer: return {"by value|proc-pointer"};
    case kClassStruct:
    case kClassUnion: {
      std::vector<std::string> lines{"by value|" + aggregate_name(cx, p)};
      // The first line stands for the first 4 bytes and the rest follows in lines of at most 4:
      // size 10 leaves 6, giving a line of 4 and one of 2.
      int left = p.size > 4 ? p.size - 4 : 0;
      while (left > 4) {
        lines.push_back(length_line(4));
        left -= 4;
      }
      if (left > 0) lines.push_back(length_line(left));
      return lines;
    }
    case kClassNone: return {"by value|any"};  // a structure without definition
    default:
      return {"by value|" + word_of(cx, p)};
  }
}

std::string returning_word(Context& cx, const TypeDesc& t) {
  if (t.target != kTargetBase) return "data-pointer";
  switch (t.base_class) {
    case kClassBasic:
      if (t.basic == kBasicVoid) return "";
      break;
    case kClassStruct:
    case kClassUnion:
      return aggregate_name(cx, t);
    case kClassNone: return "any";
    default: break;
  }
  // usage_clause looks at cls, so the base class of the result is moved there first.
  TypeDesc r = t;
  r.cls = t.base_class;
  return word_of(cx, r);
}

void emit_function(Context& cx, const std::string& c_name, const std::string& cobol_name,
                   const TypeDesc& result, const std::vector<TypeDesc>& parameters) {
  // An unknown code falls back to 0 before it picks the block and indexes the names, so both use
  // the same convention.
  uint8_t code = result.convention < kConventionCount ? result.convention : 0;
  block_before_function(cx, code);
  put_text(cx, 7, "$set constant " + cobol_name + " \"" + c_name + "\"");
  write_line(cx);
  put_text(cx, 8, "entry " + cobol_name);
  std::string convention = kConventionNames[code];
  int column = cx.output.column + 1;
  // The convention word has to end by column 47, not counting the word using; otherwise it moves
  // to column 30 of a new line.
  if (column + static_cast<int>(convention.size()) - 1 > 47) {
    write_line(cx);
    column = 30;
  }
  put_text(cx, column, convention + (parameters.empty() ? "" : " using"));
  write_line(cx);
  for (const TypeDesc& p : parameters) {
    std::vector<std::string> lines = parameter_lines(cx, p);
    bool long_structure = (p.cls == kClassStruct || p.cls == kClassUnion) && p.size > 8;
    for (size_t i = 0; i < lines.size(); ++i) {
      // Sizes 5 to 8 also give a second line but no messages; above 8 bytes the two messages come
      // once, before that line is written.
      if (i == 1 && long_structure) {
        report_message(cx, 44);
        report_message(cx, 45);
      }
      const std::string& l = lines[i];
      size_t bar = l.find('|');
      if (bar == std::string::npos) {
        put_text(cx, 16, l);
      } else {
        // A bar in front, as in the varargs repeat note, leaves column 16 empty.
        if (bar > 0) put_text(cx, 16, l.substr(0, bar));
        put_text(cx, 30, l.substr(bar + 1));
      }
      write_line(cx);
    }
  }
  std::string returning = returning_word(cx, result);
  if (!returning.empty()) {
    put_text(cx, 12, "returning");
    put_text(cx, 30, returning);
    write_line(cx);
  }
  put_text(cx, 12, ".");
  write_line(cx);
  write_line(cx);
}

}  // namespace qx::cvthdr
