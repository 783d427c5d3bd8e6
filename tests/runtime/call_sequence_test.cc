// The generic call sequence and the binding of parameters to a program's
// linkage items.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/activation.h"
#include "runtime/call_sequence.h"

namespace {

using namespace qx::rt;

// The words the callee received, as it sees them.
void* g_words[8];
size_t g_words_to_copy = 0;  // how many words the caller is known to pass
int32_t g_count;
// Copies g_words_to_copy words rather than count, because a by-value item can take more than one
// word. The number must not exceed the 8 that g_words holds. The 5 returned lets a test see that
// the caller gets the callee's value.
int32_t record_words(int32_t count, void** params) {
  g_count = count;
  std::memcpy(g_words, params, g_words_to_copy * sizeof(void*));
  return 5;
}

TEST(GenericCall, ByValueItemsArriveAsTheirContentInWholeWords) {
  char reference[4] = "ref";
  uint32_t small = 0x11223344;
  uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint16_t two = 0x5566;
  void* params[4] = {reference, &small, eight, &two};
  const LinkageItem d[] = {{3, 0}, {4, kByValue}, {8, kByValue}, {2, kByValue}};
  ParameterDescriptions descriptions{4, d};
  // One word for the address, one for small, two for eight and one for two make 5.
  g_words_to_copy = 5;
  EXPECT_EQ(generic_call(record_words, 4, params, &descriptions), 5);
  EXPECT_EQ(g_count, 4) << "the count of parameters, not of words";
  EXPECT_EQ(g_words[0], static_cast<void*>(reference));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(g_words[1]), 0x11223344u);
  EXPECT_EQ(std::memcmp(&g_words[2], eight, 8), 0) << "8 bytes take two words";
  EXPECT_EQ(reinterpret_cast<uintptr_t>(g_words[4]), 0x5566u) << "2 bytes take one word";
  // Without descriptions every parameter is passed as the address it is.
  g_words_to_copy = 2;
  EXPECT_EQ(generic_call(record_words, 2, params), 5);
  EXPECT_EQ(g_words[1], static_cast<void*>(&small));
}

// The by-value item in the middle takes words 1 and 2, so the third item has to be found in word 3
// and not in word 2.
const LinkageItem kItems[] = {{1, 0}, {8, kByValue}, {4, 0}};
// Binder needs its descriptor and the descriptor needs binder's address. The extern allows the
// const object to be named before it is initialised.
extern const ProgramDescriptor kBinder;
void* g_bound[3];
uint8_t g_value[8];
int32_t g_received;
// Copies what it was given into globals, as the activation ends when this function returns and the
// tests look only afterwards.
int32_t binder(int32_t count, void** params) {
  ProgramActivation self(kBinder, count, params);
  for (uint32_t i = 0; i < 3; ++i) g_bound[i] = self.item(i);
  // The words of a by-value item live only during the call.
  std::memset(g_value, 0, sizeof g_value);
  // The item is null when the caller passed too few parameters; g_value then stays zero.
  if (self.item(1)) std::memcpy(g_value, self.item(1), sizeof g_value);
  g_received = self.received();
  EXPECT_EQ(current_activation(), &self.record());
  return 0;
}
const ProgramDescriptor kBinder = {"BINDER", &binder, 3, kItems, nullptr, nullptr, true, nullptr};

TEST(ProgramActivation, BindsAsManyItemsAsBothSidesHaveAndPopsOnReturn) {
  char flag = 'F';
  uint8_t value[8] = {9, 8, 7, 6, 5, 4, 3, 2};
  int last = 0;
  void* params[3] = {&flag, value, &last};
  const LinkageItem d[] = {{1, 0}, {8, kByValue}, {4, 0}};
  ParameterDescriptions descriptions{3, d};
  generic_call(binder, 3, params, &descriptions);
  EXPECT_EQ(g_bound[0], static_cast<void*>(&flag));
  ASSERT_NE(g_bound[1], nullptr);
  EXPECT_EQ(std::memcmp(g_value, value, 8), 0) << "the by-value item's words";
  EXPECT_EQ(g_bound[2], static_cast<void*>(&last)) << "after the two words of item 2";
  EXPECT_EQ(g_received, 3);
  EXPECT_EQ(current_activation(), nullptr);
  // The same parameters with a count of 1: the first item alone is bound, although the
  // descriptions still cover three.
  generic_call(binder, 1, params, &descriptions);
  EXPECT_EQ(g_bound[0], static_cast<void*>(&flag));
  EXPECT_EQ(g_bound[1], nullptr) << "not passed";
  EXPECT_EQ(g_received, 1);
}

// Either condition alone is enough for a refusal. The cancel flag is cleared before
// must_not_return is set, so that the last check depends on the record alone and no later test
// inherits the flag.
TEST(ProgramActivation, CheckExitRefusesANormalReturnDuringACancelOrWhenAsked) {
  static const ProgramDescriptor plain = {"PLAIN", &record_words, 0, nullptr, nullptr, nullptr,
                                          true, nullptr};
  g_words_to_copy = 0;
  ProgramActivation self(plain, 0, nullptr);
  EXPECT_EQ(_qXgprogcheckexit(&self.record()), 0);
  set_cancel_in_progress(true);
  EXPECT_NE(_qXgprogcheckexit(&self.record()), 0);
  set_cancel_in_progress(false);
  self.record().must_not_return = true;
  EXPECT_NE(_qXgprogcheckexit(&self.record()), 0);
}

}  // namespace
