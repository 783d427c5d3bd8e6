// cvthdr [options] header ... : the Include File Converter. Writes one COBOL
// copy file from C header files; run it without arguments for its options.
#include <memory>

#include "runtime/activation.h"
#include "runtime/main_program.h"
#include "runtime/run_unit.h"
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/driver.h"

namespace {

// The run of the active entry, for the cancel entry.
qx::cvthdr::Context* active_run = nullptr;

void cancel_entry() {
  if (active_run) qx::cvthdr::close_everything(*active_run);
}

}  // namespace

extern const qx::rt::ProgramDescriptor kCvthdr;

int32_t cvthdr(int32_t count, void** params) {
  qx::rt::ProgramActivation self(kCvthdr, count, params);
  auto cx = std::make_unique<qx::cvthdr::Context>();
  active_run = cx.get();
  qx::cvthdr::reset_state(*cx);
  int32_t return_code = qx::cvthdr::run_converter(*cx);
  active_run = nullptr;
  cx.reset();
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
