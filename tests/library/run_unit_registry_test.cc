// The run-unit registry under names of the test's own, so that the
// machine-wide registry of running programs is not touched.
#include "library/run_unit_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "platform/fault.h"
#include "platform/process.h"

namespace {

using qx::lib::RegistryEntry;
using qx::lib::RunUnitRegistry;

// The process id keeps test programs that run at the same time from opening each other's registry.
std::string suffix() { return std::to_string(platform::process_id()); }

// The made-up process ids of these cases count as running unless they are
// listed as ended.
std::vector<uint32_t> g_ended;
// The registries below get this function as their check for running processes, so small numbers
// such as 1 or 2222 can serve as process ids. A case ends a process by adding its id to g_ended,
// even after the registry has been opened.
bool made_up_process_running(uint32_t pid) {
  return std::find(g_ended.begin(), g_ended.end(), pid) == g_ended.end();
}

// The names depend on the process id alone, so cases run in one process share them. A case that
// expects an empty registry therefore relies on nothing from an earlier case being left under
// these names.
class Registry : public ::testing::Test {
 protected:
  Registry() : area_("/SHAREMEM/QX_RU_TEST_" + suffix()), mutex_("/SEM32/QX_RU_TEST_" + suffix()) {
    // The list is global and outlives a case, so ids ended by an earlier case would otherwise
    // still count as ended here.
    g_ended.clear();
  }
  std::string area_, mutex_;
};

TEST_F(Registry, FreshRegistryHeader) {
  RunUnitRegistry r(area_, mutex_, made_up_process_running);
  ASSERT_EQ(r.open(), 0);
  // A second mapping of the same area reads the header as raw 32-bit words, so the case checks the
  // layout in shared memory and not the registry's own view of it. The last word, 200, equals the
  // number of entries a later case can fill.
  platform::SharedMemory view;
  ASSERT_EQ(platform::SharedMemory::open(area_, &view), platform::kOk);
  uint32_t header[5];
  std::memcpy(header, view.data(), sizeof header);
  EXPECT_EQ(header[0], 0u);
  EXPECT_EQ(header[1], 0u);
  EXPECT_EQ(header[2], 20u);
  EXPECT_EQ(header[3], 0u);
  EXPECT_EQ(header[4], 200u);
}

TEST_F(Registry, JoinAloneOrThroughAHandedOverEntry) {
  RunUnitRegistry parent(area_, mutex_, made_up_process_running), child(area_, mutex_, made_up_process_running);
  // The handle starts at 7 so that the 0 expected below proves that join writes it.
  uint32_t run_unit = 0, handle = 7;
  ASSERT_EQ(parent.join(1111, &run_unit, &handle), 0);
  EXPECT_EQ(run_unit, 1111u) << "a process on its own is its own run unit";
  EXPECT_EQ(handle, 0u);
  // The parent places its child (process 2222) in its run unit with a block.
  ASSERT_EQ(parent.add(2222, 1111, 0x1234), 0);
  // The join finds the entry the parent has already added, so the child gets run unit 1111 instead
  // of its own id 2222, and the handle 0x1234 moves from the entry to the caller.
  ASSERT_EQ(child.join(2222, &run_unit, &handle), 0);
  EXPECT_EQ(run_unit, 1111u);
  EXPECT_EQ(handle, 0x1234u);
  RegistryEntry e;
  ASSERT_TRUE(parent.find(2222, &e));
  EXPECT_EQ(e.handle, 0u) << "the handle is taken out of the entry";
  EXPECT_EQ(e.reserved, 0u);
  // Two entries, not three: joining through an entry that is already there uses it and adds none.
  EXPECT_EQ(parent.count(), 2u);
  uint32_t again = 0;
  ASSERT_EQ(child.join(2222, &again, &handle), 0);
  EXPECT_EQ(handle, 0u) << "a handle is handed over once";

  // The result of leave tells whether an entry was removed, so the second call gives false. The
  // parent's entry must survive although both belong to run unit 1111.
  EXPECT_TRUE(child.leave(2222));
  EXPECT_FALSE(child.leave(2222));
  EXPECT_FALSE(parent.find(2222, &e));
  EXPECT_TRUE(parent.find(1111, &e));
  EXPECT_EQ(parent.count(), 1u);
}

TEST_F(Registry, TwoHundredEntriesThenError105AndFreedEntriesAreReused) {
  RunUnitRegistry r(area_, mutex_, made_up_process_running);
  uint32_t run_unit, handle;
  for (uint32_t pid = 1; pid <= 200; ++pid) ASSERT_EQ(r.join(pid, &run_unit, &handle), 0) << pid;
  EXPECT_EQ(r.count(), 200u);
  EXPECT_EQ(r.join(201, &run_unit, &handle), qx::lib::kRegistryMemoryFailed);
  // This works in a full registry because process 150 needs no new entry.
  EXPECT_EQ(r.join(150, &run_unit, &handle), 0) << "a process already there still joins";
  // The two entries are freed out of order and away from the ends. That makes room for exactly 201
  // and 202, and 203 fails again.
  ASSERT_TRUE(r.leave(100));
  ASSERT_TRUE(r.leave(7));
  EXPECT_EQ(r.join(201, &run_unit, &handle), 0);
  EXPECT_EQ(r.join(202, &run_unit, &handle), 0);
  EXPECT_EQ(r.join(203, &run_unit, &handle), qx::lib::kRegistryMemoryFailed);
  // These are the first and last of the original ids, the neighbours of the freed entry 100, and
  // the two newcomers. Reusing a freed entry must not disturb the others.
  for (uint32_t pid : {1u, 99u, 101u, 200u, 201u, 202u}) {
    RegistryEntry e;
    EXPECT_TRUE(r.find(pid, &e)) << pid;
    EXPECT_EQ(e.run_unit, pid);
  }
}

TEST_F(Registry, EntriesOfEndedProcessesAreDroppedWhenAProcessJoins) {
  RunUnitRegistry r(area_, mutex_, made_up_process_running);
  uint32_t run_unit, handle;
  for (uint32_t pid = 1; pid <= 200; ++pid) ASSERT_EQ(r.join(pid, &run_unit, &handle), 0) << pid;
  // Killed, none of them left; every start would now fail with 105.
  for (uint32_t pid = 1; pid <= 200; pid += 2) g_ended.push_back(pid);
  EXPECT_EQ(r.join(201, &run_unit, &handle), 0);
  // Of 200 entries the 100 odd ones are dropped and 201 is added, which makes 101.
  EXPECT_EQ(r.count(), 101u);
  RegistryEntry e;
  EXPECT_FALSE(r.find(1, &e));
  EXPECT_TRUE(r.find(2, &e));
  EXPECT_TRUE(r.find(201, &e));
  // These 99 joins bring the 101 entries back to 200, so the next one has no room and no ended
  // process to replace.
  for (uint32_t pid = 202; pid <= 300; ++pid) EXPECT_EQ(r.join(pid, &run_unit, &handle), 0) << pid;
  EXPECT_EQ(r.join(301, &run_unit, &handle), qx::lib::kRegistryMemoryFailed)
      << "200 running processes still fill it";
}

TEST_F(Registry, ProcessesAreToldRunningByTheOs) {
  // The other cases use the made-up check, so here the platform's own check is called directly.
  EXPECT_TRUE(platform::process_exists(platform::process_id()));
  EXPECT_FALSE(platform::process_exists(0));
  EXPECT_FALSE(platform::process_exists(0x7FFFFFF0u));
}

TEST_F(Registry, CreationFailuresGiveTheirErrorNumbers) {
  {
    RunUnitRegistry r(area_, mutex_, made_up_process_running);
    // Each block has its own registry and its own fault, so the error number can be traced to the
    // mutex here and to the shared memory in the next block.
    platform::ScopedFault no_mutex(platform::FaultPoint::kMutex,
                                   {platform::kErrorAccessDenied, 0, 1});
    EXPECT_EQ(r.open(), qx::lib::kRegistryMutexFailed);
  }
  {
    RunUnitRegistry r(area_, mutex_, made_up_process_running);
    platform::ScopedFault no_memory(platform::FaultPoint::kSharedMemory,
                                    {platform::kErrorNotEnoughMemory, 0, 1});
    EXPECT_EQ(r.open(), 105);
  }
  RunUnitRegistry first(area_, mutex_, made_up_process_running), second(area_, mutex_, made_up_process_running);
  // The first registry must be open before the fault is set, so that the area exists. The second
  // then fails while opening an existing area and reports 200, not the 105 of a failed creation.
  ASSERT_EQ(first.open(), 0);
  platform::ScopedFault no_map(platform::FaultPoint::kSharedMemory,
                               {platform::kErrorAccessDenied, 0, 1});
  EXPECT_EQ(second.open(), 200) << "an existing registry that cannot be mapped";
  EXPECT_FALSE(second.is_open());
}

}  // namespace
