// Calls the file handler's support entries that reach programs by name:
// extfh_probe dcompress N calls compression routine N, two of which are
// linked in and report their calls.
#include <cstdlib>
#include <string>

#include "filehandler/frontend/support_entries.h"
#include "platform/handle.h"
#include "tests/support/probe_text.h"
#include "runtime/main_program.h"

namespace {

using qxtest::say;

int32_t system_routine(int32_t count, void**) {
  say("CBL_DATA_COMPRESS_001 called with " + std::to_string(count) + " arguments\n");
  return 11;
}

int32_t user_routine(int32_t count, void**) {
  say("USRDC200 called with " + std::to_string(count) + " arguments\n");
  return 22;
}

}  // namespace

int32_t extfh_probe(int32_t count, void** params) {
  if (count < 2 || std::string(static_cast<const char*>(params[0])) != "dcompress") return 1;
  uint32_t n = static_cast<uint32_t>(std::strtoul(static_cast<const char*>(params[1]), nullptr, 10));
  uint8_t number[3] = {static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                       static_cast<uint8_t>(n)};
  int dummy = 0;
  int32_t rc = qX_DCOMPRESS(number, &dummy, &dummy, &dummy, &dummy, &dummy);
  say("result " + std::to_string(rc) + "\n");
  return 0;
}

QX_MAIN_PROGRAM(extfh_probe, QX_LINKED_PROGRAM(system_routine, "CBL_DATA_COMPRESS_001"),
                QX_LINKED_PROGRAM(user_routine, "USRDC200"))
