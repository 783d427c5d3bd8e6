// A small program that the console tests start on a terminal (or with none)
// and drive from outside. What it reports goes through the console itself,
// so the test sees it on the terminal.
//
//   console_child keys N     open, report, read N keys and report each (and
//                            each resize), close
//   console_child hold       open, report, wait for keys until a signal ends it
//   console_child routed     the same with Ctrl-C routed through signals.h to exit()
//   console_child screen     open, exercise the screen operations, report, close
//   console_child none       no terminal: report what the layer says, echo a line
//   console_child box        show message boxes, report the answers
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/handle.h"
#include "platform/signals.h"

using namespace platform;

namespace {

void say(const std::string& text) { write_console_text(text.data(), text.size()); }

std::string hex(unsigned v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

int open_and_report() {
  OsError err = open_console();
  if (err != kOk) {
    std::string msg = "open failed " + std::to_string(err) + "\n";
    write_all(std_handle(StdStream::kOutput), msg.data(), msg.size());
    return 1;
  }
  ConsolePos pos{-1, -1};
  get_console_cursor(&pos);
  ConsoleSize size = console_size();
  say("cursor=" + std::to_string(pos.column) + "," + std::to_string(pos.line) +
      " size=" + std::to_string(size.columns) + "x" + std::to_string(size.lines) + "\n");
  say("ready\n");
  return 0;
}

int keys(int count) {
  if (open_and_report() != 0) return 1;
  for (int i = 0; i < count; ++i) {
    ConsoleEvent ev;
    ReadStatus s = read_console_event(&ev, 10000);
    if (s != ReadStatus::kEvent) {
      say("no key " + std::to_string(static_cast<int>(s)) + "\n");
      close_console();
      return 2;
    }
    if (ev.kind != ConsoleEvent::Kind::kKey) {
      if (ev.kind == ConsoleEvent::Kind::kResize) {
        ConsoleSize now = console_size();
        say("resize " + std::to_string(ev.size.columns) + "x" + std::to_string(ev.size.lines) +
            " size " + std::to_string(now.columns) + "x" + std::to_string(now.lines) + "\n");
      }
      --i;
      continue;
    }
    std::string line = "key vk=" + hex(ev.key.virtual_key, 2) + " ch=" + hex(ev.key.character, 2) +
                       " st=" + hex(ev.key.control_state, 4);
    // Characters of the upper half are shown, to see how they are painted.
    if (ev.key.character >= 0xA0) line += " echo=" + std::string(1, static_cast<char>(ev.key.character));
    say(line + "\n");
  }
  ConsoleEvent ev;
  say(read_console_event(&ev, 0) == ReadStatus::kTimeout ? "queue empty\n" : "queue not empty\n");
  close_console();
  const char done[] = "closed\n";
  write_all(std_handle(StdStream::kOutput), done, sizeof done - 1);
  return 0;
}

int hold() {
  if (open_and_report() != 0) return 1;
  for (;;) {
    ConsoleEvent ev;
    if (read_console_event(&ev, -1) == ReadStatus::kEnd) break;
  }
  close_console();
  return 0;
}

// Ctrl-C routed the way the run-time routes it: the callback, on the signal
// thread, stops the main thread (which waits for keys) and ends the run
// with exit().
bool end_run_on_interrupt(int) {
  park_main_thread();
  std::exit(254);
}

int routed() {
  init_signals();
  route_signal(kSigInt, end_run_on_interrupt);
  return hold();
}

std::string cells_text(ConsolePos pos, size_t n) {
  ConsoleCell cells[16];
  size_t got = 0;
  if (read_console_cells(pos, cells, n, &got) != kOk) return "read failed";
  std::string s;
  for (size_t i = 0; i < got; ++i) s += std::string(1, static_cast<char>(cells[i].ch)) + "/" + hex(cells[i].attr, 2) + " ";
  return s;
}

int screen() {
  if (open_and_report() != 0) return 1;
  ConsoleSize size = console_size();
  // Characters with one attribute, wrapping at the right edge.
  write_console_chars({size.columns - 2, 1}, "WXYZ", 4, 0x14);
  say("wrap: " + cells_text({size.columns - 2, 1}, 4) + "\n");
  // Per-cell attributes and attribute-only writes.
  ConsoleCell cells[2] = {{'a', 0x1E}, {'b', 0x70}};
  write_console_cells({3, 4}, cells, 2);
  uint16_t attrs[1] = {0x4F};
  write_console_attrs({4, 4}, attrs, 1);
  say("cells: " + cells_text({3, 4}, 2) + "\n");
  // A scroll of a rectangle: line 6 "123" moves up into line 5.
  write_console_chars({0, 5}, "abc", 3, 0x07);
  write_console_chars({0, 6}, "123", 3, 0x02);
  scroll_console({0, 5, 1, 6}, 1, {'.', 0x07});
  say("scroll: " + cells_text({0, 5}, 3) + "| " + cells_text({0, 6}, 3) + "\n");
  size_t wrote = 99;
  OsError off = write_console_chars({size.columns, 0}, "q", 1, 7, &wrote);
  say("off screen: " + std::to_string(off) + " " + std::to_string(wrote) + "\n");
  set_console_title("child title");
  std::string title;
  get_console_title(&title);
  say("title: " + title + "\n");
  set_console_cursor_shape(100, false);
  int percent = 0;
  bool visible = true;
  get_console_cursor_shape(&percent, &visible);
  say("shape: " + std::to_string(percent) + " " + std::to_string(visible) + "\n");
  set_console_cursor({7, 8});
  ConsolePos pos{};
  get_console_cursor(&pos);
  say("at: " + std::to_string(pos.column) + "," + std::to_string(pos.line) + "\n");
  uint32_t mode = 0;
  get_console_input_mode(&mode);
  say("mode: " + hex(mode, 2) + "\n");
  say("done\n");
  close_console();
  return 0;
}

int none() {
  Handle out = std_handle(StdStream::kOutput);
  std::string report = "present=" + std::to_string(console_present()) +
                       " open=" + std::to_string(open_console()) +
                       " is_open=" + std::to_string(console_is_open());
  ConsoleSize size = console_size();
  report += " size=" + std::to_string(size.columns) + "x" + std::to_string(size.lines);
  report += " text=" + std::to_string(write_console_text("x", 1));
  ConsoleEvent ev;
  report += " event_end=" + std::to_string(read_console_event(&ev, 0) == ReadStatus::kEnd);
  report += "\n";
  write_all(out, report.data(), report.size());
  // Line mode: the standard streams as they are.
  std::string line;
  char buf[64];
  size_t got = 0;
  while (read_some(std_handle(StdStream::kInput), buf, sizeof buf, &got) == kOk && got > 0)
    line.append(buf, got);
  std::string echo = "input=" + line;
  write_all(out, echo.data(), echo.size());
  return 0;
}

// Shows a message box of each kind of buttons and reports the answers.
int box() {
  const MessageBoxButtons kinds[] = {MessageBoxButtons::kOk, MessageBoxButtons::kOkCancel,
                                     MessageBoxButtons::kYesNo, MessageBoxButtons::kYesNoCancel};
  std::string answers = "answers=";
  for (MessageBoxButtons b : kinds)
    answers += std::to_string(static_cast<int>(show_message_box("Caption", "The text.", b,
                                                                 MessageBoxIcon::kError)));
  answers += "\n";
  write_all(std_handle(StdStream::kOutput), answers.data(), answers.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "keys") return keys(argc > 2 ? std::atoi(argv[2]) : 1);
  if (mode == "hold") return hold();
  if (mode == "routed") return routed();
  if (mode == "screen") return screen();
  if (mode == "none") return none();
  if (mode == "box") return box();
  std::fprintf(stderr, "usage: console_child keys N | hold | routed | screen | none | box\n");
  return 64;
}
