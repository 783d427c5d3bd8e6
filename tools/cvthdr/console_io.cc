#include "tools/cvthdr/console_io.h"

#include "platform/handle.h"

namespace qx::cvthdr {

namespace {

std::string* g_out = nullptr;
std::string* g_in = nullptr;

void write_text(const std::string& text) {
  if (g_out) {
    g_out->append(text);
    return;
  }
  platform::Handle h = platform::std_handle(platform::StdStream::kOutput);
  if (h != platform::kNoHandle) platform::write_all(h, text.data(), text.size());
}

// One byte of input, or -1 at its end.
int read_byte() {
  if (g_in) {
    if (g_in->empty()) return -1;
    unsigned char c = static_cast<unsigned char>((*g_in)[0]);
    g_in->erase(0, 1);
    return c;
  }
  platform::Handle h = platform::std_handle(platform::StdStream::kInput);
  if (h == platform::kNoHandle) return -1;
  unsigned char c = 0;
  size_t got = 0;
  if (platform::read_some(h, &c, 1, &got) != platform::kOk || got == 0) return -1;
  return c;
}

}  // namespace

void display_line(const std::string& text) { write_text(text + "\n"); }

void display_piece(const std::string& text) { write_text(text); }

bool read_console_line(int limit, std::string* line) {
  line->clear();
  int c = read_byte();
  if (c < 0) return false;
  while (c >= 0 && c != '\n') {
    if (static_cast<int>(line->size()) < limit) line->push_back(static_cast<char>(c));
    c = read_byte();
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

int read_key() { return read_byte(); }

void ring_bell() { write_text("\a"); }

void redirect_console(std::string* out, std::string* in) {
  g_out = out;
  g_in = in;
}

}  // namespace qx::cvthdr
