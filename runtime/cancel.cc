/*
 * Takes programs out of the run unit, by name, by record or in bulk, and does the same for those
 * left when the run ends. The routes come down to one cancel routine, which detaches the program's
 * procedures, runs the listeners and the cancel entry, and unlinks the record last, so that those
 * steps still see a whole record. The in-cancel mark stops that routine from starting again for
 * the same program.
 */
#include "runtime/cancel.h"

#include <vector>

#include "runtime/call_by_name.h"
#include "runtime/error_procedures.h"
#include "runtime/exit_procedures.h"
#include "runtime/loaded_libraries.h"
#include "runtime/loaded_programs.h"
#include "runtime/program_name.h"
#include "runtime/program_table.h"
#include "runtime/registration.h"
#include "runtime/rt_error.h"

namespace qx::rt {

namespace {

std::vector<CancelListener>& before_listeners() {
  static std::vector<CancelListener> list;
  return list;
}

std::vector<CancelListener>& after_listeners() {
  static std::vector<CancelListener> list;
  return list;
}

void remove_procedures_in(const void* begin, const void* end) {
  remove_error_procedures_in(begin, end);
  remove_exit_procedures_in(begin, end);
}

void remove_program_procedures(const LoadedProgram* program) {
  const ProgramTableEntry* e = program->entry;
  if (e && e->library && !e->library->freed) {
    const void* begin = nullptr;
    const void* end = nullptr;
    if (platform::library_address_range(e->library->handle, &begin, &end))
      remove_procedures_in(begin, end);
  }
  const ProgramDescriptor* d = program->descriptor;
  if (d && d->own_routines) {
    // The list ends at a null pointer; each routine is given as a range of one byte, starting at
    // its address.
    for (const void* const* r = d->own_routines; *r; ++r)
      remove_procedures_in(*r, static_cast<const uint8_t*>(*r) + 1);
  }
}

// Every program still loaded at the end of the run is cancelled, and every
// library the run-time loaded is freed.
void cancel_terminator() {
  cancel_all_programs_except(nullptr);
  // Libraries go last, because the cancel entries run by the line above may be code inside them.
  release_all_libraries();
}
QX_TERMINATOR(cancel_terminator, 100004);

}  // namespace

void add_cancel_listener_before(CancelListener listener) { before_listeners().push_back(listener); }
void add_cancel_listener_after(CancelListener listener) { after_listeners().push_back(listener); }

int cancel_loaded_program(LoadedProgram* program) {
  if (!program) return 0;
  if (program->active > 0) return kErrorCancelActive;
  if (program->in_cancel) return 0;
  program->in_cancel = true;
  remove_program_procedures(program);
  for (CancelListener l : before_listeners()) l(program);
  if (program->descriptor && program->descriptor->cancel_entry) {
    set_cancel_in_progress(true);
    try {
      program->descriptor->cancel_entry();
    } catch (...) {
      set_cancel_in_progress(false);
      // The record stays linked after a throw, so the mark is cleared to let a later cancel try
      // again.
      program->in_cancel = false;
      throw;
    }
    set_cancel_in_progress(false);
  }
  for (CancelListener l : after_listeners()) l(program);
  // Read while the record is still linked, so that nothing is taken from it after the unlink.
  LoadedLibrary* library = program->entry ? program->entry->library : nullptr;
  unlink_loaded_program(program);
  release_library_if_unused(library);
  return 0;
}

int cancel_program(const std::string& name) {
  // Only programs already in the table can be loaded: nothing is loaded
  // just to be cancelled.
  for (const std::string& form : lookup_forms(name)) {
    ProgramTableEntry* entry = find_program_entry(form, kRequestCall);
    if (!entry) continue;
    // An entry with no loaded record does not end the search; a later form may name the program
    // that is loaded.
    if (LoadedProgram* program = find_loaded_program(entry)) return cancel_loaded_program(program);
  }
  return 0;
}

void cancel_all_programs_except(const ProgramTableEntry* keep) {
  // Each pass cancels one program: a cancel entry may change the list.
  for (bool again = true; again;) {
    again = false;
    for (LoadedProgram& p : loaded_programs()) {
      if (p.entry == keep || p.in_cancel) continue;
      // A positive active count would make the cancel refuse with 177; the program would stay
      // listed and this loop would pick it again without end.
      p.active = 0;
      cancel_loaded_program(&p);
      again = true;
      break;
    }
  }
}

}  // namespace qx::rt

extern "C" void qXcancel(const char* name, uint32_t length) {
  std::string text = qx::rt::call_name(name, length);
  if (qx::rt::cancel_program(text) == qx::rt::kErrorCancelActive)
    qx::rt::raise_load_error(qx::rt::kErrorCancelActive, text.c_str());
}
