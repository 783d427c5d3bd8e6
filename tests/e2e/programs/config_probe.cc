// A program on the run-time that prints what configuration produced. Each
// argument is a query; each answer is one line on standard output:
//
//   tunable,NAME[,INDEX]   NAME=value (text tunables: the text in quotes)
//   env,NAME               NAME=value, or NAME unset
//   switch,L[BIT]          L=0 or 1 (upper-case letters with a bit, lower-case plain)
//   limits                 the numeric switches and the two memory tunables
//   map,NAME[,FLAGS]       kind and names; FLAGS "v" try variables, "n" no search
//   envvalue,NAME,SIZE     ACCEPT FROM ENVIRONMENT-VALUE after DISPLAY UPON ENVIRONMENT-NAME
//   rtdir                  the run-time directory
#include <cstring>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "tests/support/probe_text.h"
#include "runtime/big_endian.h"
#include "runtime/environment.h"
#include "runtime/environment_name_value.h"
#include "runtime/file_name_map.h"
#include "runtime/main_program.h"
#include "runtime/runtime_directory.h"
#include "runtime/switches.h"
#include "runtime/tunable_settings.h"
#include "runtime/tunables.h"

namespace {

using qxtest::fields;
using qxtest::say;

using namespace qx::rt;

std::string tunable(const std::vector<std::string>& f) {
  const ConfigRecord* r = find_tunable(f[1].c_str());
  if (!r) return f[1] + " missing";
  uint32_t index = f.size() > 2 ? static_cast<uint32_t>(std::stoul(f[2])) : 0;
  uint32_t word = *tunable_word(r, index);
  if ((r->type & kTunableKindMask) == kTunableText) {
    const char* text;
    std::memcpy(&text, &word, sizeof text);
    return f[1] + "=" + (text ? "\"" + std::string(text) + "\"" : std::string("none"));
  }
  return f[1] + "=" + std::to_string(word);
}

std::string query(const std::string& arg) {
  std::vector<std::string> f = fields(arg);
  const std::string& what = f[0];
  if (what == "tunable" && f.size() > 1) return tunable(f);
  if (what == "env" && f.size() > 1) {
    const char* v = lookup_variable(f[1].c_str());
    return v ? f[1] + "=" + v : f[1] + " unset";
  }
  if (what == "switch" && f.size() > 1 && !f[1].empty()) {
    char letter = f[1][0];
    bool on = letter >= 'a' ? switch_on(letter)
                            : switch_bit(letter, f[1].size() > 1 ? f[1][1] - '0' : 0);
    return f[1] + "=" + (on ? "1" : "0");
  }
  if (what == "limits")
    return "d=" + std::to_string(switches().d) + " l=" + std::to_string(switches().l) +
           " s=" + std::to_string(switches().s) +
           " dictionary=" + std::to_string(dynamic_dictionary_limit()) +
           " memory=" + std::to_string(dynamic_memory_limit());
  if (what == "map" && f.size() > 1) {
    std::string flags = f.size() > 2 ? f[2] : "";
    MappedFileName m;
    int kind = map_file_name(f[1], flags.find('v') != std::string::npos,
                             flags.find('n') != std::string::npos, &m);
    std::string out = f[1] + " kind " + std::to_string(kind);
    for (const std::string& n : m.names) out += " [" + n + "]";
    return out;
  }
  if (what == "envvalue" && f.size() > 2) {
    _qXgF813(reinterpret_cast<const uint8_t*>(f[1].data()), static_cast<uint32_t>(f[1].size()));
    std::vector<uint8_t> field(std::stoul(f[2]), '*');
    uint8_t length[4];
    qx::store_be32(length, static_cast<uint32_t>(field.size()));
    uint8_t exception = 7;
    int32_t n = _qXgF811(field.data(), length, &exception);
    return f[1] + " [" + std::string(field.begin(), field.end()) + "] returned " +
           std::to_string(n) + " length " + std::to_string(qx::load_be32(length)) +
           " exception " + std::to_string(exception);
  }
  if (what == "rtdir") return "rtdir=" + runtime_directory();
  return "unknown query " + arg;
}

}  // namespace

int32_t config_probe(int32_t count, void** params) {
  for (int32_t i = 0; i < count; ++i) say(query(static_cast<const char*>(params[i])) + "\n");
  return 0;
}

QX_MAIN_PROGRAM(config_probe)
