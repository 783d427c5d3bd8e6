// CALL X"91" functions that work on the run-time's own state, and the
// working copy of the program table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "filehandler/fcd.h"
#include "platform/file_system.h"
#include "runtime/activation.h"
#include "runtime/big_endian.h"
#include "runtime/cli_service.h"
#include "runtime/command_line.h"
#include "runtime/layer_services.h"
#include "runtime/program_table.h"
#include "runtime/resolvers.h"
#include "runtime/run_unit.h"
#include "runtime/switches.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace qx;
using namespace qx::rt;

// The tests overwrite process-wide switches, so the fixture keeps a copy of the whole block and
// puts it back afterwards. Nothing else is restored here: a test that installs hooks, for example,
// has to remove them itself.
class CliService : public ::testing::Test {
 protected:
  void SetUp() override {
    // Initialising comes first, so that the copy taken next is of a block that has been set up.
    ensure_initialised();
    saved_ = switches();
  }
  void TearDown() override { switches() = saved_; }
  SwitchBlock saved_;
};

// A length byte and text.
std::string counted(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text; }

// Walks the function numbers 1 to 69 with a null block. A function that needs its block must
// report 1 both as the returned value and in the result byte. Functions 1, 28, 60 and 61 do not
// need it: 1 still stores 1, the other three store 0.
TEST_F(CliService, ANullParameterBlockIsRefusedByEveryFunctionThatNeedsOne) {
  for (int f = 1; f <= 69; ++f) {
    if (f == 20 || f == 27 || (f >= 29 && f <= 31) || f == 33 || (f >= 38 && f <= 41) ||
        (f >= 43 && f <= 45) || f == 50 || f == 51 || (f >= 54 && f <= 57) || f == 62 ||
        f == 63 || (f >= 65 && f <= 68))
      continue;  // not implemented: refused before the block matters
    // 0xEE is neither 0 nor 1, so a result byte that the call leaves untouched fails the check.
    uint8_t result = 0xEE;
    int32_t value = cli_service(&result, static_cast<uint8_t>(f), nullptr);
    bool does_nothing = f == 1 || f == 28 || f == 60 || f == 61;
    if (does_nothing) {
      EXPECT_EQ(result, f == 1 ? 1 : 0) << "function " << f;
    } else {
      EXPECT_EQ(value, 1) << "function " << f;
      EXPECT_EQ(result, 1) << "function " << f;
    }
  }
}

// Function 5 is called first to get the letter to compare with. Where there are no drive letters
// it leaves 0xEE in its byte, and functions 21 and 22 must then leave 0xEE in theirs while still
// returning 0, so the same comparison serves both platforms.
TEST_F(CliService, Functions21And22GiveTheDriveLetterOfFunction5WithResult0) {
  uint8_t result = 0xEE;
  uint8_t five = 0xEE;
  int32_t five_value = cli_service(&result, 5, &five);
  for (uint8_t f : {21, 22}) {
    uint8_t letter = 0xEE;
    result = 0xEE;
    EXPECT_EQ(cli_service(&result, f, &letter), 0) << "function " << static_cast<int>(f);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(letter, five) << "function " << static_cast<int>(f);
  }
#ifdef _WIN32
  EXPECT_EQ(five_value, 0);
  EXPECT_TRUE(five >= 'A' && five <= 'Z') << static_cast<int>(five);
#else
  (void)five_value;  // no drive letters here: function 5 fails and stores none
#endif
}

// The order of the calls matters: function 4 measures the area and must run before function 3,
// which hands the text over and empties it.
TEST_F(CliService, CommandLineAreaFunctions) {
  std::string block = counted("  new words");
  uint8_t result = 0xEE;
  EXPECT_EQ(cli_service(&result, 2, reinterpret_cast<uint8_t*>(&block[0])), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(command_line_area(), "  new words");
  uint8_t length = 0;
  cli_service(&result, 4, &length);
  // The text has 11 characters, two of them leading spaces, which leaves 9.
  EXPECT_EQ(length, 9) << "without the leading spaces";
  uint8_t field[16];
  // Byte 0 tells function 3 how much room follows it. The 11 characters go in from byte 1 and 3
  // spaces fill the field up to 14.
  field[0] = 14;
  cli_service(&result, 3, field);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field + 1), 14), "  new words   ");
  EXPECT_EQ(command_line_area(), "") << "function 3 empties the area";
  // 255 is the longest text a single length byte can announce, and it must arrive uncut.
  std::string longest = counted(std::string(255, 'x'));
  EXPECT_EQ(cli_service(&result, 2, reinterpret_cast<uint8_t*>(&longest[0])), 0);
  EXPECT_EQ(command_line_area().size(), 255u);
}

