// A program on the run-time that works the record locks and the semaphore
// of one file, for the end-to-end lock tests that run two of it at once.
//
//   lock_probe FILE STEP...
//
// FILE is opened for reading and writing, sharing everything. Each step
// prints one line "STEP=RESULT" (RESULT in hexadecimal) on standard output:
//
//   get,O,L  test,O,L  free,O,L   CBL_GET/TEST/FREE_RECORD_LOCK on (O, L)
//   unlock                        CBL_UNLOCK
//   setsema  relsema              CBL_SETSEMA, CBL_RELSEMA
//   close                         releases the file's locks and closes it
//   read,O                        reads byte O through the OS: its character,
//                                 or "error N"
//   signal,PATH                   creates PATH (prints nothing)
//   wait,PATH                     waits until PATH exists (at most 60 s)
// O and L are decimal or 0x-prefixed hexadecimal.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/lock_file_lookup.h"
#include "library/os_handle_table.h"
#include "library/record_locks.h"
#include "library/semaphores.h"
#include "platform/file.h"
#include "platform/handle.h"
#include "platform/time.h"
#include "runtime/big_endian.h"
#include "runtime/main_program.h"

namespace {

constexpr uint32_t kHandleValue = 0x4C4B;  // the probe's one byte-stream handle
int32_t g_slot = qx::lib::kNoSlot;
platform::Handle g_file = platform::kNoHandle;

int32_t lookup(uint32_t handle) { return handle == kHandleValue ? g_slot : qx::lib::kNoSlot; }

void say(const std::string& text) {
  platform::write_all(platform::std_handle(platform::StdStream::kOutput), text.data(), text.size());
}

std::vector<std::string> fields(const std::string& arg) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t comma = arg.find(',', start);
    out.push_back(arg.substr(start, comma - start));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

uint32_t number(const std::vector<std::string>& f, size_t i) {
  return i < f.size() ? static_cast<uint32_t>(std::strtoul(f[i].c_str(), nullptr, 0)) : 0;
}

std::string hex(int32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(v));
  return text;
}

bool exists(const std::string& path) {
  platform::Handle h;
  if (platform::open_file(path, platform::OpenOptions{}, &h) != platform::kOk) return false;
  platform::close_file(h);
  return true;
}

std::string step(const std::string& arg) {
  std::vector<std::string> f = fields(arg);
  uint8_t handle[4];
  std::memcpy(handle, &kHandleValue, 4);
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
  if (what == "close") {
    qx::lib::release_slot_record_locks(g_slot);
    platform::OsError err = platform::close_file(g_file);
    qx::lib::release_slot(g_slot);
    g_slot = qx::lib::kNoSlot;
    return hex(static_cast<int32_t>(err));
  }
  if (what == "read") {
    char byte = 0;
    size_t got = 0;
    platform::OsError err = platform::read_file_at(g_file, number(f, 1), &byte, 1, &got);
    return err ? "error " + std::to_string(err) : std::string(1, got ? byte : '-');
  }
  if (what == "signal" && f.size() > 1) {
    platform::Handle h;
    platform::OpenOptions options;
    options.access = platform::kAccessWrite;
    options.disposition = platform::Disposition::kCreateAlways;
    if (platform::open_file(f[1], options, &h) == platform::kOk) platform::close_file(h);
    return "";
  }
  if (what == "wait" && f.size() > 1) {
    for (int i = 0; i < 6000; ++i, platform::sleep_ms(10))
      if (exists(f[1])) return "";
    return "timeout";
  }
  return "unknown step";
}

}  // namespace

int32_t lock_probe(int32_t count, void** params) {
  if (count < 1) return 2;
  platform::OpenOptions options;
  options.access = platform::kAccessRead | platform::kAccessWrite;
  if (platform::open_file(static_cast<const char*>(params[0]), options, &g_file) != platform::kOk)
    return 3;
  g_slot = qx::lib::acquire_slot(g_file);
  qx::lib::set_byte_stream_slot_lookup(lookup);
  for (int32_t i = 1; i < count; ++i) {
    std::string arg = static_cast<const char*>(params[i]);
    std::string result = step(arg);
    bool quiet = arg.compare(0, 5, "wait,") == 0 || arg.compare(0, 7, "signal,") == 0;
    if (!result.empty() || !quiet)
      say(arg + "=" + result + "\n");
  }
  return 0;
}

QX_MAIN_PROGRAM(lock_probe)
