/*
 * Reads the type part of a declaration into a Specifiers record and leaves the cursor on the first
 * token that does not belong to it. Basic keywords only collect flags, which finish_basic turns
 * into a single basic type once the loop ends, so their order does not matter. A typedef name
 * fills in the descriptor directly and marks it fixed, which keeps finish_basic from replacing it.
 * Callers test any and no_type, because a descriptor comes back even when no type was written.
 */
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/decl_reader.h"
#include "tools/cvthdr/messages.h"

namespace qx::cvthdr::parse {

// --- Specifiers.

void finish_basic(Context& cx, Specifiers& s) {
  TypeDesc& t = s.type;
  if (s.fixed) return;
  // "int" is taken out because it adds nothing to short, long, signed or unsigned, but it is
  // remembered since it may not join char, float, double or void. "unsigned long int" is 128 + 16
  // + 8 = 152 and is compared as 144.
  uint16_t f = s.flags & ~fInt;
  bool has_int = s.flags & fInt;
  uint8_t code = kBasicNone;
  // The long_long cases must come before the plain long ones: both have the same flags, and only
  // long_long tells them apart.
  if (f == fVoid && !has_int) code = kBasicVoid;
  else if (f == fChar && !has_int) code = kBasicChar;
  else if (f == (fChar | fSigned) && !has_int) code = kBasicSignedChar;
  else if (f == (fChar | fUnsigned) && !has_int) code = kBasicUnsignedChar;
  else if (f == fShort || f == (fShort | fSigned)) code = kBasicShort;
  else if (f == (fShort | fUnsigned)) code = kBasicUnsignedShort;
  else if (f == 0 || f == fSigned) code = kBasicInt;
  else if (f == fUnsigned) code = kBasicUnsignedInt;
  else if ((f == fLong || f == (fLong | fSigned)) && s.long_long) code = kBasicLongLong;
  else if (f == (fLong | fUnsigned) && s.long_long) code = kBasicUnsignedLongLong;
  else if (f == fLong || f == (fLong | fSigned)) code = kBasicLong;
  else if (f == (fLong | fUnsigned)) code = kBasicUnsignedLong;
  else if (f == fFloat && !has_int) code = kBasicFloat;
  else if (f == fDouble && !has_int) code = kBasicDouble;
  else if (f == (fDouble | fLong) && !has_int) code = kBasicLongDouble;
  // A combination such as "short char" matches no case. It gets the invalid class and size 0, for
  // which typedef_declaration writes nothing.
  if (code == kBasicNone) {
    t.cls = t.base_class = kClassInvalid;
    t.basic = kBasicNone;
    t.base_size = t.size = 0;
    t.alignment = 1;
    return;
  }
  set_basic(cx, t, code);
}

// Reads specifiers from the cursor. Stops at a storage-class keyword.
Specifiers read_specifiers(Context& cx) {
  Specifiers s;
  // A consumed token continues the loop; reaching the break at the bottom leaves the token for the
  // declarator.
  for (;;) {
    const DeclToken* t = cx.cur.peek();
    if (!t) break;
    if (t->cls == kTokenKeyword) {
      uint8_t c = t->code;
      if (c == kwTypedef || c == kwExtern || c == kwStatic || c == kwRegister || c == kwAuto) break;
      if (c == kwSizeof) break;
      ++cx.cur.at;
      s.any = true;
      switch (c) {
        case kwConst: case kwVolatile: continue;
        case kwChar: s.flags |= fChar; continue;
        case kwDouble: s.flags |= fDouble; continue;
        case kwFloat: s.flags |= fFloat; continue;
        case kwInt: s.flags |= fInt; continue;
        case kwLong:
          // A flag cannot count, so the second "long" is noted separately.
          if (s.flags & fLong) s.long_long = true;
          s.flags |= fLong;
          continue;
        case kwShort: s.flags |= fShort; continue;
        case kwSigned: s.flags |= fSigned; continue;
        case kwUnsigned: s.flags |= fUnsigned; continue;
        case kwVoid: s.flags |= fVoid; continue;
        case kwStruct:
          read_struct_or_union(cx, s, kClassStruct);
          continue;
        case kwUnion:
          read_struct_or_union(cx, s, kClassUnion);
          continue;
        case kwEnum:
          read_enum(cx, s);
          continue;
        case kwDeclspec:
          // Steps over three tokens, as many as a parenthesized single word takes.
          cx.cur.at += 3;
          continue;
        default:
          // The 16-bit marker is kept between keywords so that either order gives the same code:
          // kwCdecl then kwFar16 goes from 1 to 8, and kwFar16 then kwCdecl gives 8 at once. Other
          // keywords are consumed without effect.
          if (is_convention(c)) apply_convention(c, &s.type.convention, &s.sixteen);
          continue;
      }
    }
    // This word arrives as a name, not a keyword. Setting fLong with long_long lets "unsigned
    // __int64" end as kBasicUnsignedLongLong.
    if (t->cls == kTokenName && t->text == "__int64" && !s.fixed &&
        !(s.flags & (fChar | fShort | fLong | fFloat | fDouble | fVoid))) {
      ++cx.cur.at;
      s.any = true;
      s.flags |= fLong;
      s.long_long = true;
      continue;
    }
    // Once a type has been seen, a name is no longer looked up: in "T T" the second word is left
    // as the declared name, even though it is a typedef name.
    if (t->cls == kTokenName && !s.fixed && s.flags == 0) {
      const TypedefEntry* found = cx.decl.typedefs.find(t->text);
      if (found) {
        ++cx.cur.at;
        s.any = true;
        s.fixed = true;
        const TypeDesc& td = found->type;
        // Saved because s.type is replaced as a whole below, which would lose a convention keyword
        // written before the typedef name.
        uint8_t convention = s.type.convention;
        if (td.cls == kClassNone && td.type_ref >= 0 && td.pointers == 0 &&
            cx.decl.aggregates[td.type_ref].defined) {
          // A typedef of a tag that was defined after it: the definition,
          // as the tag itself would give it.
          const Aggregate& a = cx.decl.aggregates[td.type_ref];
          s.type = TypeDesc{};
          s.type.cls = s.type.base_class = a.cls;
          s.type.size = s.type.base_size = a.size;
          s.type.alignment = a.alignment;
          s.type.type_ref = td.type_ref;
          if (convention) s.type.convention = convention;
          continue;
        }
        s.type = td;
        // What the new declarator adds is built over the complete typedef type, so its full size
        // becomes the base size.
        s.type.base_size = td.size;
        // A typedef of a data pointer keeps what it points to (and how that
        // was written), so that a parameter of that type is written as the
        // pointer itself would be.
        if (td.cls != kClassDataPointer) {
          s.type.base_class = td.cls;
          s.type.through_typedef = true;
          s.type.type_name = found->cobol_name;
        }
        if (convention) s.type.convention = convention;
        continue;
      }
      // A name in neither table also ends the loop, but without no_type; callers then have only
      // the any flag to go by.
      const NameKind* declared = cx.decl.declared.find(t->text);
      if (declared && *declared == NameKind::kDeclared)
        s.no_type = true;
    }
    break;
  }
  // Runs on every way out of the loop; with no flags and nothing fixed the result is int.
  finish_basic(cx, s);
  return s;
}

// Messages 48 and 49 for specifiers that were not there; false when the
// declaration cannot go on.
void report_missing_type(Context& cx, const Specifiers& s, const DeclToken* first) {
  // The parameter `first` has to be peeked before read_specifiers moves the cursor.
  if (s.any && !s.no_type) return;
  if (first && first->cls == kTokenName) {
    std::string name = first->text;
    report_message(cx, 49, &name);
  } else {
    report_message(cx, 48);
  }
}

}  // namespace qx::cvthdr::parse
