#include "tools/cvthdr/console_io.h"

#include "console/console_api.h"
#include "tools/cvthdr/state.h"

namespace qx::cvthdr {

namespace {

std::string* g_out = nullptr;
std::string* g_in = nullptr;
// Characters of a console line not yet taken as keys (its line end
// included).
std::string g_pending;

// One line of console input without its line end; false at the end.
bool input_line(int limit, std::string* line) {
  line->clear();
  if (g_in) {
    if (g_in->empty()) return false;
    size_t end = g_in->find('\n');
    *line = g_in->substr(0, end);
    g_in->erase(0, end == std::string::npos ? std::string::npos : end + 1);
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

void display_line(const std::string& text) {
  if (g_out) {
    g_out->append(text + "\n");
  } else {
    con::display_line(text);
  }
}

void display_piece(const std::string& text) {
  if (g_out) {
    g_out->append(text);
  } else {
    con::display_text(text.data(), text.size());
  }
}

bool read_console_line(int limit, std::string* line) {
  if (!g_pending.empty()) {
    size_t end = g_pending.find('\n');
    *line = g_pending.substr(0, end);
    g_pending.erase(0, end == std::string::npos ? std::string::npos : end + 1);
    if (static_cast<int>(line->size()) > limit) line->resize(static_cast<size_t>(limit));
    return true;
  }
  return input_line(limit, line);
}

int read_key() {
  if (g_pending.empty()) {
    if (!g_in) {
      int32_t key = con::read_key_no_echo();
      if (key >= 0) return key & 0xFF;
    }
    std::string line;
    if (!input_line(kCommandLineLength, &line)) return -1;
    g_pending = line + "\n";
  }
  unsigned char c = static_cast<unsigned char>(g_pending[0]);
  g_pending.erase(0, 1);
  return c;
}

void ring_bell() {
  if (g_out) {
    g_out->append("\a");
  } else {
    con::sound_bell();
  }
}

void redirect_console(std::string* out, std::string* in) {
  g_out = out;
  g_in = in;
  g_pending.clear();
}

}  // namespace qx::cvthdr
