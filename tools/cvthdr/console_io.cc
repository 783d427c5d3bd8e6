/*
 * Routes console traffic either to the strings set by redirect_console or to the run-time console.
 * Input has two layers: input_line fetches a whole line, and read_key may park one in the pending
 * buffer and hand it out one character at a time. read_console_line drains that buffer before it
 * fetches anything new, so mixed key and line reads keep the input in order.
 */
#include "console/console_api.h"
#include "tools/cvthdr/console_io.h"
#include "tools/cvthdr/context.h"

namespace qx::cvthdr {

namespace {

// One line of console input without its line end; false at the end.
bool input_line(Context& cx, int limit, std::string* line) {
  line->clear();
  if (cx.console.in) {
    if (cx.console.in->empty()) return false;
    // Without a line feed the rest of the input is the last line, and the erase then empties the
    // string.
    size_t end = cx.console.in->find('\n');
    *line = cx.console.in->substr(0, end);
    cx.console.in->erase(0, end == std::string::npos ? std::string::npos : end + 1);
    if (!line->empty() && line->back() == '\r') line->pop_back();
  } else {
    char area[kCommandLineLength];
    int32_t n = con::read_line(area, sizeof area);
    if (n < 0) return false;
    line->assign(area, static_cast<size_t>(n));
  }
  if (static_cast<int>(line->size()) > limit) line->resize(static_cast<size_t>(limit));
  return true;
}

}  // namespace

void display_line(Context& cx, const std::string& text) {
  if (cx.console.out) {
    cx.console.out->append(text + "\n");
  } else {
    con::display_line(text);
  }
}

void display_piece(Context& cx, const std::string& text) {
  if (cx.console.out) {
    cx.console.out->append(text);
  } else {
    con::display_text(text.data(), text.size());
  }
}

bool read_console_line(Context& cx, int limit, std::string* line) {
  // After read_key took "y" from the line "yes", this returns "es".
  if (!cx.console.pending.empty()) {
    size_t end = cx.console.pending.find('\n');
    *line = cx.console.pending.substr(0, end);
    cx.console.pending.erase(0, end == std::string::npos ? std::string::npos : end + 1);
    if (static_cast<int>(line->size()) > limit) line->resize(static_cast<size_t>(limit));
    return true;
  }
  return input_line(cx, limit, line);
}

int read_key(Context& cx) {
  if (cx.console.pending.empty()) {
    if (!cx.console.in) {
      int32_t key = con::read_key_no_echo();
      if (key >= 0) return key & 0xFF;
    }
    std::string line;
    if (!input_line(cx, kCommandLineLength, &line)) return -1;
    // The added line feed is the key that ends the line, and it leaves a character to take even
    // from an empty line.
    cx.console.pending = line + "\n";
  }
  // Unsigned, so byte 0xFF comes back as 255 and not as the -1 for end of input.
  unsigned char c = static_cast<unsigned char>(cx.console.pending[0]);
  cx.console.pending.erase(0, 1);
  return c;
}

void ring_bell(Context& cx) {
  if (cx.console.out) {
    cx.console.out->append("\a");
  } else {
    con::sound_bell();
  }
}

void redirect_console(Context& cx, std::string* out, std::string* in) {
  cx.console.out = out;
  cx.console.in = in;
  cx.console.pending.clear();
}

}  // namespace qx::cvthdr
