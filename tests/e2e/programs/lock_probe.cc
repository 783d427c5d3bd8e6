// A program on the run-time that works the record locks and the semaphore
// of one file, for the end-to-end lock tests that run two of it at once.
//
//   lock_probe FILE STEP...
//
// FILE is opened with CBL_OPEN_FILE for reading and writing, sharing
// everything. Each step
// prints one line "STEP=RESULT" (RESULT in hexadecimal) on standard output:
//
//   get,O,L  test,O,L  free,O,L   CBL_GET/TEST/FREE_RECORD_LOCK on (O, L)
//   unlock                        CBL_UNLOCK
//   setsema  relsema              CBL_SETSEMA, CBL_RELSEMA
//   close                         CBL_CLOSE_FILE
//   read,O                        CBL_READ_FILE of byte O: the byte, or the
//                                 status in hexadecimal
//   signal,PATH                   creates PATH (prints nothing)
//   wait,PATH                     waits until PATH exists (at most 60 s)
// O and L are decimal or 0x-prefixed hexadecimal.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/byte_stream.h"
#include "library/record_locks.h"
#include "library/semaphores.h"
#include "tests/support/probe_files.h"
#include "tests/support/probe_text.h"
#include "runtime/big_endian.h"
#include "runtime/main_program.h"

namespace {

using qxtest::fields;
using qxtest::say;

uint8_t g_handle[4];

uint32_t number(const std::vector<std::string>& f, size_t i) {
  return i < f.size() ? static_cast<uint32_t>(std::strtoul(f[i].c_str(), nullptr, 0)) : 0;
}

std::string hex(int32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(v));
  return text;
}

std::string step(const std::string& arg) {
  std::vector<std::string> f = fields(arg);
  uint8_t* handle = g_handle;
  uint8_t offset[4], length[4], flags[2] = {0, 0};
  qx::store_be32(offset, number(f, 1));
  qx::store_be32(length, number(f, 2));
  const std::string& what = f[0];
  if (what == "get") return hex(CBL_GET_RECORD_LOCK(handle, offset, length, flags));
  if (what == "test") return hex(CBL_TEST_RECORD_LOCK(handle, offset, length, flags));
  if (what == "free") return hex(CBL_FREE_RECORD_LOCK(handle, offset, length, flags));
  if (what == "unlock") return hex(CBL_UNLOCK(handle));
  if (what == "setsema") return hex(CBL_SETSEMA(handle));
  if (what == "relsema") return hex(CBL_RELSEMA(handle));
  if (what == "close") return hex(CBL_CLOSE_FILE(handle));
  if (what == "read") {
    uint8_t at[8], count[4], read_flags = 0;
    qx::store_be64(at, number(f, 1));
    qx::store_be32(count, 1);
    char byte = 0;
    int32_t status = CBL_READ_FILE(handle, at, count, &read_flags, &byte);
    return status ? hex(status) : std::string(1, byte);
  }
  std::string signalled;
  if (qxtest::file_signal_step(f, &signalled)) return signalled;
  return "unknown step";
}

}  // namespace

int32_t lock_probe(int32_t count, void** params) {
  if (count < 1) return 2;
  uint8_t access = 3, deny = 3, device = 0;
  if (CBL_OPEN_FILE(static_cast<const char*>(params[0]), &access, &deny, &device, g_handle) != 0)
    return 3;
  for (int32_t i = 1; i < count; ++i) {
    std::string arg = static_cast<const char*>(params[i]);
    std::string result = step(arg);
    bool quiet = arg.compare(0, 5, "wait,") == 0 || arg.compare(0, 7, "signal,") == 0;
    if (!result.empty() || !quiet) say(arg + "=" + result + "\n");
  }
  return 0;
}

QX_MAIN_PROGRAM(lock_probe)
