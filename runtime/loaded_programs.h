// The loaded-program list and the chain of active programs.
//
// Every program entered or loaded in the run unit has one record; an
// activation is pushed onto the active chain when a program is entered and
// popped when it returns (or is unwound).
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "runtime/program.h"

namespace qx::rt {

struct ProgramTableEntry;
struct LoadedLibrary;

struct LoadedProgram {
  ProgramTableEntry* entry = nullptr;
  const ProgramDescriptor* descriptor = nullptr;  // known from its first entry
  int active = 0;           // activations on the chain
  uint16_t subsystem = 0;   // CBL_SUBSYSTEM identifier, 0 = none
  bool in_cancel = false;
};

// One activation of a program on the active chain.
struct ActivationRecord {
  LoadedProgram* program = nullptr;
  ActivationRecord* caller = nullptr;
  uint32_t identifier = 0;
  // The parameters as passed, and their number.
  int32_t passed_count = 0;
  void** passed = nullptr;
  // The linkage items bound by _qXgtypecheck: one address per item of the
  // program's linkage (null when not passed); a by-value item points into
  // `passed`, at the first of its words.
  std::vector<void*> items;
  // min(passed_count, the program's linkage count)
  int32_t received = 0;
  uint8_t call_status = 0;  // 1 no memory, 2 not found, 128 other failure
  bool must_not_return = false;
};

// The record of the program whose table entry is `entry`; created when
// there is none.
LoadedProgram* loaded_program_for(ProgramTableEntry* entry);

// The record of `entry`, or null when it was never entered or loaded.
LoadedProgram* find_loaded_program(const ProgramTableEntry* entry);

// Every record, oldest first.
std::list<LoadedProgram>& loaded_programs();

// Takes `program` off the list.
void unlink_loaded_program(LoadedProgram* program);

// The innermost activation, or null when no program is active.
ActivationRecord* current_activation();
void push_activation(ActivationRecord* activation);
// Pops `activation` and every activation above it.
void pop_activation(ActivationRecord* activation);

// Every activation and every active mark is dropped (the run is ending,
// or a CHAIN starts it afresh).
void unwind_all_activations();

// Makes a program's descriptor known before its first entry, so that a
// program loaded but never entered can still be cancelled through its
// cancel entry. Declared next to the descriptor with QX_PROGRAM_DESCRIPTOR.
bool register_program_descriptor(const ProgramDescriptor* descriptor);
// The registered descriptor whose entry is at `address`, or null.
const ProgramDescriptor* descriptor_for(const void* address);

// True while a CANCEL is in progress.
bool cancel_in_progress();
void set_cancel_in_progress(bool on);

}  // namespace qx::rt

#define QX_PROGRAM_DESCRIPTOR_CONCAT2(a, b) a##b
#define QX_PROGRAM_DESCRIPTOR_CONCAT(a, b) QX_PROGRAM_DESCRIPTOR_CONCAT2(a, b)
#define QX_PROGRAM_DESCRIPTOR(descriptor)                                      \
  static const bool QX_PROGRAM_DESCRIPTOR_CONCAT(qx_descriptor_, __LINE__) = \
      ::qx::rt::register_program_descriptor(&(descriptor))
