// Connects the front end to the program table: who owns a file, how the
// file-handler module is called by name, and closing a cancelled program's
// files.
#include "filehandler/frontend/extfh.h"
#include "filehandler/frontend/open_file_lists.h"
#include "runtime/call_by_name.h"
#include "runtime/cancel.h"
#include "runtime/loaded_programs.h"
#include "runtime/registration.h"

namespace qx::fh {

namespace {

const void* current_program() {
  rt::ActivationRecord* a = rt::current_activation();
  return a ? a->program : nullptr;
}

bool call_module(const char* name, const uint8_t* op, Fcd* fcd) {
  void* params[2] = {const_cast<uint8_t*>(op), fcd};
  int error = 0;
  rt::call_program_if_found(name, 2, params, &error);
  return error == 0;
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
