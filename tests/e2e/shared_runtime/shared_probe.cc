// A program whose run-time is the shared library: its own initialiser and
// the run-time's both run, and STOP RUN unwinds its frames from inside the
// library.
#include <string>

#include "library/logic.h"
#include "platform/handle.h"
#include "tests/support/probe_text.h"
#include "runtime/main_program.h"
#include "runtime/registration.h"

namespace {

using qxtest::say;

void program_initialiser() { say("program initialiser\n"); }
void program_terminator() { say("program terminator\n"); }
QX_INITIALISER(program_initialiser, 300);
QX_TERMINATOR(program_terminator, 300);

struct Frame {
  ~Frame() { say("frame unwound\n"); }
};

}  // namespace

int32_t shared_probe(int32_t count, void** params) {
  std::string mode = count > 0 ? static_cast<const char*>(params[0]) : "";
  uint8_t target = 0x3C;
  const uint8_t source = 0xF0;
  CBL_AND(&source, &target, 1);
  say("CBL_AND " + std::to_string(target) + "\n");
  if (mode == "stop") {
    Frame f;
    qx::rt::stop_run(1, 5);
  }
  return 3;
}

QX_MAIN_PROGRAM(shared_probe)
