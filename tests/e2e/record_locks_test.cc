// Record locks and the semaphore between two real processes: a holder
// lock_probe takes locks, signals through a file and waits for another file;
// meanwhile a second lock_probe looks at the same file.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/time.h"
#include "tests/support/background_process.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using qxtest::BackgroundProgram;
using qxtest::program_path;
using qxtest::run_program;
using qxtest::TempDir;

std::string probe() { return program_path("lock_probe"); }

// Any failure to open counts as absent, not just a missing file. The handle is closed at once so
// that polling leaves none open.
bool exists(const std::string& path) {
  platform::Handle h;
  if (platform::open_file(path, platform::OpenOptions{}, &h) != platform::kOk) return false;
  platform::close_file(h);
  return true;
}

// Waits at most 60 s for `path` to appear.
bool wait_for(const std::string& path) {
  // The sleep sits in the loop's step, so it follows a failed look and a file already there costs
  // no delay.
  for (int i = 0; i < 6000; ++i, platform::sleep_ms(10))
    if (exists(path)) return true;
  return false;
}

// Each test follows one order: start the holder, wait for ready_, look from the second process,
// then create done_ and collect the holder's output. Waiting for the holder before done_ exists
// would leave both sides waiting.
class TwoProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_.file("data.dat");
    // The file has 200 bytes, and each of the first ten digits equals its own offset, so a read at
    // 5 gives 5.
    qxtest::write_file(data_, "0123456789" + std::string(190, 'x'));
    ready_ = dir_.file("ready");
    done_ = dir_.file("done");
  }

  // Starts a holder that runs `before`, signals ready, waits for done, then
  // runs `after`.
  BackgroundProgram* start_holder(const std::vector<std::string>& before,
                                  const std::vector<std::string>& after = {},
                                  const std::vector<std::string>& env = {}) {
    std::vector<std::string> args{data_};
    args.insert(args.end(), before.begin(), before.end());
    args.push_back("signal," + ready_);
    args.push_back("wait," + done_);
    args.insert(args.end(), after.begin(), after.end());
    // The new program is started before reset destroys the old one, so a test that starts several
    // must clear holder_ first.
    holder_.reset(new BackgroundProgram(probe(), args, env));
    return holder_.get();
  }

  // Runs the other process to its end.
  qxtest::RunResult other(const std::vector<std::string>& steps,
                          const std::vector<std::string>& env = {}) {
    std::vector<std::string> args{data_};
    args.insert(args.end(), steps.begin(), steps.end());
    return run_program(probe(), args, env);
  }

  void release_holder() { qxtest::write_file(done_, ""); }

  // Members are destroyed in reverse order, so holder_ goes before the directory its files live
  // in.
  TempDir dir_;
  std::string data_, ready_, done_;
  std::unique_ptr<BackgroundProgram> holder_;
};

TEST_F(TwoProcesses, LockOnTenBytesSeenByOwnerAndOther) {
  BackgroundProgram* holder = start_holder({"get,100,10"}, {"test,105,1", "get,105,1"});
  ASSERT_TRUE(wait_for(ready_));
  // The holder has bytes 100 to 109. Bytes 105 and 109 therefore clash and 110 is free, while the
  // range of 10 from 95 reaches 104 and clashes by overlap.
  qxtest::RunResult seen =
      other({"test,105,1", "test,109,1", "test,110,1", "get,105,1", "get,95,10", "get,110,1"});
  release_holder();
  qxtest::RunResult held = holder->wait();
  EXPECT_EQ(seen.out,
            "test,105,1=3944\ntest,109,1=3944\ntest,110,1=0\nget,105,1=3944\nget,95,10=3944\n"
            "get,110,1=0\n");
  EXPECT_EQ(held.out, "get,100,10=0\ntest,105,1=1\nget,105,1=1\n");
  EXPECT_EQ(held.exit_code, 0);
}

