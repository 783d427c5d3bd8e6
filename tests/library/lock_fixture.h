// Shared by the lock tests: a file opened twice in this process (two
// handles, each with its own OsHandleTable slot and byte-stream handle
// value, so that each sees the other's locks as a conflict, as another
// process would), and a scoped lock_mode.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "library/lock_file_lookup.h"
#include "library/os_handle_table.h"
#include "library/record_locks.h"
#include "platform/file.h"
#include "runtime/big_endian.h"
#include "runtime/tunables.h"
#include "tests/support/temp_dir.h"

namespace locktest {

// The statuses the lock and semaphore routines answer with: 9/002, 9/068
// and 9/199 (the second byte binary).
constexpr int32_t k9002 = 0x3902;
constexpr int32_t k9068 = 0x3944;
constexpr int32_t k9199 = 0x39C7;

// Sets lock_mode for the life of the object.
class ScopedLockMode {
 public:
  explicit ScopedLockMode(uint32_t mode)
      : word_(qx::rt::tunable_word(qx::rt::find_tunable("lock_mode"))), saved_(*word_) {
    *word_ = mode;
  }
  ~ScopedLockMode() { *word_ = saved_; }

 private:
  uint32_t* word_;
  uint32_t saved_;
};

// The byte-stream handles the fixture hands out, by value.
inline std::map<uint32_t, int32_t>& handles() {
  static std::map<uint32_t, int32_t> map;
  return map;
}

inline int32_t lookup(uint32_t handle) {
  auto it = handles().find(handle);
  return it == handles().end() ? qx::lib::kNoSlot : it->second;
}

// One open of a file: its slot and the 4-byte handle field the routines take.
struct Opened {
  platform::Handle os = platform::kNoHandle;
  int32_t slot = qx::lib::kNoSlot;
  uint8_t field[4] = {0xFF, 0xFF, 0xFF, 0xFF};
};

class LockFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = qx::lib::set_byte_stream_slot_lookup(lookup);
    path_ = dir_.file("data.dat");
    qxtest::write_file(path_, std::string(200, 'x'));
    open(path_, &a_);
    open(path_, &b_);
  }

  void TearDown() override {
    close(&a_);
    close(&b_);
    qx::lib::set_byte_stream_slot_lookup(previous_);
  }

  void open(const std::string& path, Opened* o) {
    platform::OpenOptions options;
    options.access = platform::kAccessRead | platform::kAccessWrite;
    ASSERT_EQ(platform::open_file(path, options, &o->os), platform::kOk) << path;
    o->slot = qx::lib::acquire_slot(o->os);
    ASSERT_NE(o->slot, qx::lib::kNoSlot);
    static uint32_t next_handle = 0x5000;
    uint32_t value = next_handle++;
    handles()[value] = o->slot;
    std::memcpy(o->field, &value, 4);
  }

  void close(Opened* o) {
    if (o->slot == qx::lib::kNoSlot) return;
    qx::lib::release_slot_record_locks(o->slot);
    platform::close_file(o->os);
    qx::lib::release_slot(o->slot);
    uint32_t value;
    std::memcpy(&value, o->field, 4);
    handles().erase(value);
    o->slot = qx::lib::kNoSlot;
  }

  qxtest::TempDir dir_;
  std::string path_;
  Opened a_, b_;

 private:
  qx::lib::ByteStreamSlotLookup previous_ = nullptr;
};

// The 4-byte big-endian numbers of a record-lock call.
struct Range {
  uint8_t offset[4];
  uint8_t length[4];
  uint8_t flags[2] = {0, 0};
  Range(uint32_t o, uint32_t l) {
    qx::store_be32(offset, o);
    qx::store_be32(length, l);
  }
};

}  // namespace locktest
