/*
 * Feeds whole command lines to capture_command_line and checks what a program can then get from
 * them: the argument vector, the command line area, the argument number and values, and the line
 * taken as a record. Capturing replaces this process-wide state, so every test begins with it. The
 * argument mode is separate: 1 leaves the program name out of the count and 0 includes it. A test
 * that switches to 0 sets 1 again at its end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/command_line.h"
#include "runtime/switches.h"

namespace {

// The words include the program name; the area holds what follows it, joined by single spaces.
struct CaptureCase {
  const char* line;
  std::vector<std::string> words;
  const char* area;
};

// A group in parentheses is dropped only directly after the program name, so "a (x)" keeps it. In
// "(x y)z w" the text touching the bracket starts the next word. Quotes stay part of the word, and
// one left open runs to the end of the line.
TEST(CommandLineCapture, SplitsAtSpacesWithQuotesAndDropsTheSwitchGroup) {
  const CaptureCase cases[] = {
      {"prog", {"prog"}, ""},
      {"prog   a    b  ", {"prog", "a", "b"}, "a b"},
      {"prog (+K4) a b", {"prog", "a", "b"}, "a b"},
      {"prog a (x)", {"prog", "a", "(x)"}, "a (x)"},
      {"prog (x y)z w", {"prog", "z", "w"}, "z w"},
      {"prog \"x y\" z", {"prog", "\"x y\"", "z"}, "\"x y\" z"},
      {"\"C:\\Program Files\\p.exe\" a", {"\"C:\\Program Files\\p.exe\"", "a"}, "a"},
      {"prog \"open", {"prog", "\"open"}, "\"open"},
      {"prog \"abc def", {"prog", "\"abc def"}, "\"abc def"},
      {"", {}, ""},
  };
  // A switch group can change the process-wide switches while a line is captured.
  qx::rt::SwitchBlock saved = qx::rt::switches();
  for (const CaptureCase& c : cases) {
    qx::rt::capture_command_line(c.line);
    std::vector<std::string> got;
    for (char* w : qx::rt::argument_vector()) got.push_back(w);
    EXPECT_EQ(got, c.words) << c.line;
    EXPECT_EQ(qx::rt::command_line_area(), c.area) << c.line;
  }
  qx::rt::switches() = saved;
}

// Three arguments give "03" in mode 1, and counting the program name in mode 0 gives 4. The binary
// form is four bytes, high byte first.
TEST(CommandLineServices, ArgumentNumberFillsDigitsRightAligned) {
  qx::rt::capture_command_line("prog a b c");
  qx::rt::set_argument_mode(1);
  uint8_t field[2], exc = 0;
  qx::rt::accept_argument_number(field, 2, &exc);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 2), "03");
  qx::rt::set_argument_mode(0);
  uint8_t one[1];
  qx::rt::accept_argument_number(one, 1, &exc);
  EXPECT_EQ(one[0], '4');
  uint8_t bin[4];
  qx::rt::accept_argument_number_binary(bin, &exc);
  EXPECT_EQ(std::vector<uint8_t>(bin, bin + 4), (std::vector<uint8_t>{0, 0, 0, 4}));
  EXPECT_EQ(exc, 0);
  qx::rt::set_argument_mode(1);
}

TEST(CommandLineServices, ArgumentNumberZeroSelectsTheProgramName) {
  qx::rt::capture_command_line("prog first second");
  qx::rt::set_argument_mode(1);
  const char zero[] = "0";
  qx::rt::display_argument_number(reinterpret_cast<const uint8_t*>(zero), 1);
  uint8_t field[6], exc = 0xEE;
  qx::rt::accept_argument_value(field, sizeof field, &exc);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field), sizeof field), "prog  ");
  EXPECT_EQ(exc, 0);
  // Each accept moves on by one, so no further selection is needed to reach argument 1.
  qx::rt::accept_argument_value(field, sizeof field, &exc);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field), sizeof field), "first ") << "then on to 1";
}

// The number is still stored in full when the exception is raised. The expected 100 leaves out the
// program name, so mode 1 must be in force.
TEST(CommandLineServices, HundredArgumentsSetTheException) {
  std::string line = "prog";
  for (int i = 0; i < 100; ++i) line += " w";
  qx::rt::capture_command_line(line);
  uint8_t field[3], exc = 0;
  qx::rt::accept_argument_number(field, 3, &exc);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 3), "100");
  EXPECT_EQ(exc, qx::rt::kExceptionSet);
}

TEST(CommandLineServices, PendingCommandLineIsTakenOnceAsARecord) {
  qx::rt::capture_command_line("prog hello");
  uint8_t rec[8];
  EXPECT_EQ(qx::rt::take_pending_command_line(rec, sizeof rec), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rec), 8), "hello   ");
  EXPECT_EQ(qx::rt::take_pending_command_line(rec, sizeof rec), -1);

  qx::rt::replace_command_line_area("   ");
  EXPECT_EQ(qx::rt::take_pending_command_line(rec, sizeof rec), -1) << "only spaces";
  // Eleven characters against a record of 8: the text is cut and the length returned is that of
  // the record.
  qx::rt::replace_command_line_area("abcdefghijk");
  EXPECT_EQ(qx::rt::take_pending_command_line(rec, sizeof rec), 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rec), 8), "abcdefgh");
}

TEST(CommandLineServices, DisplayUponCommandLineKeepsAtMost256Characters) {
  qx::rt::capture_command_line("prog");
  std::string big(300, 'x');
  qx::rt::display_command_line(reinterpret_cast<const uint8_t*>(big.data()), 300);
  EXPECT_EQ(qx::rt::command_line_area().size(), 256u);
  // A negative length counts as no text and empties the area.
  qx::rt::display_command_line(reinterpret_cast<const uint8_t*>(big.data()), -5);
  EXPECT_EQ(qx::rt::command_line_area(), "");
  qx::rt::set_argument_mode(1);
}

}  // namespace
