// A program on the run-time that works the run unit's shared area, for the
// end-to-end shared-memory test. Each argument is a step; each step prints
// one line "STEP=RESULT" on standard output:
//
//   id,PATH           writes this process's run-unit identifier (8 hex
//                     digits) to PATH and prints whether it is the process id
//   put,NAME,TEXT     a shared block of TEXT's size through the operation
//                     CBL_ALLOC_MEM flag 1 uses (after join: a block of the
//                     joined area), TEXT copied in, and NAME defined as the
//                     block: the two results
//   get,NAME          the text under NAME, or the look-up's result
//   common,TEXT       writes TEXT to the common area
//   common            the common area's text
//   join,ID           attaches to the area of run unit ID (hexadecimal) in
//                     place of this process's own for the later steps
//   processes         process records in the area
//   registry,PID      the run unit of PID's registry entry, or "none"
//   signal,PATH       creates PATH          wait,PATH  waits for it (60 s)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/run_unit_registry.h"
#include "library/shared_area.h"
#include "library/shared_area_blocks.h"
#include "tests/support/probe_files.h"
#include "tests/support/probe_text.h"
#include "platform/process.h"
#include "runtime/main_program.h"

namespace {

using qxtest::fields;
using qxtest::say;

using namespace qx::lib;

SharedArea g_joined;  // the area of another run unit, after join

std::string hex8(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(v));
  return text;
}

int32_t lookup(const char* name, void** address) {
  return g_joined.attached() ? g_joined.lookup_name(name, address)
                             : shared_area_lookup_name(name, address);
}

void* common() { return g_joined.attached() ? g_joined.common_area() : shared_area_common(); }

std::string step(const std::vector<std::string>& f) {
  const std::string& what = f[0];
  if (what == "id" && f.size() > 1) {
    qxtest::write_probe_file(f[1], hex8(run_unit_id()));
    return run_unit_id() == platform::process_id() ? "own" : "other";
  }
  if (what == "put" && f.size() > 2) {
    void* block = nullptr;
    uint32_t size = static_cast<uint32_t>(f[2].size() + 1);
    int32_t alloc = g_joined.attached() ? g_joined.allocate(size, &block)
                                        : shared_memory_allocate(size, &block);
    if (alloc != 0) return std::to_string(alloc);
    std::memcpy(block, f[2].c_str(), f[2].size() + 1);
    int32_t defined = g_joined.attached() ? g_joined.define_name(f[1].c_str(), block)
                                          : shared_area_define_name(f[1].c_str(), block);
    return "0," + std::to_string(defined);
  }
  if (what == "get" && f.size() > 1) {
    void* address = nullptr;
    int32_t got = lookup(f[1].c_str(), &address);
    if (got != 0) return std::to_string(got);
    return address ? static_cast<const char*>(address) : "none";
  }
  if (what == "common") {
    char* area = static_cast<char*>(common());
    if (!area) return "none";
    if (f.size() > 1) {
      std::strncpy(area, f[1].c_str(), kSharedCommonSize - 1);
      return "0";
    }
    std::string text(area, strnlen(area, kSharedCommonSize));
    return text.empty() ? "empty" : text;
  }
  if (what == "join" && f.size() > 1) {
    uint32_t id = static_cast<uint32_t>(std::strtoul(f[1].c_str(), nullptr, 16));
    bool existed = false;
    int32_t got = g_joined.attach(id, 8192, &existed);
    return std::to_string(got) + (existed ? ",existed" : ",created");
  }
  if (what == "processes")
    return std::to_string(g_joined.attached() ? g_joined.process_count() : 0);
  if (what == "registry" && f.size() > 1) {
    RunUnitRegistry registry(RunUnitRegistry::kAreaName, RunUnitRegistry::kMutexName);
    RegistryEntry e;
    uint32_t pid = static_cast<uint32_t>(std::strtoul(f[1].c_str(), nullptr, 16));
    if (registry.open() != 0) return "no registry";
    return registry.find(pid, &e) ? hex8(e.run_unit) : "none";
  }
  std::string signalled;
  if (qxtest::file_signal_step(f, &signalled)) return signalled;
  return "unknown step";
}

}  // namespace

int32_t shm_probe(int32_t count, void** params) {
  for (int32_t i = 0; i < count; ++i) {
    std::string arg = static_cast<const char*>(params[i]);
    std::string result = step(fields(arg));
    if (!result.empty()) say(arg + "=" + result + "\n");
  }
  g_joined.detach();
  return 0;
}

QX_MAIN_PROGRAM(shm_probe)
