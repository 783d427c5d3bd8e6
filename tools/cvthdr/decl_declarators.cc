/*
 * Reads one declarator from the shared cursor and folds it over a base type into a descriptor.
 * read_declarator lists the derivations from the name outward, and complete walks that list from
 * its front, so the first entry decides the class of the result. The two recurse through parameter
 * lists: read_parameters runs both for a typed parameter, and the result is kept in the function's
 * derivation. The readers all advance cx.cur, so they must run in the order of the source text.
 */
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/decl_reader.h"

namespace qx::cvthdr::parse {

// The stars are read first but appended last, because suffixes bind tighter: "*a[3]" gives array,
// pointer, while "(*a)[3]" gives pointer, array. inner is true only in the recursive call for a
// parenthesized declarator.
void read_declarator(Context& cx, Declarator& d, bool inner) {
  std::vector<Derivation> pointers;
  bool near_pending = false;
  for (;;) {
    const DeclToken* t = cx.cur.peek();
    if (!t) break;
    if (t->cls == kTokenKeyword) {
      uint8_t c = t->code;
      ++cx.cur.at;
      if (is_convention(c)) apply_convention(c, &d.convention, &d.sixteen);
      else if (c == kwNear) near_pending = true;
      else if (c == kwBased) {
        if (cx.cur.is("(")) skip_parentheses(cx);
      } else if (c == kwDeclspec)
        cx.cur.at += 3;
      continue;
    }
    if (cx.cur.is("*")) {
      ++cx.cur.at;
      Derivation p = derivation(kDerivePointer);
      pointers.push_back(p);
      // A near keyword belongs to the star that follows it; one left over after the last star is
      // applied to that star below the loop.
      if (near_pending) pointers.back().near_pointer = true;
      near_pending = false;
      continue;
    }
    break;
  }
  if (near_pending && !pointers.empty()) pointers.back().near_pointer = true;
  Declarator inner_d;
  bool grouped = false;
  // A parenthesis groups only when what follows can begin a declarator. Otherwise, as in "(int)"
  // or "(T)" with T a typedef name, it is left for the suffix loop, which reads it as the
  // parameter list of an unnamed function.
  if (cx.cur.name()) {
    d.name = cx.cur.peek()->text;
    d.has_name = true;
    ++cx.cur.at;
  } else if (cx.cur.is("(") &&
             (cx.cur.is("*", 1) || cx.cur.is("(", 1) ||
              (cx.cur.name(1) && !cx.decl.typedefs.find(cx.cur.peek(1)->text)) ||
              (cx.cur.peek(1) && cx.cur.peek(1)->cls == kTokenKeyword &&
               (is_convention(cx.cur.peek(1)->code) || cx.cur.peek(1)->code == kwNear ||
                cx.cur.peek(1)->code == kwFar || cx.cur.peek(1)->code == kwHuge)))) {
    ++cx.cur.at;
    read_declarator(cx, inner_d, true);
    if (cx.cur.is(")"))
      ++cx.cur.at;
    else
      report_unexpected_end(cx);
    grouped = true;
  }
  std::vector<Derivation> suffixes;
  int bounds = 0;
  for (;;) {
    if (cx.cur.is("[")) {
      ++cx.cur.at;
      if (cx.cur.is("]")) {
        ++cx.cur.at;
        // Empty brackets become a pointer, so they add neither a bound nor a factor to the size.
        Derivation p = derivation(kDerivePointer);
        p.unbounded = true;
        suffixes.push_back(p);
        continue;
      }
      int32_t v = constant_expression(cx, {"]"});
      if (cx.cur.is("]"))
        ++cx.cur.at;
      else
        report_unexpected_end(cx);
      // Bounds after the second are dropped from the copy file but still
      // count in the size.
      Derivation a = derivation(kDeriveArray);
      a.bound = static_cast<uint32_t>(v);
      a.dropped = ++bounds > 2;
      suffixes.push_back(a);
      continue;
    }
    if (cx.cur.is("(")) {
      ++cx.cur.at;
      Derivation f = derivation(kDeriveFunction);
      f.parameters = read_parameters(cx, &f.empty_list);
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
  // For "(*fp)(int)" the group gave the pointer and the suffix adds the function, so the list
  // reads pointer, function.
  for (Derivation& x : suffixes) d.derivations.push_back(x);
  for (Derivation& x : pointers) d.derivations.push_back(x);
}

// The final descriptor of a declarator over `base`.
TypeDesc complete(Context& cx, const TypeDesc& base, const Declarator& d) {
  TypeDesc t = base;
  if (d.convention) t.convention = d.convention;
  const std::vector<Derivation>& v = d.derivations;
  if (v.empty()) return t;
  const TypeTable& tt = cx.types;
  auto pointer_desc = [&](size_t from) {
    // Describes the pointer at v[from]. Whether it points to a function depends on the next
    // derivation or, for the last one, on a base that is itself a function typedef.
    TypeDesc p = base;
    bool to_function = (from + 1 < v.size() && v[from + 1].kind == kDeriveFunction) ||
                       (from + 1 == v.size() && base.cls == kClassFunction);
    p.cls = v[from].near_pointer ? kClassNearPointer
                                 : (to_function ? kClassProcPointer : kClassDataPointer);
    // Counts the derivations left, plus the levels of a data pointer typedef: "**p" over a base
    // with one level gives 3.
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
        // Only two bounds fit the descriptor, but count takes them all: a[2][3][4] keeps 2 and 3
        // and multiplies the element size by 24.
        if (!v[i].dropped && t.dimensions < 2) t.bound[t.dimensions++] = v[i].bound;
        count *= v[i].bound;
        ++i;
      }
      TypeDesc element = i < v.size() ? pointer_desc(i) : base;
      // An array of an array typedef: the typedef's bounds follow.
      if (i == v.size()) {
        // A bit-field is excluded because its dimensions field holds the width in bits, not a
        // number of bounds.
        for (int k = 0; k < base.dimensions && base.cls != kClassBitField; ++k)
          if (t.dimensions < 2) t.bound[t.dimensions++] = base.bound[k];
      }
      // The bounds are saved first because assigning the element overwrites the whole descriptor.
      uint8_t dims = t.dimensions;
      uint32_t b0 = t.bound[0], b1 = t.bound[1];
      t = element;
      t.dimensions = dims;
      t.bound[0] = b0;
      t.bound[1] = b1;
      t.size = static_cast<uint32_t>(element.size * count);
      return t;
    }
    case kDeriveFunction: {
      t.cls = kClassFunction;
      t.alignment = 1;
      if (base.cls == kClassDataPointer || base.cls == kClassProcPointer ||
          base.cls == kClassNearPointer)
        t.target = kTargetPointer;  // through a typedef of a pointer
      if (v.size() > 1) {
        // "int *f(void)" lists function, pointer; "int (*f(void))(int)" lists function, pointer,
        // function, and that third entry marks the result as a function pointer.
        bool function_pointer = v.size() > 2 && v[2].kind == kDeriveFunction;
        t.target = function_pointer ? kTargetFunctionPointer : kTargetPointer;
        t.size = tt.size(kPointer);
      }
      return t;
    }
  }
  return t;
}

// Expects the opening parenthesis to be consumed already and consumes the closing one. Both "()"
// and "(void)" return an empty list; only empty tells them apart, true for the first and false for
// the second.
std::vector<TypeDesc> read_parameters(Context& cx, bool* empty) {
  std::vector<TypeDesc> list;
  *empty = false;
  if (cx.cur.is(")")) {
    ++cx.cur.at;
    *empty = true;
    return list;
  }
  // Old-style lists of names count as empty.
  if (cx.cur.name() && !cx.decl.typedefs.find(cx.cur.peek()->text) && cx.cur.peek(1) &&
      cx.cur.peek(1)->cls == kTokenPunctuator) {
    while (!cx.cur.at_end() && !cx.cur.is(")")) ++cx.cur.at;
    if (cx.cur.is(")")) ++cx.cur.at;
    *empty = true;
    return list;
  }
  for (;;) {
    if (cx.cur.at_end()) {
      report_unexpected_end(cx);
      break;
    }
    if (cx.cur.is("...")) {
      ++cx.cur.at;
      TypeDesc v;
      v.vararg = true;
      list.push_back(v);
    } else {
      if (cx.cur.keyword(kwRegister)) ++cx.cur.at;
      const DeclToken* first = cx.cur.peek();
      Specifiers s = read_specifiers(cx);
      report_missing_type(cx, s, first);
      Declarator d;
      read_declarator(cx, d, false);
      // An array parameter is a pointer to its element, as in C.
      if (!d.derivations.empty() && d.derivations[0].kind == kDeriveArray)
        d.derivations[0] = derivation(kDerivePointer);
      TypeDesc p = complete(cx, s.type, d);
      // Only a lone void directly before the closing parenthesis means no parameters; "void *" has
      // a derivation and stays a parameter.
      if (p.cls == kClassBasic && p.basic == kBasicVoid && d.derivations.empty() && list.empty() &&
          cx.cur.is(")")) {
        ++cx.cur.at;
        return list;
      }
      list.push_back(p);
    }
    while (!cx.cur.at_end() && !cx.cur.is(",") && !cx.cur.is(")")) ++cx.cur.at;
    if (cx.cur.is(",")) {
      ++cx.cur.at;
      continue;
    }
    if (cx.cur.is(")"))
      ++cx.cur.at;
    else
      report_unexpected_end(cx);
    break;
  }
  return list;
}

}  // namespace qx::cvthdr::parse
