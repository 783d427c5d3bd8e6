/*
 * Checks the bytewise logic routines for their result in the target, their zero status and their
 * respect for the given length.
 */
#include <gtest/gtest.h>

#include "library/logic.h"

namespace {

struct LogicCase {
  const char* name;
  int32_t (*routine)(const uint8_t*, uint8_t*, uint32_t);
  uint8_t expected;
};

TEST(Logic, EachRoutineOnSourceF0AndTarget3C) {
  const LogicCase cases[] = {
      {"AND", CBL_AND, 0x30}, {"OR", CBL_OR, 0xFC},  {"XOR", CBL_XOR, 0xCC},
      {"EQ", CBL_EQ, 0x33},   {"IMP", CBL_IMP, 0x3F},
  };
  for (const LogicCase& c : cases) {
    // 0xF0 against 0x3C contains all four pairs of source and target bits, so one byte shows the
    // whole truth table. IMP, for example, is NOT source OR target: 0x0F | 0x3C = 0x3F.
    const uint8_t source[] = {0xF0, 0xF0};
    uint8_t target[] = {0x3C, 0x3C, 0x77};
    EXPECT_EQ(c.routine(source, target, 2), 0) << c.name;
    EXPECT_EQ(target[0], c.expected) << c.name;
    EXPECT_EQ(target[1], c.expected) << c.name;
    EXPECT_EQ(target[2], 0x77) << c.name << " wrote past the length";
  }
}

TEST(Logic, NotInvertsOnlyTheGivenLength) {
  uint8_t target[] = {0x0F, 0xA5, 0x11};
  EXPECT_EQ(CBL_NOT(target, 2), 0);
  EXPECT_EQ(target[0], 0xF0);
  EXPECT_EQ(target[1], 0x5A);
  EXPECT_EQ(target[2], 0x11);
  // With length 0 neither pointer may be read.
  EXPECT_EQ(CBL_AND(nullptr, nullptr, 0), 0);
}

}  // namespace
