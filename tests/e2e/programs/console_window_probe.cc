// A program on the run-time that uses the console text window the way its
// arguments name, reporting through the window's own line output.
//
//   console_window_probe display TEXT     write TEXT and a line feed
//   console_window_probe accept N WIDTH   read N lines into a WIDTH-byte area
//   console_window_probe colour NAME      colour by name
//   console_window_probe terminal         line, line read, key read, title
//   console_window_probe keys N           read N keys, show each value
//   console_window_probe hold             wait for a key for ever
//   console_window_probe title            show the console title
//   console_window_probe peek_title       the same read past the window
//   console_window_probe error            raise run-time error 181 on the console
//   console_window_probe size             the screen size
//   console_window_probe box TYPE KIND    a message box and its result
//   console_window_probe screen           cells with attribute words, scroll, bell
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console_api.h"
#include "console/console_session.h"
#include "console/screen_operations.h"
#include "platform/console.h"
#include "runtime/main_program.h"
#include "runtime/rt_error.h"

namespace {

using namespace qx::con;

void say(const std::string& text) { display_line(text); }

std::string hex(unsigned v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

const ScreenOperations& ops() { return *screen_operations(); }

int accept(int lines, size_t width) {
  std::string got;
  for (int i = 0; i < lines; ++i) {
    char area[256];
    int32_t n = read_line(area, width);
    got += n < 0 ? "[" + std::to_string(n) + "]"
                 : "[" + std::string(area, static_cast<size_t>(n)) + "]";
  }
  say(got);
  return 0;
}

int colour(const char* name) {
  uint8_t in[256];
  size_t len = std::strlen(name);
  in[0] = static_cast<uint8_t>(len);
  std::memcpy(in + 1, name, len);
  uint8_t rgb[6] = {};
  int32_t r = ops().colour_by_name(in, rgb);
  std::string s = "result=" + std::to_string(r) + " rgb=";
  for (int i = 0; i < 6; i += 2) s += hex(static_cast<unsigned>(rgb[i] << 8 | rgb[i + 1]), 4) + " ";
  say(s);
  return 0;
}

int keys(int count) {
  ops().start();
  say("ready");
  for (int i = 0; i < count; ++i)
    say("key " + hex(static_cast<unsigned>(read_key_no_echo()) & 0xFFFF, 4));
  return 0;
}

int terminal() {
  ops().start();
  char title[128];
  ops().get_title(title, sizeof title);
  say(std::string("title=") + title);
  say("ready");
  char area[16];
  int32_t n = read_line(area, 5);
  say("line=" + (n < 0 ? std::to_string(n) : std::string(area, static_cast<size_t>(n))));
  say("key " + hex(static_cast<unsigned>(read_key_no_echo()) & 0xFFFF, 4));
  uint32_t focus = ops().focus();
  say("focus=" + hex(focus, 8));
  return 0;
}

// Cells with attribute words written and read back, then scrolled away.
int screen() {
  ops().start();
  say("ready");
  const uint32_t words[2] = {0x9C000000u, 0};  // red (foreground given), the default
  int32_t w = ops().write_cells(2, 5, "AB", words, 0, 2);
  char text[3] = {};
  uint32_t back[2] = {};
  int32_t r = ops().read_cells(2, 5, text, back, 2);
  say("write=" + std::to_string(w) + " read=" + std::to_string(r) + " text=" + text +
      " words=" + hex(back[0], 8) + "," + hex(back[1], 8));
  int32_t sc = ops().scroll(5, 6, 1);
  r = ops().read_cells(2, 5, text, back, 2);
  say("scroll=" + std::to_string(sc) + " text=[" + text + "] words=" + hex(back[0], 8));
  say("bell=" + std::to_string(ops().bell()) +
      " shape=" + std::to_string(ops().cursor_shape(-100, -1)));
  return 0;
}

int32_t console_window_probe(int32_t count, void** params) {
  auto arg = [&](int i) { return i < count ? static_cast<const char*>(params[i]) : ""; };
  std::string what = arg(0);
  if (what == "display") return display_line(arg(1)) == 0 ? 0 : 3;
  if (what == "accept") return accept(std::atoi(arg(1)), static_cast<size_t>(std::atoi(arg(2))));
  if (what == "colour") return colour(arg(1));
  if (what == "keys") return keys(std::atoi(arg(1)));
  if (what == "terminal") return terminal();
  if (what == "title") {
    char title[128];
    ops().get_title(title, sizeof title);
    say(std::string("title=") + title);
    return 0;
  }
  if (what == "error") {
    ops().start();
    say("ready");
    qx::rt::raise_error(181);
  }
  if (what == "peek_title") {
    std::string title;
    platform::get_console_title(&title);
    say("title=" + title);
    return 0;
  }
  if (what == "size") {
    ops().start();
    platform::ConsoleSize size = screen_size();
    say("size=" + std::to_string(size.columns) + "x" + std::to_string(size.lines));
    return 0;
  }
  if (what == "box") {
    int32_t r = ops().message_box("The caption", "The text", std::atoi(arg(1)), std::atoi(arg(2)));
    say("box=" + std::to_string(r));
    return 0;
  }
  if (what == "screen") return screen();
  if (what == "hold") {
    ops().start();
    say("ready");
    read_key_no_echo();
    return 0;
  }
  return 9;
}

}  // namespace

QX_MAIN_PROGRAM(console_window_probe)
