// The run unit's shared area and the run-unit registry between real
// processes: a first shm_probe fills its run unit's area and waits; a second
// attaches to that run unit's area and reads what the first left there.
// Afterwards nothing of the run unit is left in the OS.
#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <csignal>
#include <pwd.h>
#include <unistd.h>
#endif
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/time.h"
#include "tests/support/background_process.h"
#include "tests/support/dev_shm.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using qxtest::BackgroundProgram;
using qxtest::in_dev_shm;
using qxtest::program_path;
using qxtest::run_program;
using qxtest::TempDir;

std::string probe() { return program_path("shm_probe"); }

bool wait_for(const std::string& path) {
  for (int i = 0; i < 6000; ++i, platform::sleep_ms(10))
    if (std::filesystem::exists(path)) return true;
  return false;
}

TEST(SharedMemory, TwoProcessesOfOneRunUnitShareTheArea) {
  TempDir dir;
  std::string id_file = dir.file("id"), ready = dir.file("ready"), done = dir.file("done");
  BackgroundProgram first(
      probe(), {"id," + id_file, "put,greeting,hello_there", "common,common_words", "get,greeting",
                "get,missing", "signal," + ready, "wait," + done, "get,second"});
  ASSERT_TRUE(wait_for(ready));
  std::string id = qxtest::read_file(id_file);
  ASSERT_EQ(id.size(), 8u);
  EXPECT_TRUE(in_dev_shm("/SHAREMEM/QXSHM/" + id) || !qxtest::objects_kept_as_files());
  qxtest::RunResult second = run_program(
      probe(), {"join," + id, "processes", "get,greeting", "common", "put,second,from_two"});
  qxtest::write_file(done, "");
  qxtest::RunResult one = first.wait();
  EXPECT_EQ(one.out, "id," + id_file +
                         "=own\nput,greeting,hello_there=0,0\ncommon,common_words=0\n"
                         "get,greeting=hello_there\nget,missing=118\nget,second=from_two\n");
  EXPECT_EQ(one.err, "");
  EXPECT_EQ(second.out, "join," + id +
                            "=0,existed\nprocesses=2\nget,greeting=hello_there\n"
                            "common=common_words\nput,second,from_two=0,0\n");
  EXPECT_EQ(one.exit_code, 0);

  EXPECT_FALSE(in_dev_shm("/SHAREMEM/QXSHM/" + id)) << "the last process removed the area";
  EXPECT_FALSE(in_dev_shm("/SEM32/QXSHM/" + id)) << "and its mutex";
  qxtest::RunResult after = run_program(probe(), {"registry," + id});
  EXPECT_EQ(after.out, "registry," + id + "=none\n") << "the first process left the registry";
}

#ifndef _WIN32
// A killed process cannot remove its run unit's area; the next program to
// start removes what is left, and its registry entry.
TEST(SharedMemory, WhatAKilledRunUnitLeftIsRemovedAtTheNextStart) {
  TempDir dir;
  std::string id_file = dir.file("id"), ready = dir.file("ready");
  BackgroundProgram victim(probe(), {"id," + id_file, "put,greeting,hello", "signal," + ready,
                                     "wait," + dir.file("never")});
  ASSERT_TRUE(wait_for(ready));
  std::string id = qxtest::read_file(id_file);
  ASSERT_EQ(id.size(), 8u);
  ASSERT_TRUE(in_dev_shm("/SHAREMEM/QXSHM/" + id));
  ASSERT_EQ(::kill(static_cast<pid_t>(std::stoul(id, nullptr, 16)), SIGKILL), 0);
  victim.wait();
  // Any program of this user that starts now (other tests run beside this
  // one) may be the one that removes it; what matters is that after the next
  // start nothing of the killed run unit is left.
  qxtest::RunResult next = run_program(probe(), {"registry," + id});
  EXPECT_EQ(next.out, "registry," + id + "=none\n");
  EXPECT_FALSE(in_dev_shm("/SHAREMEM/QXSHM/" + id)) << "the next start removed the area";
  EXPECT_FALSE(in_dev_shm("/SEM32/QXSHM/" + id)) << "and its mutex";
}

// Another user's programs run beside this user's: each user has objects of
// his own, so neither opens (nor is refused) the other's.
TEST(SharedMemory, AnotherUsersProgramStartsWhileThisUsersRuns) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to create and become a second user";
  const std::string user = "qxrtother";
  if (!::getpwnam(user.c_str())) {
    qxtest::RunResult added = run_program("/usr/sbin/useradd", {"-M", "-r", "-s", "/bin/false", user});
    if (added.exit_code != 0 || !::getpwnam(user.c_str()))
      GTEST_SKIP() << "useradd could not create " << user << ": " << added.err;
  }
  TempDir dir;
  std::string ready = dir.file("ready"), done = dir.file("done");
  BackgroundProgram mine(probe(), {"put,greeting,mine", "signal," + ready, "wait," + done});
  ASSERT_TRUE(wait_for(ready));
  qxtest::RunResult other = run_program(
      "/usr/bin/setpriv", {"--reuid=" + user, "--regid=" + user, "--clear-groups", probe(),
                           "put,greeting,theirs", "get,greeting"});
  qxtest::write_file(done, "");
  qxtest::RunResult own = mine.wait();
  EXPECT_EQ(other.out, "put,greeting,theirs=0,0\nget,greeting=theirs\n") << other.err;
  EXPECT_EQ(other.exit_code, 0) << other.err;
  EXPECT_EQ(own.out, "put,greeting,mine=0,0\n");
  EXPECT_EQ(own.exit_code, 0);
}
#endif

}  // namespace
