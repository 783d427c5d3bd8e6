// Named shared memory and mutexes: within this process, shared with another
// process, and gone once the last process lets go (nothing left in
// /dev/shm on Linux).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/process.h"
#include "platform/shared_memory.h"
#include "tests/platform/helper_client.h"
#include "tests/support/dev_shm.h"

namespace {

using namespace platform;

// Names no other test process uses.
std::string unique(const char* kind) {
  // The counter keeps names apart within one process, the process id between processes that run at
  // the same time.
  static std::atomic<int> counter{0};
  char buf[64];
  std::snprintf(buf, sizeof buf, "/%s/QXTEST/%08X-%d", kind, process_id(), counter++);
  return buf;
}

using qxtest::in_dev_shm;

TEST(SharedMemory, ACreatedAreaIsZeroAndSeenByEveryOpenOfItsName) {
  const std::string name = unique("SHAREMEM");
  SharedMemory first;
  // Starts as true so that the check below shows that create stored false.
  bool existed = true;
  ASSERT_EQ(SharedMemory::create(name, 6000, &first, &existed), kOk);
  EXPECT_FALSE(existed);
#ifndef _WIN32
  EXPECT_TRUE(in_dev_shm(name));  // under the documented name
#endif
  // The 6000 bytes asked for round up to two pages of 4096.
  ASSERT_EQ(first.size(), 8192u);  // whole pages
  const char* bytes = static_cast<const char*>(first.data());
  EXPECT_EQ(std::count(bytes, bytes + first.size(), '\0'), 8192);
  std::memcpy(first.data(), "hello", 5);

  SharedMemory second;
  ASSERT_EQ(SharedMemory::create(name, 100, &second, &existed), kOk);
  EXPECT_TRUE(existed);
  EXPECT_EQ(second.size(), 8192u);  // the existing size holds
  EXPECT_EQ(std::memcmp(second.data(), "hello", 5), 0);
  SharedMemory third;
  ASSERT_EQ(SharedMemory::open(name, &third), kOk);
  // Offset 8000 lies past the 6000 bytes first asked for, so this shows that the rest of the last
  // page is shared as well.
  std::memcpy(static_cast<char*>(third.data()) + 8000, "end", 3);
  EXPECT_EQ(std::memcmp(static_cast<char*>(first.data()) + 8000, "end", 3), 0);
}

// The name lasts as long as one holder does: after the creator closes, a second handle keeps the
// area alive and a third can still open it by name. Only when those two have closed as well does
// an open fail.
TEST(SharedMemory, AnAreaIsGoneWhenItsLastHolderClosesIt) {
  const std::string name = unique("SHAREMEM");
  SharedMemory area;
  EXPECT_EQ(SharedMemory::open(name, &area), kErrorFileNotFound);
  EXPECT_FALSE(area.is_open());
  ASSERT_EQ(SharedMemory::create(name, 4096, &area), kOk);
  SharedMemory other;
  ASSERT_EQ(SharedMemory::open(name, &other), kOk);
  area.close();
  EXPECT_EQ(std::memcmp(other.data(), "\0\0\0", 3), 0);  // still mapped, still there
  SharedMemory again;
  EXPECT_EQ(SharedMemory::open(name, &again), kOk);
  again.close();
  other.close();
  EXPECT_EQ(SharedMemory::open(name, &again), kErrorFileNotFound);
  EXPECT_FALSE(in_dev_shm(name));
}

TEST(SharedMemory, MappingsAndMutexesShareOneNameSpace) {
  const std::string name = unique("SEM32");
  SharedMemory area;
  ASSERT_EQ(SharedMemory::create(name, 4096, &area), kOk);
  NamedMutex mutex;
  // The name is taken by a mapping that is still open, so create reports an error instead of
  // making a mutex beside it.
  EXPECT_EQ(NamedMutex::create(name, false, &mutex), kErrorInvalidHandle);
  EXPECT_FALSE(mutex.is_open());
}

TEST(NamedMutex, OwnershipNestsAndOnlyTheOwnerReleases) {
  const std::string name = unique("SEM32");
  NamedMutex m;
  EXPECT_EQ(NamedMutex::open(name, &m), kErrorFileNotFound);
  bool existed = true;
  // Creating with true counts as the first ownership and the wait below as the second, so two
  // releases succeed and a third fails.
  ASSERT_EQ(NamedMutex::create(name, true, &m, &existed), kOk);
  EXPECT_FALSE(existed);
  EXPECT_EQ(m.wait(0), kOk);  // the owner again
  EXPECT_EQ(m.release(), kOk);
  EXPECT_EQ(m.release(), kOk);
  EXPECT_EQ(m.release(), kErrorNotOwner);

  NamedMutex same;
  // Nobody owns the mutex at this point, so the failing release below shows that create does not
  // take an existing mutex even when it is free.
  ASSERT_EQ(NamedMutex::create(name, true, &same, &existed), kOk);
  EXPECT_TRUE(existed);
  EXPECT_EQ(same.release(), kErrorNotOwner);  // an existing mutex is not taken
  m.close();
  same.close();
  EXPECT_EQ(NamedMutex::open(name, &m), kErrorFileNotFound);
  EXPECT_FALSE(in_dev_shm(name));
}

TEST(SharedMemoryAcrossProcesses, AreaAndMutexAreSharedAndLeaveNothingBehind) {
  const std::string map_name = unique("SHAREMEM");
  const std::string mutex_name = unique("SEM32");
  {
    SharedMemory area;
    NamedMutex mutex;
    ASSERT_EQ(SharedMemory::create(map_name, 65536, &area), kOk);
    // The mutex must be owned before the helper starts, because shm-peer reports 0 only if both of
    // its waits time out.
    ASSERT_EQ(NamedMutex::create(mutex_name, true, &mutex), kOk);
    std::memcpy(area.data(), "parent", 6);

    // The peer reads our bytes, writes its own, and finds the mutex taken.
    EXPECT_EQ(qxtest::run_helper({"shm-peer", map_name, mutex_name}), long{kOk});
    EXPECT_EQ(std::memcmp(static_cast<char*>(area.data()) + 64, "child", 5), 0);

    // Its detach removed nothing while we hold both.
    SharedMemory again;
    EXPECT_EQ(SharedMemory::open(map_name, &again), kOk);

    // The helper's mutex-wait passes no time limit, so the mutex has to be free before it runs.
    ASSERT_EQ(mutex.release(), kOk);
    EXPECT_EQ(qxtest::run_helper({"mutex-wait", mutex_name}), long{kOk});

    // A peer that ends while owning it leaves it abandoned, and ours.
    EXPECT_EQ(qxtest::run_helper({"mutex-abandon", mutex_name}), long{kOk});
    bool abandoned = false;
    // An abandoned mutex is still granted: the wait returns kOk and reports the lost owner through
    // the flag alone.
    EXPECT_EQ(mutex.wait(5000, &abandoned), kOk);
    EXPECT_TRUE(abandoned);
    EXPECT_EQ(mutex.release(), kOk);
    // The flag still holds true from the wait before, so this one must store false: abandonment is
    // reported once, to the first new owner.
    EXPECT_EQ(mutex.wait(0, &abandoned), kOk);
    EXPECT_FALSE(abandoned);
    EXPECT_EQ(mutex.release(), kOk);
  }
  // The block above has closed this process's handles and the helpers have ended, so neither name
  // may have a holder left.
  SharedMemory area;
  NamedMutex mutex;
  EXPECT_EQ(SharedMemory::open(map_name, &area), kErrorFileNotFound);
  EXPECT_EQ(NamedMutex::open(mutex_name, &mutex), kErrorFileNotFound);
  EXPECT_FALSE(in_dev_shm(map_name));
  EXPECT_FALSE(in_dev_shm(mutex_name));
}

TEST(SharedMemoryAcrossProcesses, AnAreaWhoseHoldersAllEndedIsGone) {
  const std::string name = unique("SHAREMEM");
  // The helper fills the start of the area with text and ends without closing it, so nothing but
  // the end of its process can let go of the name.
  ASSERT_EQ(qxtest::run_helper({"shm-leave", name}), long{kOk});
  SharedMemory area;
  bool existed = true;
  ASSERT_EQ(SharedMemory::create(name, 4096, &area, &existed), kOk);
  EXPECT_FALSE(existed);
  // A leftover area would begin with the helper's "left behind"; a zero byte shows that this one
  // is new.
  EXPECT_EQ(static_cast<const char*>(area.data())[0], '\0');
  area.close();
  EXPECT_FALSE(in_dev_shm(name));
}

}  // namespace
