// The run unit's shared area and the run-unit registry between real
// processes: a first shm_probe fills its run unit's area and waits; a second
// attaches to that run unit's area and reads what the first left there.
// Afterwards nothing of the run unit is left in the OS.
#include <gtest/gtest.h>

#include <filesystem>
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

std::string probe() { return program_path("shm_probe"); }

bool wait_for(const std::string& path) {
  for (int i = 0; i < 6000; ++i, platform::sleep_ms(10))
    if (std::filesystem::exists(path)) return true;
  return false;
}

// Whether the POSIX backend keeps an object of this name in /dev/shm.
bool in_dev_shm(const std::string& file) {
#ifdef _WIN32
  (void)file;
  return false;
#else
  return std::filesystem::exists("/dev/shm/" + file);
#endif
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
  EXPECT_TRUE(in_dev_shm("SHAREMEM_QXSHM_" + id) || !in_dev_shm("."));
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

  EXPECT_FALSE(in_dev_shm("SHAREMEM_QXSHM_" + id)) << "the last process removed the area";
  EXPECT_FALSE(in_dev_shm("SEM32_QXSHM_" + id)) << "and its mutex";
  qxtest::RunResult after = run_program(probe(), {"registry," + id});
  EXPECT_EQ(after.out, "registry," + id + "=none\n") << "the first process left the registry";
}

}  // namespace
