// Connects virtual files to the program table: each file belongs to the
// program that was current at its open, and cancelling that program
// closes it.
#include "library/virtual_file.h"
#include "runtime/cancel.h"
#include "runtime/loaded_programs.h"
#include "runtime/registration.h"

namespace qx::lib {

namespace {

const void* current_program() {
  rt::ActivationRecord* a = rt::current_activation();
  return a ? a->program : nullptr;
}

void close_cancelled_programs_files(const rt::LoadedProgram* program) {
  close_virtual_files_of(program);
}

void link_virtual_files() {
  set_virtual_file_owner_source(current_program);
  rt::add_cancel_listener_before(close_cancelled_programs_files);
}

QX_INITIALISER(link_virtual_files, 100000);

}  // namespace

}  // namespace qx::lib
