// A program on the run-time that works the byte-stream and file-name
// routines from outside a test process. Each argument is one request; each
// answer is one line on standard output:
//
//   open,PATH,ACCESS,DENY          open=XXXX (the extended status in hex)
//   hold,PATH,ACCESS,DENY,PROGRAM,CHILD_ACCESS,CHILD_DENY
//                                  held=XXXX; then PROGRAM (this probe) is
//                                  started with "open,PATH,CHILD_ACCESS,
//                                  CHILD_DENY" while PATH is held open, and
//                                  child=N gives its exit code
//   read,NAME                      read=XXXX,TEXT (up to 64 bytes of the
//                                  file CBL_OPEN_FILE finds under NAME)
//   resname,NAME,FLAGS,MODE        resname=XXXX,DEVICE,DATA,INDEX
//   exists,NAME                    exists=RESULT,SIZE
//   cancel                         calls VSUB, which opens a virtual file,
//                                  then cancels it: before=R,after=R (the
//                                  results of a read of that file)
//   write,PATH,SIZE                write=XXXX: SIZE bytes written to a new PATH
//                                  with one CBL_WRITE_FILE
//   viewwrite,PATH                 view=H, then a write to the read-only view
//                                  of PATH (run-time error 200)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/byte_stream.h"
#include "library/file_details.h"
#include "library/resname.h"
#include "library/virtual_file.h"
#include "platform/handle.h"
#include "tests/support/probe_text.h"
#include "platform/spawn.h"
#include "runtime/activation.h"
#include "runtime/big_endian.h"
#include "runtime/call_by_name.h"
#include "runtime/cancel.h"
#include "runtime/main_program.h"

namespace {

using qxtest::fields;

uint16_t g_sub_vfile = 0;
uint8_t g_sub_status = 0;

// A called program that leaves a virtual file open.
extern const qx::rt::ProgramDescriptor kVsub;
int32_t vsub(int32_t count, void** params) {
  qx::rt::ProgramActivation self(kVsub, count, params);
  CBL_OPEN_VFILE(&g_sub_vfile, &g_sub_status);
  CBL_WRITE_VFILE(g_sub_vfile, 0, 1, "v");
  return 0;
}

const qx::rt::ProgramDescriptor kVsub = {"VSUB",  &vsub,   0,     nullptr,
                                         nullptr, nullptr, false, nullptr};

void say(const std::string& text) {
  std::string line = text + "\n";
  platform::write_all(platform::std_handle(platform::StdStream::kOutput), line.data(), line.size());
}

std::string hex(int32_t status) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(status) & 0xFFFFu);
  return text;
}

int32_t open_named(const std::string& name, int access, int deny, uint8_t* handle) {
  std::string field = name + " ";
  uint8_t a = static_cast<uint8_t>(access), d = static_cast<uint8_t>(deny), device = 0;
  return CBL_OPEN_FILE(field.c_str(), &a, &d, &device, handle);
}

std::string request(const std::string& arg) {
  std::vector<std::string> f = fields(arg);
  const std::string& what = f[0];
  uint8_t handle[4];
  if (what == "open" && f.size() == 4) {
    int32_t st = open_named(f[1], std::stoi(f[2]), std::stoi(f[3]), handle);
    if (st == 0) CBL_CLOSE_FILE(handle);
    return "open=" + hex(st);
  }
  if (what == "write" && f.size() == 3) {
    std::string field = f[1] + " ";
    uint8_t access = 2, deny = 0, device = 0;
    int32_t st = CBL_CREATE_FILE(field.c_str(), &access, &deny, &device, handle);
    if (st != 0) return "create=" + hex(st);
    std::vector<char> bytes(std::stoul(f[2]), 'x');
    uint8_t offset[8] = {}, count[4], flags = 0;
    qx::store_be32(count, static_cast<uint32_t>(bytes.size()));
    st = CBL_WRITE_FILE(handle, offset, count, &flags, bytes.data());
    CBL_CLOSE_FILE(handle);
    return "write=" + hex(st);
  }
  if (what == "hold" && f.size() == 7) {
    int32_t st = open_named(f[1], std::stoi(f[2]), std::stoi(f[3]), handle);
    say("held=" + hex(st));
    if (st != 0) return "child=none";
    int code = -1;
    std::string child = "open," + f[1] + "," + f[5] + "," + f[6];
    platform::OsError err = platform::spawn_and_wait(f[4], {f[4], child}, false, &code);
    CBL_CLOSE_FILE(handle);
    return err == platform::kOk ? "child=" + std::to_string(code) : "child=not started";
  }
  if (what == "read" && f.size() == 2) {
    int32_t st = open_named(f[1], 1, 3, handle);
    std::string text;
    if (st == 0) {
      char buf[64];
      uint8_t size[8], flags = 128;
      CBL_READ_FILE(handle, size, nullptr, &flags, nullptr);
      uint64_t n = qx::load_be64(size);
      if (n > sizeof buf) n = sizeof buf;
      uint8_t off[8] = {0}, cnt[4];
      qx::store_be32(cnt, static_cast<uint32_t>(n));
      flags = 0;
      st = CBL_READ_FILE(handle, off, cnt, &flags, buf);
      text.assign(buf, n);
      CBL_CLOSE_FILE(handle);
    }
    return "read=" + hex(st) + "," + text;
  }
  if (what == "resname" && f.size() == 4) {
    char data[300], index[300];
    std::memset(data, ' ', sizeof data);
    std::memset(index, ' ', sizeof index);
    uint8_t flags = static_cast<uint8_t>(std::stoi(f[2])),
            mode = static_cast<uint8_t>(std::stoi(f[3]));
    uint8_t device = 0, work[2];
    std::string field = f[1] + " ";
    int32_t st = CBL_RESNAME(&flags, &mode, &device, field.c_str(), data, index, work);
    auto text = [](const char* p) { return std::string(p, std::strchr(p, ' ') - p); };
    return "resname=" + hex(st) + "," + std::to_string(device) + "," + text(data) + "," +
           text(index);
  }
  if (what == "exists" && f.size() == 2) {
    qx::lib::FileDetailsRecord r;
    std::string field = f[1] + " ";
    int32_t st = CBL_CHECK_FILE_EXIST(field.c_str(), &r);
    return "exists=" + hex(st) + "," + (st == 0 ? std::to_string(qx::load_be64(r.size)) : "-");
  }
  if (what == "cancel") {
    qx::rt::call_program("VSUB", 0, nullptr);
    char byte = 0;
    int32_t before = CBL_READ_VFILE(g_sub_vfile, 0, 1, &byte);
    qx::rt::cancel_program("VSUB");
    int32_t after = CBL_READ_VFILE(g_sub_vfile, 0, 1, &byte);
    return "before=" + std::to_string(before) + std::string(1, byte) +
           ",after=" + std::to_string(after);
  }
  if (what == "viewwrite" && f.size() == 2) {
    if (open_named(f[1], 1, 3, handle) != 0) return "view=none";
    uint16_t view = 0;
    uint8_t status = 0;
    qx::lib::open_view_vfile(handle, &view, &status);
    say("view=" + std::to_string(view));
    CBL_WRITE_VFILE(view, 0, 1, "x");
    return "write returned";
  }
  return "bad request " + arg;
}

}  // namespace

int32_t bytestream_probe(int32_t count, void** params) {
  for (int32_t i = 0; i < count; ++i) say(request(static_cast<const char*>(params[i])));
  return 0;
}

QX_MAIN_PROGRAM(bytestream_probe, QX_LINKED_PROGRAM(vsub, "VSUB"))
