// Connects the front end to the program table: who owns a file, how the
// file-handler module is called by name, and closing a cancelled program's
// files.
#include <string>

#include "filehandler/frontend/extfh.h"
#include "filehandler/frontend/open_file_lists.h"
#include "runtime/call_by_name.h"
#include "runtime/cancel.h"
#include "runtime/loaded_programs.h"
#include "runtime/program_table.h"
#include "runtime/registration.h"

namespace qx::fh {

namespace {

const void* current_program() {
  rt::ActivationRecord* a = rt::current_activation();
  return a ? a->program : nullptr;
}

// Every record operation of a module file comes through here, so the
// entry found for a name is kept and called again while it stays in the
// program table, instead of being searched for on each call.
bool call_module(const char* name, const uint8_t* op, Fcd* fcd) {
  struct Kept {
    std::string name;
    rt::ProgramTableEntry* entry = nullptr;
  };
  static Kept kept[2];
  void* params[2] = {const_cast<uint8_t*>(op), fcd};
  for (Kept& k : kept)
    if (k.entry && !k.entry->removed && k.name == name) {
      rt::call_found_entry(k.entry, 2, params);
      return true;
    }
  int error = 0;
  rt::call_program_if_found(name, 2, params, &error);
  if (error != 0) return false;
  if (rt::ProgramTableEntry* e = rt::find_program_entry(name, rt::kRequestCall)) {
    Kept& slot = kept[0].entry && kept[0].name != name ? kept[1] : kept[0];
    slot.name = name;
    slot.entry = e;
  }
  return true;
}

void close_cancelled_programs_files(const rt::LoadedProgram* program) {
  close_program_files(program);
}

void link_to_runtime() {
  set_program_key_source(current_program);
  set_module_caller(call_module);
  rt::add_cancel_listener_before(close_cancelled_programs_files);
}

QX_INITIALISER(link_to_runtime, 100000);

}  // namespace

}  // namespace qx::fh
