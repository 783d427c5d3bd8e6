// mkassoc data-directory installation-directory
//
// Writes the association data file QXEXPL.DAT into the data directory, every
// path in it rooted at the installation directory.
#include "runtime/activation.h"
#include "runtime/main_program.h"
#include "tools/mkassoc/mkassoc.h"

namespace {

void cancel_entry() { qx::assoc::mkassoc_cancel(); }

}  // namespace

extern const qx::rt::ProgramDescriptor kMkassoc;

int32_t mkassoc(int32_t count, void** params) {
  qx::rt::ProgramActivation self(kMkassoc, count, params);
  return qx::assoc::mkassoc_main(count, params);
}

const qx::rt::ProgramDescriptor kMkassoc = [] {
  qx::rt::ProgramDescriptor d{};
  d.name = "MKASSOC";
  d.entry = &mkassoc;
  d.cancel_entry = &cancel_entry;
  d.may_start_run_unit = true;
  return d;
}();
QX_PROGRAM_DESCRIPTOR(kMkassoc);

QX_MAIN_PROGRAM(mkassoc)
