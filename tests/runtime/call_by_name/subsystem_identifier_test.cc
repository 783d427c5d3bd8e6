// Subsystem identifiers once the 16-bit counter has wrapped.
#include <gtest/gtest.h>

#include "library/subsystem.h"
#include "runtime/loaded_programs.h"
#include "runtime/program_table.h"

namespace {

using namespace qx;

int32_t member(int32_t, void**) { return 0; }

// Identifiers count as held while a loaded program's subsystem field contains them, so the test
// sets these fields by hand.
TEST(SubsystemIdentifiers, CountUpThenSkipValuesStillHeldAfterTheWrap) {
  lib::reset_subsystem_identifiers();
  EXPECT_EQ(lib::next_subsystem_identifier(), 1);
  EXPECT_EQ(lib::next_subsystem_identifier(), 2);

  rt::LoadedProgram* one = rt::loaded_program_for(
      rt::add_program_entry("SUBSYSTEM-MEMBER-1", rt::kEntryCode, reinterpret_cast<void*>(&member)));
  rt::LoadedProgram* two = rt::loaded_program_for(
      rt::add_program_entry("SUBSYSTEM-MEMBER-2", rt::kEntryCode, reinterpret_cast<void*>(&member)));
  one->subsystem = 1;
  two->subsystem = 2;
  // The argument is the last value given out, which makes 65535 the next one.
  lib::reset_subsystem_identifiers(65534);
  EXPECT_EQ(lib::next_subsystem_identifier(), 65535);
  EXPECT_EQ(lib::next_subsystem_identifier(), 3) << "wrapped: 0 skipped, 1 and 2 held";
  EXPECT_EQ(lib::next_subsystem_identifier(), 4) << "the first free value after the previous";
  two->subsystem = 0;
  // Starting again from 65535, 0 is skipped and 1 is held, but 2 has just been released.
  lib::reset_subsystem_identifiers(65535);
  EXPECT_EQ(lib::next_subsystem_identifier(), 2);
  one->subsystem = 0;
  // The records belong to a process-wide list, so they are released and unlinked.
  rt::unlink_loaded_program(one);
  rt::unlink_loaded_program(two);
}

}  // namespace
