#include "runtime/config_file.h"

#include <cstring>

#include "platform/input_file.h"
#include "runtime/environment.h"
#include "runtime/error_messages.h"
#include "runtime/registration.h"
#include "runtime/rt_error.h"
#include "runtime/run_unit.h"
#include "runtime/runtime_directory.h"
#include "runtime/search_list.h"

namespace qx::rt {

namespace {

// The reading buffer holds 81 characters: 80 and the NUL.
constexpr size_t kLineLimit = 80;

// Hands out the file's lines as the line reader of the C library would
// with an 81-character buffer: each piece ends after a line feed or after
// 80 characters.
class LineReader {
 public:
  explicit LineReader(platform::Handle file) : file_(file) {}

  // False at the end of the file.
  bool next(std::string* piece) {
    piece->clear();
    while (piece->size() < kLineLimit) {
      if (pos_ == size_ && !fill()) break;
      char c = block_[pos_++];
      piece->push_back(c);
      if (c == '\n') break;
    }
    return !piece->empty();
  }

 private:
  bool fill() {
    size_t got = 0;
    if (platform::read_some(file_, block_, sizeof block_, &got) != platform::kOk) got = 0;
    pos_ = 0;
    size_ = got;
    return got > 0;
  }

  platform::Handle file_;
  char block_[4096];
  size_t pos_ = 0;
  size_t size_ = 0;
};

const char* skip_spaces(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

bool equal_ignoring_case(const std::string& a, const char* b) {
  return upper_ascii(a) == upper_ascii(b);
}

// "setenv NAME VALUE": 0, or the line's error.
int apply_setenv(const char* p) {
  p = skip_spaces(p);
  const char* name_end = std::strchr(p, ' ');
  if (!name_end) name_end = p + std::strlen(p);
  std::string name(p, name_end);
  if (name.empty()) return kErrorConfiguration;
  p = skip_spaces(name_end);
  std::string value;
  if (*p == '\'' || *p == '"') {
    const char* close = std::strchr(p + 1, *p);
    if (!close) return kErrorConfiguration;
    value.assign(p + 1, close);
  } else {
    const char* end = std::strchr(p, ' ');
    value.assign(p, end ? end : p + std::strlen(p));
    if (value.empty()) return kErrorConfiguration;
  }
  if (equal_ignoring_case(name, "COBDIR")) return 0;
  return set_variable(name, value) == platform::kOk ? 0 : kErrorConfiguration;
}

enum class LineResult { kDone, kError, kUnknownKeyword };

LineResult apply_line(std::string line, const TunableTable& table, int* error) {
  // A line feed that is not in the piece read means the line is too long,
  // or the file's last line has none; a NUL before it hides it from the
  // C-string reading of the original line reader, with the same result.
  if (line.back() != '\n' || line.find('\0') != std::string::npos) {
    *error = kErrorConfiguration;
    return LineResult::kError;
  }
  line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  for (char& c : line)
    if (c == '\t') c = ' ';
  if (line.empty() || line[0] == '#' || line[0] == '\x1A' ||
      line.find_first_not_of(' ') == std::string::npos)
    return LineResult::kDone;
  if (tunable_flag("case_sensitivity", table, true))
    for (size_t i = 0; i < line.size() && i < 7; ++i)
      if (line[i] >= 'A' && line[i] <= 'Z') line[i] = static_cast<char>(line[i] - 'A' + 'a');
  int rc;
  if (line.compare(0, 7, "setenv ") == 0)
    rc = apply_setenv(line.c_str() + 7);
  else if (line.compare(0, 4, "set ") == 0)
    rc = assign_tunable(line.c_str() + 4, table);
  else
    return LineResult::kUnknownKeyword;
  if (rc == 0) return LineResult::kDone;
  *error = rc;
  return LineResult::kError;
}

void config_file_initialiser() {
  std::string path;
  platform::InputFileGuard file;
  if (!open_config_file(&path, file.out())) return;
  ConfigFileOutcome outcome = read_config_file(file.get(), tunable_records());
  if (outcome.error == 0) return;
  platform::close_input_file(file.get());
  *file.out() = platform::kNoHandle;
  raise_error_text(outcome.error, message_text(kMsgConfigFileLine), path.c_str(), outcome.line);
}

QX_INITIALISER(config_file_initialiser, 210);

}  // namespace

ConfigFileOutcome read_config_file(platform::Handle file, const TunableTable& table) {
  LineReader reader(file);
  std::string piece;
  for (int number = 1; reader.next(&piece); ++number) {
    int error = 0;
    LineResult result = apply_line(piece, table, &error);
    if (result == LineResult::kDone) continue;
    bool report = tunable_flag("cobconfig_error_report", table, true);
    if (result == LineResult::kUnknownKeyword) {
      if (!report) continue;
      error = kErrorConfiguration;
    }
    if (report) return ConfigFileOutcome{error, number};
    return ConfigFileOutcome{};
  }
  return ConfigFileOutcome{};
}

bool open_config_file(std::string* path, platform::Handle* file) {
  *file = platform::kNoHandle;
  const char* named = lookup_variable("COBCONFIG");
  if (named && *named) {
    *path = named;
    return platform::open_input_file(*path, file) == platform::kOk;
  }
  for (const std::string& dir : runtime_directory_list()) {
    *path = join_directory(dir, "cobopt.cfg");
    if (platform::open_input_file(*path, file) == platform::kOk) return true;
  }
  return false;
}

}  // namespace qx::rt
