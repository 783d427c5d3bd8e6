// A program on the run-time that raises the run-time error its arguments
// name, with the error procedures and hooks that the case needs.
//
//   error_probe io KEY1 KEY2 STATUS_TYPE NAME [EXTENDED_STATUS]
//   error_probe plain N | text N | text_for_file N FILE | load N NAME | load_empty N | load_file N FILE | service N FILE
//   error_probe object N SEGMENT OFFSET | object_at N SOURCE LINE | api CODE [ROUTINE]
//   error_probe nested | third | composing | text_source N | silence | order | remove
//   error_probe message_file N | message_no_memory | finalization
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "tests/support/probe_text.h"
#include "platform/process.h"
#include "runtime/big_endian.h"
#include "runtime/error_hooks.h"
#include "runtime/error_messages.h"
#include "runtime/error_procedures.h"
#include "runtime/exit_procedures.h"
#include "runtime/main_program.h"
#include "runtime/message_file.h"
#include "runtime/registration.h"
#include "filehandler/file_error.h"
#include "runtime/rt_error.h"

namespace {

using qxtest::say;

using namespace qx::rt;

int number_arg(void** params, int32_t count, int i) {
  return i < count ? std::atoi(static_cast<const char*>(params[i])) : 0;
}

const char* text_arg(void** params, int32_t count, int i) {
  return i < count ? static_cast<const char*>(params[i]) : "";
}

// An FCD with the given status, status type and file name (in a 20-byte
// name area padded with spaces).
[[noreturn]] void raise_io(int key1, int key2, int status_type, const std::string& name) {
  static qx::fh::Fcd fcd;
  static std::vector<char> area;
  area.assign(name.begin(), name.end());
  if (area.size() < 20) area.resize(20, ' ');
  fcd.status[0] = static_cast<uint8_t>(key1);
  fcd.status[1] = static_cast<uint8_t>(key2);
  qx::store_be16(fcd.name_length, static_cast<uint16_t>(area.size()));
  fcd.status_type = static_cast<uint8_t>(status_type);
  fcd.file_name = area.data();
  CBL_FILE_ERROR(&fcd);
}

int32_t raise_again(const char*, uintptr_t) { raise_error(200); }

void exit_raises() {
  say("exit procedure raises\n");
  raise_error(201);
}
void exit_later() { say("later exit procedure ran\n"); }

const char* failing_text_source(int32_t) { raise_error(200); }

const char* text_source(int32_t number) { return number == 42 ? "Some text" : nullptr; }

int32_t silencer(const char* report, uintptr_t) {
  int32_t number = (static_cast<uint8_t>(report[std::strlen(report) + 1]) << 8) |
                   static_cast<uint8_t>(report[std::strlen(report) + 2]);
  say("silencer saw [" + std::string(report) + "] number " + std::to_string(number) + "\n");
  return 0;
}

int32_t named_a(const char*, uintptr_t) { say("procedure a\n"); return -1; }
int32_t named_b(const char*, uintptr_t) { say("procedure b\n"); return -1; }
int32_t named_c(const char*, uintptr_t) { say("procedure c\n"); return -1; }

int no_memory_reader(const char*, int, char*, size_t) { return 105; }

// Below the error-reporting terminator (205): an error here is fatal at once.
void failing_terminator() {
  if (platform::get_env("QX_ERROR_PROBE_FINAL", nullptr)) raise_error(202);
}
QX_TERMINATOR(failing_terminator, 100);

}  // namespace

int32_t error_probe(int32_t count, void** params) {
  std::string mode = text_arg(params, count, 0);
  if (mode == "io") {
    set_file_error_status(static_cast<uint32_t>(number_arg(params, count, 5)));
    raise_io(number_arg(params, count, 1), number_arg(params, count, 2),
             number_arg(params, count, 3), text_arg(params, count, 4));
  }
  if (mode == "plain") raise_error(number_arg(params, count, 1));
  if (mode == "text") raise_error_text(number_arg(params, count, 1), "(Signal %d)", 11);
  if (mode == "text_for_file")
    raise_error_text_for_file(number_arg(params, count, 1), text_arg(params, count, 2), "(%s)",
                              "detail");
  if (mode == "load") raise_load_error(number_arg(params, count, 1), text_arg(params, count, 2));
  if (mode == "load_empty") raise_load_error(number_arg(params, count, 1), "");
  if (mode == "load_file")
    raise_load_error_for_file(number_arg(params, count, 1), text_arg(params, count, 2));
  if (mode == "service")
    raise_service_error(number_arg(params, count, 1), text_arg(params, count, 2));
  if (mode == "object")
    raise_object_code_error(number_arg(params, count, 1), number_arg(params, count, 2),
                            static_cast<uint32_t>(number_arg(params, count, 3)));
  if (mode == "object_at")
    raise_object_code_error_at(number_arg(params, count, 1), text_arg(params, count, 2),
                               static_cast<uint32_t>(number_arg(params, count, 3)));
  if (mode == "api")
    raise_api_error(number_arg(params, count, 1), count > 2 ? text_arg(params, count, 2) : nullptr);
  if (mode == "nested") {
    install_error_procedure(0, raise_again);
    raise_error(173);
  }
  if (mode == "third") {
    install_error_procedure(0, raise_again);
    _cobpostexitproc(200, exit_raises);
    _cobpostexitproc(100, exit_later);
    raise_error(173);
  }
  if (mode == "composing") {
    set_error_text_source(failing_text_source);
    raise_error(42);
  }
  if (mode == "text_source") {
    set_error_text_source(text_source);
    raise_error(number_arg(params, count, 1));
  }
  if (mode == "silence") {
    install_error_procedure(0, silencer);
    raise_error(300);
  }
  if (mode == "order") {
    post_error_procedure(10, named_a);    // order 245: after the default (128)
    post_error_procedure(200, named_b);   // order 55: first
    install_error_procedure(0, named_c);  // order 127: just before the default
    raise_error(1);
  }
  if (mode == "remove") {
    install_error_procedure(0, named_a);
    install_error_procedure(0, named_b);
    remove_error_procedures_in(reinterpret_cast<const void*>(&named_a),
                               reinterpret_cast<const char*>(&named_a) + 1);
    raise_error(2);
  }
  if (mode == "message_file") {
    set_message_file_reader(read_rts_message);
    raise_error(number_arg(params, count, 1));
  }
  if (mode == "message_no_memory") {
    set_message_file_reader(no_memory_reader);
    say(std::string(message_text(kMsgLoad)) + "\n");
    say(std::string(message_text(kMsgIo)) + "\n");
    raise_error(3);
  }
  if (mode == "finalization") return 0;
  say("unknown mode\n");
  return 9;
}

QX_MAIN_PROGRAM(error_probe)