// Declared ahead of its definition because the program descriptors in the next tests take its
// address.
int32_t returns_0(int32_t, void**);

// The switch area has 33 bytes: 0 to 31 mirror the numbered switches and 32 holds bit 0 of the
// upper-case D switch.
TEST_F(CliService, EnteringAProgramCopiesTheNumberedSwitchesAndTheDebugBitIntoItsArea) {
  // Static because the static descriptor keeps this address; an automatic array would be gone when
  // the test runs a second time in the same process.
  static uint8_t area[33];
  // Filling with 0xEE proves that entry writes all 33 bytes, including those that must become 0.
  std::memset(area, 0xEE, sizeof area);
  static const ProgramDescriptor program = {"ENTRY-SWITCHES", &returns_0, 0, nullptr,
                                            nullptr, nullptr, true, area};
  std::memset(switches().numbered, 0, sizeof switches().numbered);
  switches().numbered[5] = 1;
  switches().numbered[31] = 1;
  switches().upper['D' - 'A'] |= 1;
  {
    // Constructing the activation is what fills the area, so the switches have to be set before
    // this line.
    ProgramActivation entered(program, 0, nullptr);
    uint8_t expected[33] = {};
    expected[5] = expected[31] = expected[32] = 1;
    EXPECT_EQ(std::memcmp(area, expected, sizeof area), 0);
  }
  switches().numbered[5] = 0;
  // Clears bit 0 alone; the other bits of the D switch keep their values.
  switches().upper['D' - 'A'] &= static_cast<uint8_t>(~1u);
  ProgramActivation again(program, 0, nullptr);
  EXPECT_EQ(area[5], 0) << "each entry copies them afresh";
  EXPECT_EQ(area[32], 0);
}

// Functions 11 and 12 write and read the 33-byte form, 13 writes the 26 upper-case letters, and 64
// works on part of them. The activation must stay alive throughout, because the functions that
// change switches also update the area of the program that is active.
TEST_F(CliService, SwitchFunctions) {
  static uint8_t own_switches[33];
  static const ProgramDescriptor with_switches = {"OWN-SWITCHES", &returns_0, 0, nullptr,
                                                  nullptr, nullptr, true, own_switches};
  ProgramActivation caller(with_switches, 0, nullptr);
  uint8_t result = 0xEE;
  uint8_t numbered[33];
  // Odd switches are on and even ones off, so a copy shifted by one place would not compare equal.
  for (int i = 0; i < 32; ++i) numbered[i] = static_cast<uint8_t>(i & 1);
  numbered[32] = 1;
  EXPECT_EQ(cli_service(&result, 11, numbered), 0);
  uint8_t back[33] = {};
  cli_service(&result, 12, back);
  EXPECT_EQ(std::memcmp(back, numbered, 33), 0);
  EXPECT_EQ(std::memcmp(own_switches, numbered, 33), 0) << "the caller's switch area follows";
  // Byte 32 of the block was 1, and it lands in bit 0 of D.
  EXPECT_TRUE(switch_bit('D', 0));
  uint8_t letters[26];
  // Gives each letter its own value: A is 0x80, D is 0x83 and Z is 0x99. D therefore still has bit
  // 0 set, which the later sub-function 3 call has to clear.
  for (int i = 0; i < 26; ++i) letters[i] = static_cast<uint8_t>(0x80 | i);
  cli_service(&result, 13, letters);
  EXPECT_EQ(switches().upper[25], 0x80 | 25);
  // Function 64: sub-function, length, data.
  uint8_t block[40] = {0, 3};
  cli_service(&result, 64, block);
  // Sub-function 0 with length 3 returns A, B and C as 0x80, 0x81 and 0x82 in bytes 2 to 4,
  // leaving byte 5 as it was.
  EXPECT_EQ(block[2], 0x80);
  EXPECT_EQ(block[4], 0x82);
  EXPECT_EQ(block[5], 0) << "only n bytes";
  // Sub-function 3 with three data bytes: the first, 0, goes to bit 0 of D and the next two, both
  // 1, go to numbered switches 0 and 1. Switch 0 was off until now, so its change is visible, and
  // the length of 3 stops the call before switch 2.
  uint8_t set_d[6] = {3, 3, 0, 1, 1};
  cli_service(&result, 64, set_d);
  EXPECT_FALSE(switch_bit('D', 0));
  EXPECT_EQ(switches().numbered[0], 1);
  EXPECT_EQ(switches().numbered[1], 1);
  EXPECT_EQ(switches().numbered[2], 0) << "numbered 2 keeps its value";
  EXPECT_EQ(own_switches[0], 1);
  EXPECT_EQ(own_switches[32], 0);
  // An unknown sub-function, here 9, still returns 0 and leaves the data byte alone.
  uint8_t nothing[3] = {9, 1, 0x55};
  EXPECT_EQ(cli_service(&result, 64, nothing), 0);
  EXPECT_EQ(nothing[2], 0x55);
}

