// The layout of structures and unions as the C compiler of the type
// table's target gives it (with the default 32-bit table: Win32 on i686):
// each member aligned by its own type, the aggregate by its largest member
// alignment, bit-fields packed into units of their declared type (a new
// unit when the type's size changes, the field does not fit, or an
// ordinary member came between); "#pragma pack" caps the alignments
// through the type table.
#pragma once

#include <cstdint>

#include "tools/cvthdr/decl_model.h"

namespace qx::cvthdr {

struct Context;

struct LayoutState {
  uint32_t offset = 0;
  uint32_t largest = 0;     // largest member size
  uint8_t alignment = 1;    // largest member alignment
  int bits = -1;            // bits used in the open bit-field unit; -1 none
  uint32_t unit_size = 0;   // the size of the open unit's type
  int unit_member = -1;     // the member that opened that unit
  uint32_t pending_pad = 0; // bytes of unnamed members before the next member
};

// Sets a basic type's class, size and alignment from the type table.
void set_basic(Context& cx, TypeDesc& t, uint8_t code);

// The alignment a member of type `t` gets (a structure or union capped at
// the table's present largest alignment, which "#pragma pack" lowers).
uint8_t member_alignment(Context& cx, const TypeDesc& t);

// Places a named member (`width` >= 0 for a bit-field) and appends it.
void place_member(Context& cx, Aggregate& a, LayoutState& layout, Member& m, int width);

// A flexible array member ("T name[];" in a structure): no room, and
// no item in the copy file; its element's alignment counts.
void place_flexible_member(Context& cx, LayoutState& layout, const TypeDesc& element);

// Accounts for a member without a name (its bytes become padding).
void place_unnamed(Context& cx, Aggregate& a, LayoutState& layout, const TypeDesc& t, int width);

// The size, alignment and trailing padding of the finished aggregate.
void finish_layout(Aggregate& a, LayoutState& layout);

}  // namespace qx::cvthdr
