// A program on the run-time that works one record-sequential or relative
// file through EXTFH, for the end-to-end tests that run two of it at once.
//
//   record_file_probe ORG LENGTH FILE STEP...
//
// ORG is "seq" (record sequential, sequential access) or "rel" (relative,
// dynamic access); LENGTH the record length. Each step prints one line
// "STEP=STATUS" (9/nnn for key 1 "9"), reads adding ",RECORD" (trailing
// spaces cut):
//
//   open,MODE[,LOCK[,OPT]]  MODE i, o, io or x; LOCK the lock-mode byte and
//                      OPT the file-options byte (hexadecimal)
//   next  nextlock     READ NEXT (as the lock mode says / with lock)
//   key,K  keylock,K   READ RANDOM of relative key K (relative files)
//   write,TEXT         WRITE (relative files: of the key last given)
//   rewrite,TEXT       REWRITE
//   unlock  close      UNLOCK, CLOSE
//   signal,PATH        creates PATH (prints nothing)
//   wait,PATH          waits until PATH exists (at most 60 s)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filehandler/fcd.h"
#include "filehandler/frontend/extfh.h"
#include "runtime/big_endian.h"
#include "runtime/main_program.h"
#include "tests/support/probe_files.h"
#include "tests/support/probe_text.h"

namespace {

using namespace qx::fh;
using qxtest::fields;
using qxtest::say;

Fcd g_fcd;
std::vector<uint8_t> g_record;
std::string g_name;

std::string status_text() {
  if (g_fcd.status[0] == '9') {
    char t[8];
    std::snprintf(t, sizeof t, "9/%03u", g_fcd.status[1]);
    return t;
  }
  return std::string(reinterpret_cast<const char*>(g_fcd.status), 2);
}

std::string run(uint16_t code) {
  uint8_t bytes[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
  EXTFH(bytes, &g_fcd);
  return status_text();
}

std::string with_record(const std::string& status) {
  std::string r(g_record.begin(), g_record.end());
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return status + "," + r;
}

void fill(const std::string& text) {
  std::memset(g_record.data(), ' ', g_record.size());
  std::memcpy(g_record.data(), text.data(), std::min(text.size(), g_record.size()));
}

std::string step(const std::string& arg) {
  std::vector<std::string> f = fields(arg);
  const std::string& what = f[0];
  std::string value = f.size() > 1 ? f[1] : "";
  if (what == "open") {
    if (f.size() > 2) g_fcd.lock_mode = static_cast<uint8_t>(std::strtoul(f[2].c_str(), nullptr, 16));
    if (f.size() > 3)
      g_fcd.file_options = static_cast<uint8_t>(std::strtoul(f[3].c_str(), nullptr, 16));
    uint16_t code = value == "i" ? kOpOpenInput : value == "o" ? kOpOpenOutput
                    : value == "io" ? kOpOpenIo : kOpOpenExtend;
    return run(code);
  }
  if (what == "next") return with_record(run(kOpReadNext));
  if (what == "nextlock") return with_record(run(0xFAD8));
  if (what == "key" || what == "keylock") {
    qx::store_be32(g_fcd.relative_key, static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10)));
    return with_record(run(what == "key" ? kOpReadRandom : 0xFADA));
  }
  if (what == "write") {
    fill(value);
    return run(kOpWrite);
  }
  if (what == "rewrite") {
    fill(value);
    return run(kOpRewrite);
  }
  if (what == "unlock") return run(kOpUnlock);
  if (what == "close") return run(kOpClose);
  std::string signalled;
  if (qxtest::file_signal_step(f, &signalled)) return signalled;
  return "unknown step";
}

}  // namespace

int32_t record_file_probe(int32_t count, void** params) {
  if (count < 3) return 2;
  std::string org = static_cast<const char*>(params[0]);
  uint16_t length = static_cast<uint16_t>(std::strtoul(static_cast<const char*>(params[1]), nullptr, 10));
  g_name = static_cast<const char*>(params[2]);
  g_name += ' ';
  g_record.assign(length, ' ');
  std::memset(&g_fcd, 0, sizeof g_fcd);
  g_fcd.organisation = org == "rel" ? kRelative : kRecordSequential;
  g_fcd.access_mode = org == "rel" ? 0x80 | 8 : 0x80;
  g_fcd.open_mode = kClosed;
  g_fcd.status_type = kStatusAnsi85;
  qx::store_be16(g_fcd.name_length, static_cast<uint16_t>(g_name.size()));
  qx::store_be16(g_fcd.max_record_length, length);
  g_fcd.record_area = g_record.data();
  g_fcd.file_name = g_name.data();
  for (int32_t i = 3; i < count; ++i) {
    std::string arg = static_cast<const char*>(params[i]);
    std::string result = step(arg);
    if (arg.rfind("signal,", 0) == 0 || arg.rfind("wait,", 0) == 0) {
      if (!result.empty()) say(arg + "=" + result + "\n");
      continue;
    }
    say(arg + "=" + result + "\n");
  }
  return 0;
}

QX_MAIN_PROGRAM(record_file_probe)
