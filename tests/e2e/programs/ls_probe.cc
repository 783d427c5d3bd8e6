// Writes or reads a line-sequential file through EXTFH and reports the
// statuses: ls_probe write NAME text..., ls_probe read NAME,
// ls_probe nostatus NAME (opens NAME for input with no status item).
#include <cstring>
#include <string>
#include <vector>

#include "filehandler/fcd.h"
#include "filehandler/frontend/extfh.h"
#include "platform/handle.h"
#include "tests/support/probe_text.h"
#include "runtime/big_endian.h"
#include "runtime/main_program.h"

namespace {

using qxtest::say;

struct File {
  qx::fh::Fcd fcd{};
  char name[256];
  uint8_t record[40];

  explicit File(const char* n, bool status_item) {
    std::memset(name, ' ', sizeof name);
    std::memcpy(name, n, std::strlen(n));
    std::memset(record, ' ', sizeof record);
    fcd.open_mode = qx::fh::kClosed;
    fcd.access_mode = status_item ? 0x80 : 0;
    fcd.status_type = qx::fh::kStatusAnsi85;
    qx::store_be16(fcd.name_length, sizeof name);
    qx::store_be16(fcd.max_record_length, sizeof record);
    fcd.record_area = record;
    fcd.file_name = name;
  }

  std::string op(uint16_t code) {
    uint8_t bytes[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    EXTFH(bytes, &fcd);
    return std::string(reinterpret_cast<char*>(fcd.status), 2);
  }
};

std::string trimmed(const uint8_t* p, size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace

int32_t ls_probe(int32_t count, void** params) {
  if (count < 2) return 1;
  std::string mode = static_cast<const char*>(params[0]);
  const char* name = static_cast<const char*>(params[1]);
  File f(name, mode != "nostatus");
  if (mode == "write") {
    say("open " + f.op(qx::fh::kOpOpenOutput) + "\n");
    for (int32_t i = 2; i < count; ++i) {
      const char* text = static_cast<const char*>(params[i]);
      std::memset(f.record, ' ', sizeof f.record);
      std::memcpy(f.record, text, std::min(std::strlen(text), sizeof f.record));
      say("write " + f.op(qx::fh::kOpWrite) + "\n");
    }
    say("close " + f.op(qx::fh::kOpClose) + "\n");
  } else if (mode == "read") {
    say("open " + f.op(qx::fh::kOpOpenInput) + "\n");
    for (;;) {
      std::string st = f.op(qx::fh::kOpReadNext);
      if (st != "00") {
        say("read " + st + "\n");
        break;
      }
      say("[" + trimmed(f.record, sizeof f.record) + "]\n");
    }
    say("close " + f.op(qx::fh::kOpClose) + "\n");
  } else if (mode == "nostatus") {
    f.op(qx::fh::kOpOpenInput);
    say("the program went on\n");
  }
  return 0;
}

QX_MAIN_PROGRAM(ls_probe)