// Here the block is not null, so the 1 from functions 1 and 69 cannot come from a missing block.
// The returned values of 1, 28, 60 and 61 are checked here too, which the null block test does not
// do.
TEST_F(CliService, NoActionAndUnavailableFunctions) {
  uint8_t result = 0xEE;
  uint8_t block[300] = {};
  for (uint8_t f : {28, 60, 61, 21, 22}) {
    result = 0xEE;
    EXPECT_EQ(cli_service(&result, f, block), 0) << int(f);
    EXPECT_EQ(result, 0) << int(f);
  }
  for (uint8_t f : {1, 69}) {
    result = 0xEE;
    EXPECT_EQ(cli_service(&result, f, block), 1) << int(f);
    EXPECT_EQ(result, 1) << int(f);
  }
}

// Function 9 stores one byte and 10 fetches it; 25 stores a counted text and 24 fetches it.
TEST_F(CliService, CommunicationAreaFunctions) {
  uint8_t result = 0xEE;
  uint8_t one = 0x42;
  EXPECT_EQ(cli_service(&result, 9, &one), 0);
  // Cleared so that the 0x42 found afterwards must have come from function 10.
  one = 0;
  EXPECT_EQ(cli_service(&result, 10, &one), 0);
  EXPECT_EQ(one, 0x42);
  uint8_t write[4] = {3, 'a', 'b', 'c'};
  EXPECT_EQ(cli_service(&result, 25, write), 0);
  // For reading, byte 0 is the room available, 80, which with the byte itself makes the 81 of the
  // array.
  uint8_t read[81] = {80};
  EXPECT_EQ(cli_service(&result, 24, read), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(read + 1), 3), "abc");
}

// The steps build on each other: function 17 moves a to b, function 23 reads b's details, and
// function 18 then deletes b so that function 23 can be seen to fail.
TEST_F(CliService, FileFunctions) {
  qxtest::TempDir dir;
  std::string a = dir.file("a.txt"), b = dir.file("b.txt");
  qxtest::write_file(a, "12345");
  // The second name starts directly after the last character of the first; the length bytes are
  // all that separates them.
  std::string names = counted(a) + counted(b);
  uint8_t result = 0xEE;
  EXPECT_EQ(cli_service(&result, 17, reinterpret_cast<uint8_t*>(&names[0])), 0);
  EXPECT_EQ(qxtest::read_file(b), "12345");
  EXPECT_EQ(cli_service(&result, 17, reinterpret_cast<uint8_t*>(&names[0])), 1) << "a is gone";

  // Function 23: the FCD's file's date, time and size in the 8-byte result.
  fh::Fcd fcd{};
  // The name carries a trailing space that its length includes, and the file must be found all the
  // same. The FCD only points at this string, so it has to outlive the calls.
  std::string name = b + " ";
  store_be16(fcd.name_length, static_cast<uint16_t>(name.size()));
  fcd.file_name = &name[0];
  platform::set_modified_time(b, {1995, 3, 3, 14, 5, 10});
  uint8_t wide[8] = {};
  // Function 23 writes 8 bytes through the result pointer, so the one-byte result of the other
  // calls would be overrun.
  EXPECT_EQ(cli_service(wide, 23, reinterpret_cast<uint8_t*>(&fcd)), 0);
  // The date packs years since 1980, month and day: 1995 gives 15, and with 3 and 3 the word is
  // 0x1E63.
  EXPECT_EQ(load_be16(wide), (15 << 9) | (3 << 5) | 3);
  // Seconds are stored halved, so 14:05:10 ends in 5.
  EXPECT_EQ(load_be16(wide + 2), (14 << 11) | (5 << 5) | 5);
  EXPECT_EQ(load_be32(wide + 4), 5u);

  std::string gone = counted(b);
  EXPECT_EQ(cli_service(&result, 18, reinterpret_cast<uint8_t*>(&gone[0])), 0);
  EXPECT_EQ(cli_service(wide, 23, reinterpret_cast<uint8_t*>(&fcd)), 1);
  EXPECT_EQ(wide[0], 1) << "only the first byte is set when the file cannot be read";

  // Byte 0 gives the room of 255 going in and must be greater than 0 coming back.
  uint8_t cwd[256] = {255, ' '};
  EXPECT_EQ(cli_service(&result, 7, cwd), 0);
  EXPECT_GT(cwd[0], 0);
}

