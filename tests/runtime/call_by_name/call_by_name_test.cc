// Finding programs by name and by call number, the call-site cache, and
// libraries found by the library resolvers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/library.h"
#include "runtime/activation.h"
#include "runtime/call_by_name.h"
#include "runtime/cancel.h"
#include "runtime/chain.h"
#include "runtime/loaded_libraries.h"
#include "runtime/program_table.h"
#include "runtime/resolvers.h"
#include "runtime/run_unit.h"
#include "runtime/static_link_table.h"
#include "runtime/switches.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace qx::rt;

// The return values tell the tests which entry was reached; returns_count also shows that the
// parameter count arrives.
int32_t returns_1(int32_t, void**) { return 1; }
int32_t returns_2(int32_t, void**) { return 2; }
int32_t returns_3(int32_t, void**) { return 3; }
int32_t returns_count(int32_t count, void**) { return count; }

void* address_of(ProgramEntry e) { return reinterpret_cast<void*>(e); }

// Calls `name` through qXfindp with an ON EXCEPTION phrase: the target's
// value, or minus the call status when it was not found.
int32_t call(const std::string& name, CallSiteCache* cache = nullptr, int32_t count = 0,
             void** params = nullptr) {
  // Without a cache from the test, each call gets an empty one and has to look the name up.
  CallSiteCache local;
  // No target here returns -999, so a call that reports success without storing a value would show
  // up.
  int32_t value = -999;
  int32_t status = qXfindp(name.c_str(), 0, cache ? cache : &local, kCallOnException, count,
                           params, nullptr, &value);
  // A status is negated to keep it apart from the targets' values, which are zero or more.
  return status ? -status : value;
}

// SetUp and TearDown keep switch M from leaking between tests. Entries added to the program table
// are not taken out again here, so each test adds names that no other test uses.
class CallByName : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_initialised();
    saved_m_ = switches().upper['M' - 'A'];
    saved_case_ = case_sensitivity();
  }
  void TearDown() override { switches().upper['M' - 'A'] = saved_m_; }
  // Changes the lowest bit and leaves the others as they are: 0x40 becomes 0x41 when on.
  void set_m(bool on) {
    uint8_t& m = switches().upper['M' - 'A'];
    m = static_cast<uint8_t>(on ? (m | 1) : (m & ~1));
  }
  uint8_t saved_m_ = 0;
  bool saved_case_ = true;
};

// The conversion makes "A0A" of "1-A" and "B0B" of "2-B". Each of the three entries returns its
// own number, which shows whether the converted name or the written one was used.
TEST_F(CallByName, SwitchMLooksForTheConvertedNameFirst) {
  add_program_entry("1-A", kEntryCode, address_of(returns_1));
  add_program_entry("A0A", kEntryCode, address_of(returns_2));
  add_program_entry("2-B", kEntryCode, address_of(returns_3));
  set_m(true);
  EXPECT_EQ(call("1-A"), 2) << "A0A comes first";
  EXPECT_EQ(call("2-B"), 3) << "no B0B: the name as written";
  set_m(false);
  EXPECT_EQ(call("1-A"), 1);
}

// The stored name has exactly 30 characters. The 33 of the first call are cut to those 30 and
// match; the 29 of the second stay as they are and do not, so a shorter beginning is not enough.
TEST_F(CallByName, LongNameIsFoundUnderItsFirstThirtyCharacters) {
  add_program_entry("THIRTY-CHARACTERS-EXACTLY-ABCD", kEntryCode, address_of(returns_3));
  EXPECT_EQ(call("THIRTY-CHARACTERS-EXACTLY-ABCDEFG"), 3);
  EXPECT_EQ(call("THIRTY-CHARACTERS-EXACTLY-ABC"), -kCallStatusNotFound);
}

TEST_F(CallByName, NamesCompareInUpperCaseAndCountUpToAnAtSign) {
  // Mind the sense of this flag: true goes with names being folded, which both calls below rely
  // on.
  ASSERT_TRUE(case_sensitivity()) << "the default folds names";
  add_program_entry("MixedCase@8", kEntryCode, address_of(returns_2));
  EXPECT_EQ(call("MIXEDCASE"), 2);
  EXPECT_EQ(call("mixedcase"), 2);
}

TEST_F(CallByName, CallByNameFindsCodeOnlyCallNumbersFindBoth) {
  // Static because the table entry holds this address and is still there after the test returns.
  static int data_item = 0;
  add_program_entry("DATA-ONLY", kEntryData, &data_item);
  EXPECT_EQ(find_program("DATA-ONLY", kRequestCall).error, 173);
  EXPECT_EQ(find_program("DATA-ONLY", kRequestNumber).entry->address, &data_item);
  EXPECT_EQ(find_program("", kRequestCall).error, 104);
}

