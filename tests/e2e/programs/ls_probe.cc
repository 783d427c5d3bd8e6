// Writes or reads a line-sequential file through EXTFH and reports the
// statuses: ls_probe write NAME text..., ls_probe read NAME,
// ls_probe nostatus NAME (opens NAME for input with no status item),
// ls_probe io NAME word... (opens NAME I-O, writes each word and reads a
// line back), ls_probe lines NAME [MARK] (writes a plain, a positioned and a
// plain line, and MARK on standard output before the close; failing
// statuses go to standard error), ls_probe failing-display NAME (writes a
// line while writes to the standard streams fail).
#include <cstring>
#include <string>
#include <vector>

#include "filehandler/fcd.h"
#include "filehandler/frontend/extfh.h"
#include "library/os_handle_table.h"
#include "platform/fault.h"
#include "platform/handle.h"
#include "tests/support/probe_text.h"
#include "runtime/big_endian.h"
#include "runtime/main_program.h"

namespace {

using qxtest::say;

// The FCD holds bare pointers to this object's own name and record arrays, so a File must stay
// where it was built: a copy's FCD would still point into the original.
struct File {
  qx::fh::Fcd fcd{};
  char name[256];
  uint8_t record[40];

  explicit File(const char* n, bool status_item) {
    std::memset(name, ' ', sizeof name);
    // No terminator is copied. The name ends at the padding spaces, and the FCD is given the full
    // 256 bytes as its length.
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

  // Splits the code high byte first, so 0xFAD8 would go out as FA D8. The outcome is taken from
  // the two status bytes in the FCD, which have no terminator, hence the explicit length of 2.
  std::string op(uint16_t code) {
    uint8_t bytes[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    EXTFH(bytes, &fcd);
    return std::string(reinterpret_cast<char*>(fcd.status), 2);
  }
};

void complain(const std::string& text) {
  platform::write_all(platform::std_handle(platform::StdStream::kError), text.data(), text.size());
}

// Blanks the whole record first, so that a short text leaves nothing of the previous one behind;
// text beyond 40 bytes is cut.
void put(File& f, const char* text) {
  std::memset(f.record, ' ', sizeof f.record);
  std::memcpy(f.record, text, std::min(std::strlen(text), sizeof f.record));
}

// For "ab  " the last non-space is at 1, so erasing starts at 2. For all spaces the search gives
// npos, and npos + 1 wraps to 0, which empties the string.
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
    // Any status but "00" ends the loop, end of file included, and is printed so the caller can
    // tell which it was.
    for (;;) {
      std::string st = f.op(qx::fh::kOpReadNext);
      if (st != "00") {
        say("read " + st + "\n");
        break;
      }
      say("[" + trimmed(f.record, sizeof f.record) + "]\n");
    }
    say("close " + f.op(qx::fh::kOpClose) + "\n");
  } else if (mode == "io") {
    say("open " + f.op(qx::fh::kOpOpenIo) + "\n");
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&f.fcd);
    // Bytes 16 and 17 of the open FCD are taken as slot numbers. Both must be non-zero, differ and
    // lead to a handle; the zero tests come first, so slot 0 is never looked up.
    bool slots = b[16] != 0 && b[17] != 0 && b[16] != b[17] &&
                 qx::lib::slot_handle(b[16]) != platform::kNoHandle &&
                 qx::lib::slot_handle(b[17]) != platform::kNoHandle;
    say(std::string("pipe slots ") + (slots ? "both in the table" : "missing") + "\n");
    for (int32_t i = 2; i < count; ++i) {
      put(f, static_cast<const char*>(params[i]));
      say("write " + f.op(qx::fh::kOpWrite) + "\n");
      // The read reuses the record area just written from, so the text printed is what came back;
      // put() refills the area on the next round.
      std::string st = f.op(qx::fh::kOpReadNext);
      say(st == "00" ? "[" + trimmed(f.record, sizeof f.record) + "]\n" : "read " + st + "\n");
    }
    say("close " + f.op(qx::fh::kOpClose) + "\n");
  } else if (mode == "lines") {
    std::string st = f.op(qx::fh::kOpOpenOutput);
    if (st != "00") complain("open " + st + "\n");
    put(f, "one");
    if ((st = f.op(qx::fh::kOpWrite)) != "00") complain("write " + st + "\n");
    put(f, "two");
    qx::store_be16(f.fcd.key_or_lines, 1);
    if ((st = f.op(qx::fh::kOpWriteAfterLines)) != "00") complain("write " + st + "\n");
    put(f, "three");
    if ((st = f.op(qx::fh::kOpWrite)) != "00") complain("write " + st + "\n");
    if (count > 2) say(std::string(static_cast<const char*>(params[2])) + "\n");
    if ((st = f.op(qx::fh::kOpClose)) != "00") complain("close " + st + "\n");
  } else if (mode == "failing-display") {
    complain("open " + f.op(qx::fh::kOpOpenOutput) + "\n");
    put(f, "lost");
    platform::Fault fault;
    fault.error = platform::kErrorDiskFull;
    fault.times = platform::Fault::kAlways;
    platform::set_fault(platform::FaultPoint::kStreamWrite, fault);
    // The status is kept until the fault is cleared, because the report itself goes to a standard
    // stream.
    std::string st = f.op(qx::fh::kOpWrite);
    platform::clear_fault(platform::FaultPoint::kStreamWrite);
    complain("write " + st + "\n");
    complain("close " + f.op(qx::fh::kOpClose) + "\n");
  } else if (mode == "nostatus") {
    f.op(qx::fh::kOpOpenInput);
    // Reached only if EXTFH returns after the open, whose status is dropped.
    say("the program went on\n");
  }
  // Failing statuses do not change the exit code, so callers must judge by the printed lines.
  return 0;
}

QX_MAIN_PROGRAM(ls_probe)
