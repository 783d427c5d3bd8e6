// cvthdr [options] header ... : the Include File Converter. Writes one COBOL
// copy file from C header files; run it without arguments for its options.
#include "runtime/activation.h"
#include "runtime/main_program.h"
#include "runtime/run_unit.h"
#include "tools/cvthdr/driver.h"
#include "tools/cvthdr/state.h"

namespace {

void cancel_entry() { qx::cvthdr::close_everything(); }

}  // namespace

extern const qx::rt::ProgramDescriptor kCvthdr;

int32_t cvthdr(int32_t count, void** params) {
  qx::rt::ProgramActivation self(kCvthdr, count, params);
  qx::cvthdr::reset_state();
  int32_t return_code = qx::cvthdr::run_converter();
  qx::rt::stop_run(1, return_code);
}

const qx::rt::ProgramDescriptor kCvthdr = [] {
  qx::rt::ProgramDescriptor d{};
  d.name = "CVTHDR";
  d.entry = &cvthdr;
  d.cancel_entry = &cancel_entry;
  d.may_start_run_unit = true;
  return d;
}();
QX_PROGRAM_DESCRIPTOR(kCvthdr);

QX_MAIN_PROGRAM(cvthdr)