int g_resolver_calls = 0;
// Counts how often it is asked and returns an empty Resolution, so the lookup goes on and finds
// the target elsewhere.
Resolution counting_resolver(ProgramName*, uint32_t) {
  ++g_resolver_calls;
  return Resolution();
}

TEST_F(CallByName, SecondCallThroughTheSameSiteDoesNoLookup) {
  add_program_entry("CACHED-TARGET", kEntryCode, address_of(returns_count));
  // The resolver is asked even though the name is already in the program table, which makes its
  // counter a measure of lookups.
  ASSERT_EQ(register_resolver(counting_resolver, 0x10000, NameClass::kAny, 0), 0);
  g_resolver_calls = 0;
  CallSiteCache site;
  void* params[2] = {nullptr, nullptr};
  EXPECT_EQ(call("CACHED-TARGET", &site, 2, params), 2);
  EXPECT_EQ(g_resolver_calls, 1);
  // Passing 1 instead of 2 shows that the cache keeps the entry and not the arguments or the
  // result.
  EXPECT_EQ(call("CACHED-TARGET", &site, 1, params), 1);
  EXPECT_EQ(g_resolver_calls, 1) << "the cached entry is used";
  CallSiteCache other_site;
  EXPECT_EQ(call("CACHED-TARGET", &other_site), 0);
  EXPECT_EQ(g_resolver_calls, 2) << "another call site looks it up";
  // Left registered, it would be asked during the lookups of later tests too.
  unregister_resolver(counting_resolver);
}

TEST_F(CallByName, FailedCallSetsTheCallersCallStatus) {
  static const ProgramDescriptor caller_program = {"STATUS-CALLER", &returns_1, 0, nullptr,
                                                   nullptr, nullptr, true, nullptr};
  // Stands for the running program that makes the call; the failed call leaves its status here as
  // well as returning it.
  ProgramActivation self(caller_program, 0, nullptr);
  EXPECT_EQ(call("NO-SUCH-PROGRAM"), -kCallStatusNotFound);
  EXPECT_EQ(self.call_status(), kCallStatusNotFound);
  EXPECT_EQ(call_status_for(105), kCallStatusNoMemory);
  EXPECT_EQ(call_status_for(198), kCallStatusOther);
}

TEST_F(CallByName, CallNumberReachesItsRoutine) {
  // X"91" function 14: the 26 letter switches, switch A first.
  uint8_t saved[26];
  // All 26 switches are overwritten below, while TearDown puts back just switch M, so the test
  // saves and restores them itself.
  std::memcpy(saved, switches().upper, 26);
  // Each switch gets a different value, 0x40 for A up to 0x59 for Z, so the block also shows their
  // order.
  for (int i = 0; i < 26; ++i) switches().upper[i] = static_cast<uint8_t>(0x40 + i);
  // The result starts as 0xFF so that a stored 0 can be seen, and the block has one byte more than
  // the routine fills, to catch a write past the 26.
  uint8_t result = 0xFF, function = 14, block[27];
  std::memset(block, 0xEE, sizeof block);
  void* params[3] = {&result, &function, block};
  // A name of one byte such as 0x91 is taken as a call number; the result, the function and the
  // block are passed in that order.
  EXPECT_EQ(call("\x91", nullptr, 3, params), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(block[0], 0x40);
  EXPECT_EQ(block[25], 0x40 + 25);
  EXPECT_EQ(block[26], 0xEE) << "26 bytes only";
  std::memcpy(switches().upper, saved, 26);
  // A call number without a routine: 198 naming the routine looked for.
  FindResult missing = find_program("\xFE", kRequestCall);
  EXPECT_EQ(missing.error, 198);
  // The name ends in the call number written in hex, FE.
  EXPECT_EQ(missing.name, "_qXiD7FE");
}

TEST_F(CallByName, ChainNeedsAnActiveRunUnit) {
  ProgramTableEntry* e = add_program_entry("CHAIN-TARGET", kEntryCode, address_of(returns_1));
  // The target exists and is code, so the refusal is not about a program that could not be found.
  EXPECT_EQ(chain_allowed(e), 179);
}

// The test libraries lie beside this program (and in lower/).
std::string bin(const std::string& name) { return qxtest::program_dir() + "/" + name; }

TEST_F(CallByName, LoadingResolverFindsTheEntryUnderItsOwnName) {
  // Five dashes leave room for exactly the five letters the program writes; the zero after them
  // ends the string for the comparison.
  char field[6] = "-----";
  void* params[1] = {field};
  EXPECT_EQ(call("PRINTLIB", nullptr, 1, params), 11);
  EXPECT_STREQ(field, "UPPER");
  FindResult found = find_program("PRINTLIB", kRequestCall);
  ASSERT_TRUE(found.entry && found.entry->library);
  EXPECT_TRUE(found.entry->library->loaded_by_us);
}


TEST_F(CallByName, CancellingTheLastProgramOfALibraryFreesIt) {
  void* params[1] = {nullptr};
  ASSERT_EQ(call("PRINTLIB", nullptr, 1, params), 11);
  FindResult first = find_program("PRINTLIB", kRequestCall);
  ASSERT_TRUE(first.entry && first.entry->library);
  // The library and entry records are read again after the cancel. They are marked as freed and
  // removed but stay readable, so these pointers may still be used.
  LoadedLibrary* library = first.entry->library;
  EXPECT_EQ(cancel_program("PRINTLIB"), 0);
  EXPECT_TRUE(library->freed);
  EXPECT_TRUE(first.entry->removed) << "its entry left the program table";
  EXPECT_EQ(find_loaded_program(first.entry), nullptr);
  EXPECT_EQ(call("PRINTLIB", nullptr, 1, params), 11) << "a later CALL loads it again";
  // Cancelling a program that was never loaded counts as success.
  EXPECT_EQ(cancel_program("NEVER-LOADED-PROGRAM"), 0);
}

TEST_F(CallByName, StaticLinkTableOfAnotherExecutable) {
  static int item = 0;
  std::vector<uint8_t> table = build_link_table(
      {{kLinkCode, reinterpret_cast<const void*>(&returns_3), "_SHARED-FORM-PROG"},
       {kLinkData, &item, "_SHARED-FORM-DATA"}});
  // Handing over the same table twice must do no harm: the entries are still found afterwards with
  // their proper flags. Names in the table carry a leading underscore, which the lookups leave
  // out.
  _qXginitdat_dll(table.data());
  _qXginitdat_dll(table.data());
  EXPECT_EQ(call("SHARED-FORM-PROG"), 3);
  ProgramTableEntry* data = find_program("SHARED-FORM-DATA", kRequestNumber).entry;
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->address, &item);
  EXPECT_EQ(data->flags, kEntryData);
  EXPECT_EQ(find_program("SHARED-FORM-PROG", kRequestCall).entry->flags, kEntryCode);
}

