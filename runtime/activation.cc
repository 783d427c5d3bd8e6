/*
 * Ties a running program to its record in the program table and to the parameters it was called
 * with. _qXgtypecheck fills an activation record, _qXgprogchain numbers it and pushes it, and
 * _qXgprogunchain pops it. ProgramActivation makes these calls in that order over its own
 * lifetime, so leaving its scope undoes the push.
 */
#include "runtime/activation.h"

#include <algorithm>

#include "runtime/current_program_view.h"
#include "runtime/program_table.h"
#include "runtime/registration.h"
#include "runtime/run_unit.h"
#include "runtime/switches.h"

namespace qx::rt {

namespace {

uint32_t g_next_identifier = 0;

// The program's record: found through its entry address, or a new table
// entry under its own name when it was never linked or loaded.
LoadedProgram* register_program(const ProgramDescriptor* program) {
  ProgramTableEntry* entry = find_entry_by_address(reinterpret_cast<const void*>(program->entry));
  if (!entry)
    entry = add_program_entry(program->name, kEntryCode, reinterpret_cast<void*>(program->entry));
  // Set on each activation, so the entry and the record both refer to the descriptor used last.
  entry->descriptor = program;
  LoadedProgram* record = loaded_program_for(entry);
  record->descriptor = program;
  return record;
}

bool describe_current_program(CurrentProgramView* view) {
  ActivationRecord* a = current_activation();
  if (!a || !a->program || !a->program->entry) return false;
  // A program of the executable is reported as the executable itself.
  const ProgramTableEntry* e = a->program->entry;
  if (e->module.empty()) return false;
  view->file_name = e->module;
  return true;
}

void install_program_view() { set_current_program_provider(describe_current_program); }
QX_INITIALISER(install_program_view, 240);

}  // namespace

ProgramActivation::ProgramActivation(const ProgramDescriptor& program, int32_t count, void** params) {
  _qXgtypecheck(&record_, &program, count, params);
  _qXgprogchain(&record_);
}

ProgramActivation::~ProgramActivation() { _qXgprogunchain(&record_); }

// Null for an index outside the linkage and for an item the caller did not pass.
void* ProgramActivation::item(uint32_t i) const {
  return i < record_.items.size() ? record_.items[i] : nullptr;
}

uint32_t ProgramActivation::value(uint32_t i) const {
  void* p = item(i);
  // Reads a full parameter word and keeps its low 32 bits; a missing item reads as 0.
  return p ? static_cast<uint32_t>(*static_cast<uintptr_t*>(p)) : 0;
}

}  // namespace qx::rt

using qx::rt::ActivationRecord;
using qx::rt::ProgramDescriptor;

extern "C" void _qXgtypecheck(ActivationRecord* activation, const ProgramDescriptor* program,
                              int32_t count, void** params) {
  activation->program = qx::rt::register_program(program);
  qx::rt::copy_switches_to_area(program->switch_area);
  activation->passed_count = count < 0 ? 0 : count;
  activation->passed = params;
  uint32_t linkage_count = program->linkage ? program->linkage_count : 0;
  // Starts with nulls, so linkage items beyond the passed parameters stay null: three items with
  // two passed leave items[2] null.
  activation->items.assign(linkage_count, nullptr);
  int32_t bound = 0;
  uint32_t word = 0;
  for (uint32_t i = 0; i < linkage_count && bound < activation->passed_count; ++i) {
    const qx::rt::LinkageItem& item = program->linkage[i];
    // A by-value item is the parameter word itself, so its address within `params` is stored, and
    // `params` must outlive the use of it. Otherwise the word already holds the item's address.
    if (item.flags & qx::rt::kByValue)
      activation->items[i] = &params[word];
    else
      activation->items[i] = params[word];
    // Words and items are counted apart: if the first item takes two words, the second is read
    // from params[2].
    word += qx::rt::parameter_words(item);
    ++bound;
  }
  // With five parameters passed and three linkage items, received is 3 while passed_count remains
  // 5.
  activation->received = std::min<int32_t>(activation->passed_count,
                                           static_cast<int32_t>(linkage_count));
}

extern "C" void _qXgprogchain(ActivationRecord* activation) {
  // Incremented before use, so the first activation gets 1.
  activation->identifier = ++qx::rt::g_next_identifier;
  qx::rt::push_activation(activation);
}

extern "C" void _qXgprogunchain(ActivationRecord* activation) { qx::rt::pop_activation(activation); }

extern "C" int32_t _qXgprogcheckexit(const ActivationRecord* activation) {
  // A cancel or a running terminator loop gives 1 whatever the activation, even a null one.
  if (qx::rt::cancel_in_progress() || qx::rt::terminator_loop_running()) return 1;
  return activation && activation->must_not_return ? 1 : 0;
}

extern "C" void _qXginitdat_dll(const uint8_t* static_link_table) {
  qx::rt::enter_static_link_table(static_link_table);
}
