/*
 * Answers the file handler's requests to the run-time through C entry points: settings come back
 * as big-endian bytes, and compression and CSTFH requests are passed on as calls by program name.
 * Two values are shared in the file. The buffer size is read from the environment once at
 * start-up; the status conversion switch is set by its setter and consulted when an id status is
 * handed over. The volume prompt alone talks to the operator, over standard input and output.
 */
#include "filehandler/frontend/support_entries.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "filehandler/fcd.h"
#include "filehandler/frontend/handler_states.h"
#include "platform/handle.h"
#include "platform/time.h"
#include "runtime/big_endian.h"
#include "runtime/call_by_name.h"
#include "runtime/environment.h"
#include "runtime/error_messages.h"
#include "runtime/registration.h"
#include "runtime/rt_error.h"
#include "runtime/tunable_settings.h"
#include "runtime/tunables.h"

namespace qx::fh {

namespace {

uint32_t g_extfh_buffer = 0;
bool g_status_conversion = false;

void read_extfh_buffer() {
  const char* v = rt::lookup_variable("COBEXTFHBUF");
  // Text that does not start with a decimal number gives 0, the same as an unset variable.
  g_extfh_buffer = v ? static_cast<uint32_t>(std::strtoul(v, nullptr, 10)) : 0;
}
QX_INITIALISER(read_extfh_buffer, 100000);

void store_flag(uint8_t* result, bool on) {
  result[0] = 0;
  result[1] = on ? 1 : 0;
}

void say(const char* text) {
  platform::Handle h = platform::std_handle(platform::StdStream::kOutput);
  if (h != platform::kNoHandle) platform::write_all(h, text, std::strlen(text));
}

// Reads one line (without its end) of at most `limit` characters; false when
// standard input gives nothing.
bool read_line(std::string* line, size_t limit) {
  line->clear();
  platform::Handle in = platform::std_handle(platform::StdStream::kInput);
  if (in == platform::kNoHandle) return false;
  bool any = false;
  for (;;) {
    char c;
    size_t got = 0;
    // Input that ends after some characters still counts as a line; only an end before the first
    // character is a failure.
    if (platform::read_some(in, &c, 1, &got) != platform::kOk || got == 0) return any;
    any = true;
    if (c == '\n') return true;
    // Characters over the limit are read and dropped, so that the next prompt starts with a fresh
    // line.
    if (c != '\r' && line->size() < limit) *line += c;
  }
}

}  // namespace

std::string compression_routine_name(uint32_t n) {
  char name[32];
  // Number 5 gives CBL_DATA_COMPRESS_005 and 200 gives USRDC200.
  std::snprintf(name, sizeof name, n < 128 ? "CBL_DATA_COMPRESS_%03u" : "USRDC%03u", n);
  return name;
}

uint32_t extfh_buffer_size() { return g_extfh_buffer; }
void set_status_conversion(bool on) { g_status_conversion = on; }
bool status_conversion() { return g_status_conversion; }

}  // namespace qx::fh

extern "C" int32_t qX_GETIXBLKSZ(uint8_t* result) {
  uint32_t size = qx::rt::isam_block_size();
  qx::store_be16(result, static_cast<uint16_t>(size == 0 ? 1024 : size));
  return 0;
}

extern "C" int32_t qX_GETLOCKMODE(uint8_t* result) {
  qx::store_be16(result, static_cast<uint16_t>(qx::rt::lock_mode()));
  return 0;
}

extern "C" int32_t qX_GETRETRY(uint8_t* result) {
  qx::fh::store_flag(result, qx::rt::noretry_on_decl());
  return 0;
}

extern "C" int32_t qX_GETSKIPONLOCK(uint8_t* result) {
  qx::fh::store_flag(result, qx::rt::skip_on_lock());
  return 0;
}