TEST_F(CallByName, LibraryAlreadyInTheProcessIsUsedAndNeverFreed) {
  platform::LibraryHandle held = nullptr;
  // Loaded directly through the platform layer first, so that the runtime meets a library it did
  // not load itself.
  ASSERT_EQ(platform::load_library(bin("HELDLIB"), &held), platform::kOk);
  void* params[3] = {};
  EXPECT_EQ(call(bin("HELDLIB"), nullptr, 3, params), 103);
  FindResult found = find_program(bin("HELDLIB"), kRequestCall);
  ASSERT_TRUE(found.entry && found.entry->library);
  LoadedLibrary* library = found.entry->library;
  EXPECT_FALSE(library->loaded_by_us);
  const void* begin = nullptr;
  const void* end = nullptr;
  ASSERT_TRUE(platform::library_address_range(held, &begin, &end));
  auto at = reinterpret_cast<uintptr_t>(found.entry->address);
  EXPECT_TRUE(at >= reinterpret_cast<uintptr_t>(begin) && at < reinterpret_cast<uintptr_t>(end))
      << "the entry lies in the library's image, where CANCEL looks for its procedures";
  // For a library held by someone else, freed means that its entries have left the table. The
  // image stays mapped, so the symbol lookup below still gives the same address.
  release_all_libraries();
  EXPECT_TRUE(library->freed) << "its entries have left the table";
  EXPECT_EQ(platform::library_symbol(held, "HELDLIB"), reinterpret_cast<void*>(found.entry->address));
  // Gives up the test's own hold, last because the checks above need the image.
  platform::free_library(held);
}

TEST_F(CallByName, LibraryWithoutTheEntryGives198AndAnUnloadableFile174) {
  EXPECT_EQ(find_program(bin("NOENTRY"), kRequestCall).error, 198);
  qxtest::TempDir dir;
  // The file gets the name the platform uses for a library, so the loader finds it and fails on
  // its content; a file that is not there gives 173 instead.
  qxtest::write_file(platform::library_file_name(dir.file("BADLIB")), "not a library");
  EXPECT_EQ(find_program(dir.file("BADLIB"), kRequestCall).error, 174);
  EXPECT_EQ(find_program(dir.file("ABSENT"), kRequestCall).error, 173);
}

// The prefix that counts is PC_WIN_ in either case. PC_WINX lacks the second underscore, so it
// keeps its own name, joined with the directory and the extension.
TEST(LibraryNames, PrinterNamesGoToThePrinterLibrary) {
  EXPECT_EQ(library_file_for("", "PC_WIN_PRINT", ""), "qxprnt32");
  EXPECT_EQ(library_file_for("", "pc_win_x", ""), "qxprnt32");
  EXPECT_EQ(library_file_for("d/", "PC_WINX", ".dll"), "d/PC_WINX.dll");
  EXPECT_EQ(entry_point_forms("Print"), (std::vector<std::string>{"Print", "PRINT", "print"}));
}

}  // namespace