TEST_F(TwoProcesses, ZeroLengthLockUnderMode1LocksTheByteAbove1GB) {
  std::string config = dir_.file("cobopt.cfg");
  qxtest::write_file(config, "set lock_mode=1\n");
  // Both processes get the same configuration, so they agree on where a lock is placed.
  std::vector<std::string> env{"COBCONFIG=" + config};
  BackgroundProgram* holder = start_holder({"get,5,0"}, {}, env);
  ASSERT_TRUE(wait_for(ready_));
  qxtest::RunResult seen =
      other({"read,5", "test,5,1", "test,0x40000005,1", "test,0x40000004,1"}, env);
  release_holder();
  EXPECT_EQ(holder->wait().out, "get,5,0=0\n");
  // 1 GB is 0x40000000, so a lock at offset 5 lands on 0x40000005. Byte 5 stays readable and
  // lockable, and the neighbour 0x40000004 is free.
  EXPECT_EQ(seen.out, "read,5=5\ntest,5,1=0\ntest,0x40000005,1=3944\ntest,0x40000004,1=0\n");
}

TEST_F(TwoProcesses, UnlockAndCloseReleaseTheLocks) {
  struct Case {
    const char* what;
    std::vector<std::string> holder;
    std::string holder_out;
  };
  for (const Case& c : std::vector<Case>{
           {"CBL_UNLOCK, twice",
            {"get,0,10", "get,20,10", "get,40,0", "unlock", "unlock"},
            "get,0,10=0\nget,20,10=0\nget,40,0=0\nunlock=0\nunlock=0\n"},
           {"close",
            {"get,0,10", "get,20,10", "get,40,0", "close"},
            "get,0,10=0\nget,20,10=0\nget,40,0=0\nclose=0\n"},
       }) {
    // The framework calls SetUp once per test, so this call writes the data file afresh for each
    // case.
    SetUp();
    BackgroundProgram* holder = start_holder(c.holder);
    ASSERT_TRUE(wait_for(ready_)) << c.what;
    // The holder is still alive here, waiting for done_, so these locks succeed because of the
    // unlock or close and not because the process ended.
    qxtest::RunResult seen = other({"get,0,10", "get,20,10", "get,40,0"});
    release_holder();
    EXPECT_EQ(holder->wait().out, c.holder_out) << c.what;
    EXPECT_EQ(seen.out, "get,0,10=0\nget,20,10=0\nget,40,0=0\n") << c.what;
    holder_.reset();
    // A leftover ready file would end the next wait_for before the new holder has its locks, and a
    // leftover done file would let that holder run on without waiting.
    std::remove(ready_.c_str());
    std::remove(done_.c_str());
  }
}

TEST_F(TwoProcesses, LocksGoWhenTheHolderEnds) {
  BackgroundProgram* holder = start_holder({"get,0,10"});
  ASSERT_TRUE(wait_for(ready_));
  EXPECT_EQ(other({"test,0,10"}).out, "test,0,10=3944\n");
  release_holder();
  // No step unlocks anything, so the process must have ended before the second look for the test
  // to show that its end frees the range.
  holder->wait();
  EXPECT_EQ(other({"test,0,10"}).out, "test,0,10=0\n");
}

TEST_F(TwoProcesses, SecondSetsemaWaitsForTheRelease) {
  BackgroundProgram* holder = start_holder({"setsema"}, {"relsema"});
  ASSERT_TRUE(wait_for(ready_));
  std::string started = dir_.file("started"), got = dir_.file("got");
  // The waiter signals once just before asking for the semaphore and once just after getting it,
  // so the second file appears only when setsema has returned.
  BackgroundProgram waiter(probe(),
                           {data_, "signal," + started, "setsema", "signal," + got, "relsema"});
  ASSERT_TRUE(wait_for(started));
  // The started file proves only that the waiter is about to ask, so this pause gives it time to
  // get through if nothing held it back.
  platform::sleep_ms(700);
  EXPECT_FALSE(exists(got)) << "the second process must wait while the first holds it";
  release_holder();
  EXPECT_EQ(holder->wait().out, "setsema=0\nrelsema=0\n");
  qxtest::RunResult second = waiter.wait();
  EXPECT_TRUE(exists(got));
  EXPECT_EQ(second.out, "setsema=0\nrelsema=0\n");
}

}  // namespace
