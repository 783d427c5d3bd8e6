// What a program of this system is to the run-time.
//
// A program is a C++ function with the entry signature below, described to
// the run-time by a ProgramDescriptor and bound to its parameters by a
// ProgramActivation (runtime/activation.h) at the top of its body:
//
//   const qx::rt::LinkageItem kItems[] = {{4, 0}, {4, qx::rt::kByValue}};
//   void cleanup() { ... }
//   extern const qx::rt::ProgramDescriptor kSub;
//   int32_t sub(int32_t count, void** params) {
//     qx::rt::ProgramActivation self(kSub, count, params);
//     auto* field = static_cast<uint8_t*>(self.item(0));  // null when not passed
//     ...
//     return 0;
//   }
//   const qx::rt::ProgramDescriptor kSub = {"SUB", &sub, 2, kItems, &cleanup,
//                                           nullptr, true, nullptr};
#pragma once

#include <cstdint>

namespace qx::rt {

// A program's entry: it receives its parameters by address, as a COBOL
// program receives its USING items, and their count; it returns its
// RETURN-CODE. An item passed by value arrives as its content, in
// (length - 1) / 4 + 1 consecutive words of `params`.
using ProgramEntry = int32_t (*)(int32_t count, void** params);

// Flags of a linkage item or of a passed parameter.
constexpr uint32_t kByValue = 1;

// One item of a program's linkage section (or of a CALL's USING list).
struct LinkageItem {
  uint32_t length;
  uint32_t flags;
};

// The number of words a parameter occupies in the parameter list.
inline uint32_t parameter_words(const LinkageItem& item) {
  return (item.flags & kByValue) ? (item.length == 0 ? 1 : (item.length - 1) / 4 + 1) : 1;
}

// What the run-time knows of a program beyond its entry address.
struct ProgramDescriptor {
  const char* name;
  ProgramEntry entry;
  uint32_t linkage_count;
  const LinkageItem* linkage;
  // Called when the program is cancelled (it closes the program's files);
  // may be null.
  void (*cancel_entry)();
  // Routines of the program besides its entry (exit and error procedures
  // it installs), so that cancelling it can remove them; null-terminated,
  // may be null.
  const void* const* own_routines;
  // May the program be the target of a CHAIN (start a run unit)?
  bool may_start_run_unit;
  // The program's own copy of the switches (numbered switches 0-31, then
  // switch D bit 0), which CALL X"91" functions 11 and 64 update; may be
  // null.
  uint8_t* switch_area;
};

}  // namespace qx::rt