extern "C" int32_t qX_getrtsconf(const char* name, const uint8_t* type, uint8_t* length,
                                 uint8_t* value) {
  char key[31];
  size_t n = 0;
  // The name ends at a blank, a null or 30 characters, whichever comes first.
  while (n < 30 && name[n] && name[n] != ' ') {
    key[n] = name[n];
    ++n;
  }
  key[n] = '\0';
  const qx::rt::ConfigRecord* record = qx::rt::find_tunable(key);
  if (!record) return -1;
  uint32_t expected = qx::load_be32(type);
  if ((expected & 0x3F) != (record->type & 0x3F)) return qx::rt::kErrorConfiguration;
  if ((record->type & 0x3F) == qx::rt::kTunableText) {
    const char* text = *static_cast<const char* const*>(record->value);
    size_t full = text ? std::strlen(text) : 0;
    // The length field is the room on entry and the full text length on return, so a caller can
    // tell that text was cut: 15 characters into room for 10 copies 10 and returns 15, while 3
    // characters are followed by 7 blanks.
    size_t room = qx::load_be32(length);
    size_t copy = full < room ? full : room;
    if (copy) std::memcpy(value, text, copy);
    std::memset(value + copy, ' ', room - copy);
    qx::store_be32(length, static_cast<uint32_t>(full));
    return 0;
  }
  qx::store_be32(value, *qx::rt::tunable_word(record));
  return 0;
}

extern "C" int32_t qX_fh_set_id_stat(uint8_t* status) {
  // Only statuses with first byte '9' are converted, and only while conversion is on.
  if (status[0] == '9' && qx::fh::status_conversion()) {
    qx::fh::FileStatus s = qx::fh::converted_status({status[0], status[1]});
    status[0] = s.key1;
    status[1] = s.key2;
  }
  return 0;
}

extern "C" int32_t qX_fh_set_fe_stat(uint32_t state) {
  qx::rt::set_file_error_status(state);
  return 0;
}

extern "C" int32_t cob_COYIELD() {
  platform::sleep_ms(1);
  return 0;
}

extern "C" int32_t qX_MRPROMPT(char* file_name, const uint8_t* volume, const uint8_t* open_mode,
                               void*, uint8_t* capacity) {
  size_t name_len = 0;
  while (file_name[name_len] && file_name[name_len] != ' ') ++name_len;
  std::string name(file_name, name_len);
  char text[400];
  std::snprintf(text, sizeof text, qx::rt::message_text(17), *volume, name.c_str(),
                qx::rt::message_text(*open_mode == 0 ? 19 : 18));
  qx::fh::say(text);
  qx::fh::say(qx::rt::message_text(20));
  std::string line;
  // No input gives status 9/184 and an empty reply 9/004; both leave file_name unchanged.
  if (!qx::fh::read_line(&line, 100)) return 0x3900 | 184;
  if (line.empty()) return 0x3900 | 4;
  // The caller's file_name needs room for 101 bytes: a reply of 100 characters and the blank that
  // ends it.
  std::memcpy(file_name, line.data(), line.size());
  file_name[line.size()] = ' ';
  if (*open_mode == 1) {
    for (;;) {
      qx::fh::say(qx::rt::message_text(21));
      if (!qx::fh::read_line(&line, 260)) return 0x3900 | 184;
      char* end = nullptr;
      unsigned long blocks = std::strtoul(line.c_str(), &end, 10);
      // The whole line must be a number. The upper bound keeps the product in 32 bits: 4194303 *
      // 1024 is 4294966272, just below 2^32. Other replies bring the question again.
      if (!line.empty() && end && *end == '\0' && blocks != 0 && blocks <= 0x3FFFFF) {
        qx::store_be32(capacity, static_cast<uint32_t>(blocks * 1024));
        break;
      }
    }
  }
  return 0;
}

extern "C" int32_t qX_DCOMPRESS(const uint8_t* number, void* a, void* b, void* c, void* d, void* e) {
  // Bytes 0, 1, 2 make 258, which calls USRDC258.
  uint32_t n = static_cast<uint32_t>(number[0]) << 16 | static_cast<uint32_t>(number[1]) << 8 |
               number[2];
  void* params[5] = {a, b, c, d, e};
  return qx::rt::call_program(qx::fh::compression_routine_name(n), 5, params);
}

extern "C" int32_t qX_CSTFH(const uint8_t* op, void* fcd) {
  void* params[2] = {const_cast<uint8_t*>(op), fcd};
  return qx::rt::call_program("CSTFH", 2, params);
}
