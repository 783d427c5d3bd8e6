// Record-number locks of the built-in record-sequential and relative
// handlers between two real processes: a holder record_file_probe locks a
// record, signals through a file and waits; meanwhile a second one works
// the same file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/time.h"
#include "tests/support/background_process.h"
#include "tests/support/probe_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using qxtest::BackgroundProgram;
using qxtest::program_path;
using qxtest::run_program;
using qxtest::TempDir;

struct Organisation {
  const char* name;  // the probe's ORG
  // The steps that read record 2 after OPEN with the file's lock mode, and
  // those that read it with a lock.
  std::vector<std::string> read_second;
  std::vector<std::string> lock_second;
  // What reading record 2 prints.
  const char* second;
};

class BuiltinLocks : public ::testing::TestWithParam<Organisation> {
 protected:
  void SetUp() override {
    data_ = dir_.file("data.dat");
    ready_ = dir_.file("ready");
    done_ = dir_.file("done");
    // Three records; relative files are written by key, one each.
    qxtest::RunResult made =
        std::string(GetParam().name) == "rel"
            ? probe({"open,o", "key,1", "write,R1", "key,2", "write,R2", "key,3", "write,R3",
                     "close"})
            : probe({"open,o", "write,R1", "write,R2", "write,R3", "close"});
    ASSERT_EQ(made.exit_code, 0) << made.out;
  }

  std::vector<std::string> args(const std::vector<std::string>& steps) {
    std::vector<std::string> a{GetParam().name, "10", data_};
    for (const std::string& s : steps)
      if (!s.empty()) a.push_back(s);
    return a;
  }
  qxtest::RunResult probe(const std::vector<std::string>& steps,
                          const std::vector<std::string>& env = {}) {
    return run_program(program_path("record_file_probe"), args(steps), env);
  }
  // A holder that opens I-O with manual locks, locks record 2, signals
  // ready and closes once done appears.
  void start_holder() {
    std::vector<std::string> steps{"open,io,04"};
    for (const std::string& s : GetParam().lock_second) steps.push_back(s);
    steps.push_back("signal," + ready_);
    steps.push_back("wait," + done_);
    steps.push_back("close");
    holder_.reset(new BackgroundProgram(program_path("record_file_probe"), args(steps)));
    ASSERT_TRUE(qxtest::wait_for_probe_file(ready_));
  }
  qxtest::RunResult finish_holder() {
    qxtest::write_probe_file(done_, "");
    return holder_->wait();
  }

  TempDir dir_;
  std::string data_, ready_, done_;
  std::unique_ptr<BackgroundProgram> holder_;
};

TEST_P(BuiltinLocks, ALockedRecordIs9068UntilTheHolderCloses) {
  start_holder();
  std::vector<std::string> steps{"open,io,04"};
  for (const std::string& s : GetParam().read_second) steps.push_back(s);
  steps.push_back("rewrite,X");
  steps.push_back("close");
  qxtest::RunResult other = probe(steps);
  std::string last_read = GetParam().read_second.back();
  EXPECT_NE(other.out.find(last_read + "=9/068,R2\n"), std::string::npos) << other.out;
  EXPECT_NE(other.out.find("rewrite,X="), std::string::npos);
  EXPECT_EQ(other.out.find("rewrite,X=00"), std::string::npos) << "nothing rewritten: " << other.out;
  qxtest::RunResult held = finish_holder();
  EXPECT_NE(held.out.find("close=00"), std::string::npos) << held.out;

  steps = {"open,io,04"};
  for (const std::string& s : GetParam().read_second) steps.push_back(s);
  steps.push_back("close");
  other = probe(steps);
  EXPECT_NE(other.out.find(last_read + "=00,R2\n"), std::string::npos)
      << "CLOSE released the lock: " << other.out;
}

TEST_P(BuiltinLocks, RetryWaitsForTheLock) {
  start_holder();
  std::string reading = dir_.file("reading");
  std::vector<std::string> steps{"open,io,0C", "signal," + reading};
  for (const std::string& s : GetParam().read_second) steps.push_back(s);
  steps.push_back("close");
  BackgroundProgram other(program_path("record_file_probe"), args(steps));
  ASSERT_TRUE(qxtest::wait_for_probe_file(reading));
  platform::sleep_ms(500);  // the read of record 2 is now retrying
  finish_holder();
  qxtest::RunResult got = other.wait();
  std::string last_read = GetParam().read_second.back();
  EXPECT_NE(got.out.find(last_read + "=00,R2\n"), std::string::npos) << got.out;
  EXPECT_EQ(got.out.find("9/068"), std::string::npos) << got.out;
}

TEST_P(BuiltinLocks, SkipOnLockMovesPastTheLockedRecord) {
  start_holder();
  std::string config = dir_.file("cobopt.cfg");
  qxtest::write_file(config, "set skip_on_lock=true\n");
  qxtest::RunResult other =
      probe({"open,io,02,04", "next", "next", "next", "close"}, {"COBCONFIG=" + config});
  EXPECT_EQ(other.out, "open,io,02,04=00\nnext=00,R1\nnext=9/068,R2\nnext=00,R3\nclose=00\n");
  // Without the setting the next read meets the locked record again.
  other = probe({"open,io,02,04", "next", "next", "next", "close"});
  EXPECT_EQ(other.out, "open,io,02,04=00\nnext=00,R1\nnext=9/068,R2\nnext=9/068,R2\nclose=00\n");
  finish_holder();
}

TEST_P(BuiltinLocks, AnExclusiveOpenKeepsTheOtherOut) {
  std::vector<std::string> steps{"open,io", "signal," + ready_, "wait," + done_, "close"};
  holder_.reset(new BackgroundProgram(program_path("record_file_probe"), args(steps)));
  ASSERT_TRUE(qxtest::wait_for_probe_file(ready_));
  qxtest::RunResult other = probe({"open,i"});
  EXPECT_EQ(other.out, "open,i=9/065\n");
  finish_holder();
  other = probe({"open,i", "close"});
  EXPECT_EQ(other.out, "open,i=00\nclose=00\n");
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, BuiltinLocks,
    ::testing::Values(Organisation{"seq", {"next", "next"}, {"next", "nextlock"}, "R2"},
                      Organisation{"rel", {"key,2"}, {"keylock,2"}, "R2"}),
    [](const ::testing::TestParamInfo<Organisation>& info) { return info.param.name; });

}  // namespace
