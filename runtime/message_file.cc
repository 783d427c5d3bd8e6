#include "runtime/message_file.h"

#include <cstring>
#include <new>

#include "platform/input_file.h"
#include "runtime/rt_error.h"
#include "runtime/runtime_directory.h"

namespace qx::rt {

namespace {

constexpr int kFound = 0;
constexpr int kNoFile = 2;
constexpr int kNoMessage = 3;
// Longer lines cannot hold a message that fits a cache slot; reading them
// stops there, so a file without line feeds costs no more than this.
constexpr size_t kLineLimit = 1024;

// The text of a message line when its number is `number`.
bool message_of_line(const std::string& line, int number, std::string* text) {
  size_t i = 0;
  long n = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9' && n < 100000)
    n = n * 10 + (line[i++] - '0');
  if (i == 0 || n != number || i >= line.size() || (line[i] != ' ' && line[i] != '\t'))
    return false;
  text->clear();
  for (++i; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\\' && i + 1 < line.size() && std::strchr("nt\\", line[i + 1])) {
      char e = line[++i];
      c = e == 'n' ? '\n' : e == 't' ? '\t' : '\\';
    }
    text->push_back(c);
  }
  return true;
}

}  // namespace

int read_message_from_path(const std::string& path, int number, char* buffer, size_t size) {
  if (!buffer || size == 0 || number < 1) return kNoMessage;
  platform::InputFileGuard file;
  if (platform::open_input_file(path, file.out()) != platform::kOk) return kNoFile;
  try {
    std::string line, text;
    bool overlong = false;
    // Whether the line just ended holds the message; the text is in `text`.
    auto holds_message = [&]() {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      bool usable =
          !overlong && !line.empty() && line[0] != '#' && line.find('\0') == std::string::npos;
      bool found = usable && message_of_line(line, number, &text);
      line.clear();
      overlong = false;
      return found;
    };
    auto copy_out = [&]() {
      if (text.size() >= size) return kNoMessage;
      std::memcpy(buffer, text.c_str(), text.size() + 1);
      return kFound;
    };
    char block[4096];
    for (;;) {
      size_t got = 0;
      if (platform::read_some(file.get(), block, sizeof block, &got) != platform::kOk) got = 0;
      if (got == 0) return holds_message() ? copy_out() : kNoMessage;
      for (size_t i = 0; i < got; ++i) {
        if (block[i] == '\n') {
          if (holds_message()) return copy_out();
        } else if (line.size() < kLineLimit) {
          line.push_back(block[i]);
        } else {
          overlong = true;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return kErrorNoMemory;
  }
}

int read_rts_message(const char* file, int number, char* buffer, size_t size) {
  std::string path;
  try {
    path = find_in_runtime_directories(file ? file : "rts.msg");
  } catch (const std::bad_alloc&) {
    return kErrorNoMemory;
  }
  if (path.empty()) return kNoFile;
  return read_message_from_path(path, number, buffer, size);
}

}  // namespace qx::rt