int32_t returns_0(int32_t, void**) { return 0; }

// The lookups report in opposite senses: function 32 returns 1 for a program it finds, whereas 15
// and 42 return 0. Function 32 also stores its answer as two bytes, high byte first, hence the
// wider result.
TEST_F(CliService, FindingProgramsAndParameterCounts) {
  add_program_entry("CLI-FINDABLE", kEntryCode, reinterpret_cast<void*>(&returns_0));
  uint8_t result[2] = {0xEE, 0xEE};
  std::string found = counted("CLI-FINDABLE");
  std::string missing = counted("CLI-MISSING");
  EXPECT_EQ(cli_service(result, 32, reinterpret_cast<uint8_t*>(&found[0])), 1);
  EXPECT_EQ(load_be16(result), 1);
  EXPECT_EQ(cli_service(result, 32, reinterpret_cast<uint8_t*>(&missing[0])), 0);
  EXPECT_EQ(load_be16(result), 0);
  EXPECT_EQ(cli_service(result, 42, reinterpret_cast<uint8_t*>(&found[0])), 0);
  EXPECT_EQ(cli_service(result, 42, reinterpret_cast<uint8_t*>(&missing[0])), 1);
  EXPECT_EQ(cli_service(result, 15, reinterpret_cast<uint8_t*>(&found[0])), 0);

  uint8_t count = 0xEE;
  // The counts below need an empty activation stack; one left over from elsewhere would make
  // function 16 report its parameters.
  EXPECT_EQ(current_activation(), nullptr);
  cli_service(result, 16, &count);
  EXPECT_EQ(count, 0) << "no program is active";
  static const LinkageItem items[] = {{4, 0}, {4, 0}};
  static const ProgramDescriptor two = {"TWO-ITEMS", &returns_0, 2, items, nullptr, nullptr, true, nullptr};
  int a = 0, b = 0, c = 0;
  void* params[3] = {&a, &b, &c};
  ProgramActivation outer(two, 3, params);
  cli_service(result, 16, &count);
  EXPECT_EQ(count, 2) << "the smaller of the caller's 3 and the program's 2";
  // One parameter passed against two linkage items gives 1. This activation sits on top of the
  // outer one, and being declared later it is also removed first.
  ProgramActivation inner(two, 1, params);
  cli_service(result, 16, &count);
  EXPECT_EQ(count, 1);
  // Function 37: the caller of the given activation.
  uint8_t id[4];
  uint8_t caller[4] = {};
  // Function 37 takes an activation's identifier as four bytes, high byte first, and puts the
  // caller's identifier in the result in the same form, so four bytes are passed as the result.
  store_be32(id, inner.record().identifier);
  cli_service(caller, 37, id);
  EXPECT_EQ(load_be32(caller), outer.record().identifier);
  store_be32(id, outer.record().identifier);
  cli_service(caller, 37, id);
  EXPECT_EQ(load_be32(caller), 0u) << "the outer activation has no caller";
}

