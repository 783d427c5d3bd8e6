#include <algorithm>

#include "tools/cvthdr/context.h"
#include "tools/cvthdr/decl_layout.h"

namespace qx::cvthdr {

namespace {

uint32_t round_up(uint32_t value, uint32_t alignment) {
  return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

uint8_t largest_table_alignment(Context& cx) {
  uint8_t largest = 1;
  for (int t = kChar; t <= kPointer; ++t) largest = std::max(largest, cx.types.alignment(t));
  return largest;
}

// The unit a bit-field of type `t` is placed in: its declared type's size
// (an int for a type that cannot hold bits).
uint32_t unit_size_of(Context& cx, const TypeDesc& t) {
  return t.size == 1 || t.size == 2 || t.size == 4 ? t.size : cx.types.size(kInt);
}

uint8_t unit_alignment_of(Context& cx, const TypeDesc& t) {
  return t.size == 1 || t.size == 2 || t.size == 4 ? member_alignment(cx, t)
                                                   : std::max<uint8_t>(1, cx.types.alignment(kInt));
}

// In a union a bit-field takes the bytes its bits need, to its alignment.
uint32_t union_field_size(Context& cx, const TypeDesc& t, int width) {
  return std::min<uint32_t>(unit_size_of(cx, t), static_cast<uint32_t>(round_up(
                                                     (width + 7) / 8, unit_alignment_of(cx, t))));
}

// Room that no member is written for (unnamed members, alignment a
// zero-width bit-field asks), `size` bytes at `align`: padding before the
// next member.
void reserve_unnamed(LayoutState& layout, uint8_t align, uint32_t size) {
  uint32_t start = layout.offset + layout.pending_pad;
  layout.pending_pad = static_cast<uint32_t>(layout.pending_pad + (round_up(start, align) - start) + size);
  layout.alignment = std::max(layout.alignment, align);
}

// True when a field of `width` bits in units of `unit` bytes shares the
// unit a structure has open.
bool fits_open_unit(const LayoutState& layout, int width, uint32_t unit) {
  return layout.bits >= 0 && width > 0 && layout.unit_size == unit &&
         layout.bits + width <= static_cast<int>(unit * 8);
}

}  // namespace

void set_basic(Context& cx, TypeDesc& t, uint8_t code) {
  if (code == kBasicLongLong || code == kBasicUnsignedLongLong) {
    // Eight bytes, aligned as the table's widest type allows (8 in 32 bits).
    t.basic = code;
    t.cls = t.base_class = kClassBasic;
    t.size = t.base_size = 8;
    t.alignment = std::min<uint8_t>(8, largest_table_alignment(cx));
    return;
  }
  static const int kEntry[] = {-1, kChar, kChar, kChar, kShort, kShort, kInt, kInt,
                               kLong, kLong, kFloat, kDouble, kLongDouble, -1};
  t.basic = code;
  t.cls = t.base_class = code >= kBasicFloat && code <= kBasicLongDouble ? kClassFloating
                                                                       : kClassBasic;
  int entry = kEntry[code];
  t.size = t.base_size = entry < 0 ? 0 : cx.types.size(entry);
  t.alignment = entry < 0 ? 1 : std::max<uint8_t>(1, cx.types.alignment(entry));
}

uint8_t member_alignment(Context& cx, const TypeDesc& t) {
  uint8_t a = std::max<uint8_t>(1, t.alignment);
  if (t.cls == kClassStruct || t.cls == kClassUnion) a = std::min(a, largest_table_alignment(cx));
  // The pack value caps every member, whatever its type was spelled with (a
  // typedef keeps the alignment of the table it was declared under).
  if (cx.pack.value > 0) a = std::min<uint8_t>(a, static_cast<uint8_t>(cx.pack.value));
  return a;
}

void place_member(Context& cx, Aggregate& a, LayoutState& layout, Member& m, int width) {
  bool is_union = a.cls == kClassUnion;
  uint8_t align = member_alignment(cx, m.type);
  uint32_t size = m.type.size;
  if (width >= 0) {
    uint32_t unit = unit_size_of(cx, m.type);
    align = unit_alignment_of(cx, m.type);
    m.type.cls = kClassBitField;
    m.type.dimensions = static_cast<uint8_t>(width);
    m.type.base_size = unit;
    if (!is_union && fits_open_unit(layout, width, unit)) {
      m.shares_unit = true;
      m.unit_first = layout.unit_member;
      m.type.size = 0;
      m.type.alignment = 1;
      m.offset = static_cast<uint32_t>(layout.offset - unit);
      layout.bits += width;
      a.members.push_back(m);
      return;
    }
    size = unit;
    if (is_union) size = union_field_size(cx, m.type, width);
    m.type.size = m.type.base_size = size;
    m.type.alignment = align;
  }
  if (is_union) {
    m.offset = 0;
    layout.largest = std::max(layout.largest, size);
  } else {
    uint32_t at = round_up(layout.offset + layout.pending_pad, align);
    m.pad_before = static_cast<uint32_t>(at - layout.offset);
    m.offset = static_cast<uint32_t>(at);
    layout.offset = at + size;
    layout.pending_pad = 0;
    layout.largest = std::max(layout.largest, size);
  }
  layout.alignment = std::max(layout.alignment, align);
  if (width >= 0 && !is_union) {
    layout.bits = width;
    layout.unit_size = size;
    layout.unit_member = static_cast<int>(a.members.size());
  } else {
    layout.bits = -1;
  }
  a.members.push_back(m);
}

void place_unnamed(Context& cx, Aggregate& a, LayoutState& layout, const TypeDesc& t, int width) {
  // Without a name only a bit-field or a structure or union (an anonymous
  // member) takes room: "int;" declares nothing.
  if (width < 0 && t.cls != kClassStruct && t.cls != kClassUnion) return;
  if (width < 0) a.unnamed_members = true;
  if (a.cls == kClassUnion) {
    uint32_t size = width < 0 ? t.size : width == 0 ? 0 : union_field_size(cx, t, width);
    if (width > 0) layout.alignment = std::max(layout.alignment, unit_alignment_of(cx, t));
    layout.largest = std::max(layout.largest, size);
    return;
  }
  if (width == 0) {
    // After a bit-field it closes the unit and aligns what follows to its
    // type (which the structure's alignment takes); after anything else
    // it does nothing.
    if (layout.bits >= 0) reserve_unnamed(layout, unit_alignment_of(cx, t), 0);
    layout.bits = -1;
    return;
  }
  if (width > 0) {
    uint32_t unit = unit_size_of(cx, t);
    if (fits_open_unit(layout, width, unit)) {
      layout.bits += width;
      return;
    }
    reserve_unnamed(layout, unit_alignment_of(cx, t), unit);
    layout.bits = width;
    layout.unit_size = unit;
    layout.unit_member = -1;
    return;
  }
  reserve_unnamed(layout, member_alignment(cx, t), t.size);
  layout.bits = -1;
}

void place_flexible_member(Context& cx, LayoutState& layout, const TypeDesc& element) {
  reserve_unnamed(layout, member_alignment(cx, element), 0);
  layout.bits = -1;
}

void finish_layout(Aggregate& a, LayoutState& layout) {
  a.alignment = std::max<uint8_t>(1, layout.alignment);
  if (a.cls == kClassUnion) {
    a.size = static_cast<uint32_t>(round_up(layout.largest, a.alignment));
    for (Member& m : a.members) m.pad_after = static_cast<uint32_t>(a.size - m.type.size);
    a.trailing_pad = 0;
    return;
  }
  uint32_t end = layout.offset + layout.pending_pad;
  a.size = static_cast<uint32_t>(round_up(end, a.alignment));
  a.trailing_pad = static_cast<uint32_t>(a.size - layout.offset);
}

}  // namespace qx::cvthdr
