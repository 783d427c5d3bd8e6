/*
 * Keeps the list of program records and the chain of activations in one static object. A record is
 * found or created by its table entry; pushing and popping activations then keeps its active count
 * in step with the chain. The list owns its records, while the chain merely links activations that
 * the callers own.
 */
#include "runtime/loaded_programs.h"

#include "runtime/program_table.h"
#include "runtime/registration.h"

namespace qx::rt {

namespace {

struct ProgramLists {
  std::list<LoadedProgram> loaded;
  ActivationRecord* top = nullptr;
  int cancelling = 0;
};

ProgramLists& lists() {
  static ProgramLists l;
  return l;
}

void clear_loaded_programs() { lists().loaded.clear(); }
QX_INITIALISER(clear_loaded_programs, 20);

// Every active program is unwound and marked inactive.
void unwind_terminator() { unwind_all_activations(); }
QX_TERMINATOR(unwind_terminator, 100009);

}  // namespace

std::vector<const ProgramDescriptor*>& descriptors() {
  static std::vector<const ProgramDescriptor*> list;
  return list;
}

bool register_program_descriptor(const ProgramDescriptor* descriptor) {
  descriptors().push_back(descriptor);
  return true;
}

const ProgramDescriptor* descriptor_for(const void* address) {
  for (const ProgramDescriptor* d : descriptors())
    if (reinterpret_cast<const void*>(d->entry) == address) return d;
  return nullptr;
}

LoadedProgram* loaded_program_for(ProgramTableEntry* entry) {
  if (LoadedProgram* p = find_loaded_program(entry)) return p;
  // List nodes do not move, so the pointer returned stays good until the record is unlinked or the
  // list is cleared.
  lists().loaded.emplace_back();
  LoadedProgram* p = &lists().loaded.back();
  p->entry = entry;
  p->descriptor = entry ? descriptor_for(entry->address) : nullptr;
  return p;
}

LoadedProgram* find_loaded_program(const ProgramTableEntry* entry) {
  for (LoadedProgram& p : lists().loaded)
    if (p.entry == entry) return &p;
  return nullptr;
}

std::list<LoadedProgram>& loaded_programs() { return lists().loaded; }

void unlink_loaded_program(LoadedProgram* program) {
  lists().loaded.remove_if([&](const LoadedProgram& p) { return &p == program; });
}

ActivationRecord* current_activation() { return lists().top; }

void push_activation(ActivationRecord* activation) {
  activation->caller = lists().top;
  lists().top = activation;
  if (activation->program) ++activation->program->active;
}

void pop_activation(ActivationRecord* activation) {
  ProgramLists& l = lists();
  bool on_chain = false;
  // Without this check, a record not on the chain would make the loop below empty it. If A called
  // B and B called C, popping B drops C, then B, and leaves A on top.
  for (ActivationRecord* a = l.top; a; a = a->caller)
    if (a == activation) on_chain = true;
  if (!on_chain) return;
  while (l.top) {
    ActivationRecord* a = l.top;
    l.top = a->caller;
    if (a->program && a->program->active > 0) --a->program->active;
    if (a == activation) break;
  }
}

// The activation records are left untouched; a later pop finds its record off the chain and
// returns without lowering a count.
void unwind_all_activations() {
  lists().top = nullptr;
  for (LoadedProgram& p : lists().loaded) p.active = 0;
}

bool cancel_in_progress() { return lists().cancelling > 0; }
// Counting lets a cancel inside another end without clearing the outer one, so on and off calls
// must be paired.
void set_cancel_in_progress(bool on) { lists().cancelling += on ? 1 : -1; }

}  // namespace qx::rt