// The hooks are plain functions without an argument, so they record their calls in a global that
// the test clears first.
std::string g_console_log;
void save_console() { g_console_log += "save "; }
void restore_console() { g_console_log += "restore"; }

// Function 59 takes a NUL-terminated command and function 35 a counted one. Both give the exit
// status as value and result byte, and function 19 then reads the last status as two bytes.
TEST_F(CliService, CommandsStoreTheirStatus) {
  uint8_t result = 0xEE;
  g_console_log.clear();
  layer_services().command_console_save = save_console;
  layer_services().command_console_restore = restore_console;
  std::string command = "exit 3";
  EXPECT_EQ(cli_service(&result, 59, reinterpret_cast<uint8_t*>(&command[0])), 3);
  EXPECT_EQ(result, 3);
  replace_command_line_area("");
  std::string counted_command = counted("exit 4");
  EXPECT_EQ(cli_service(&result, 35, reinterpret_cast<uint8_t*>(&counted_command[0])), 4);
  uint8_t status[2];
  cli_service(&result, 19, status);
  EXPECT_EQ(load_be16(status), 4);
  EXPECT_EQ(g_console_log, "save restore") << "only function 35 saves the console state";
  // The hooks live in a table shared by the whole process, which the fixture does not restore.
  layer_services().command_console_save = nullptr;
  layer_services().command_console_restore = nullptr;
}

// The options are bits of FCD byte 33. Functions 46 and 48 together turn on 0x06, and 47 takes
// 0x02 away again. A refused call returns 1 and leaves the byte as it is.
TEST_F(CliService, LineSequentialOptionBitsOfTheFcd) {
  uint8_t result = 0;
  uint8_t fcd[100] = {};
  fcd[5] = 0;  // line sequential
  fcd[7] = 0;  // open for input
  EXPECT_EQ(cli_service(&result, 46, fcd), 0);
  EXPECT_EQ(cli_service(&result, 48, fcd), 0);
  EXPECT_EQ(fcd[33], 0x06);
  EXPECT_EQ(cli_service(&result, 47, fcd), 0);
  EXPECT_EQ(fcd[33], 0x04);
  fcd[7] = 0x80;  // closed
  EXPECT_EQ(cli_service(&result, 49, fcd), 1);
  EXPECT_EQ(fcd[33], 0x04);
  fcd[5] = 1;  // record sequential: only 52 and 53 still work
  EXPECT_EQ(cli_service(&result, 46, fcd), 1);
  // The FCD is now both record sequential and marked closed, yet 52 adds 0x08 to the 0x04 already
  // there and 53 removes it.
  EXPECT_EQ(cli_service(&result, 52, fcd), 0);
  EXPECT_EQ(fcd[33], 0x0C);
  EXPECT_EQ(cli_service(&result, 53, fcd), 0);
  EXPECT_EQ(fcd[33], 0x04);
}

// All three entries are flagged internal, but only HIDDEN-HELPER disappears from the copy while
// lower-case switch e is off.
TEST_F(CliService, WorkingCopyHidesInternalEntriesWithoutSwitchE) {
  add_program_entry("HIDDEN-HELPER", kEntryCode | kEntryInternal, reinterpret_cast<void*>(&returns_0));
  add_program_entry("CBL_VISIBLE_HELPER", kEntryCode | kEntryInternal,
                    reinterpret_cast<void*>(&returns_0));
  add_program_entry("qX_visible_helper", kEntryCode | kEntryInternal,
                    reinterpret_cast<void*>(&returns_0));
  switches().lower['e' - 'a'] = 0;
  make_working_copy();
  EXPECT_EQ(find_program_entry("HIDDEN-HELPER", kRequestCall), nullptr);
  EXPECT_NE(find_program_entry("CBL_VISIBLE_HELPER", kRequestCall), nullptr);
  EXPECT_NE(find_program_entry("qX_visible_helper", kRequestCall), nullptr);
  switches().lower['e' - 'a'] = 1;
  // The copy is made again after the switch changes. HIDDEN-HELPER returns without being added a
  // second time, so hiding it had not removed it from the table itself.
  make_working_copy();
  EXPECT_NE(find_program_entry("HIDDEN-HELPER", kRequestCall), nullptr);
}

}  // namespace
