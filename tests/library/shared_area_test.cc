// The run unit's shared area as named OS objects: two attachments in one
// process stand for two processes of one run unit (the e2e shared-memory
// test uses real processes).
#include "library/shared_area.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "library/shared_area_blocks.h"
#include "platform/fault.h"
#include "platform/process.h"
#include "tests/support/dev_shm.h"

namespace {

using qx::lib::SharedArea;

// A run-unit identifier no real process of this machine has.
uint32_t test_run_unit() { return 0xF0000000u | (platform::process_id() & 0x0FFFFFFF); }

using qxtest::in_dev_shm;

TEST(SharedArea, Names) {
  // The identifier is written as eight upper-case hexadecimal digits, filled with zeros on the
  // left.
  EXPECT_EQ(qx::lib::shared_area_name(0x1A2B), "/SHAREMEM/QXSHM/00001A2B");
  EXPECT_EQ(qx::lib::shared_area_mutex_name(0xABCDEF01), "/SEM32/QXSHM/ABCDEF01");
}

TEST(SharedArea, TwoAttachmentsShareBlocksNamesAndTheCommonArea) {
  uint32_t id = test_run_unit();
  {
    // Both objects live in this inner block. The first is still attached at its end, so its
    // destructor makes the last detach, and the checks after the block depend on that.
    SharedArea first, second;
    bool existed = true;
    ASSERT_EQ(first.attach(id, 65536, &existed), 0);
    EXPECT_FALSE(existed) << "the first attachment creates the area";
    // The 8192 asked for here has no effect, since the area already exists with 65536 bytes.
    ASSERT_EQ(second.attach(id, 8192, &existed), 0);
    EXPECT_TRUE(existed);
    EXPECT_EQ(first.process_count(), 2u);

    void* block = nullptr;
    ASSERT_EQ(first.allocate(10, &block), 0);
    std::memcpy(block, "shared", 7);
    ASSERT_EQ(first.define_name("greeting", block), 0);
    void* seen = nullptr;
    ASSERT_EQ(second.lookup_name("greeting", &seen), 0);
    EXPECT_STREQ(static_cast<const char*>(seen), "shared");
    // The address is kept because seen is reused below. Each attachment has its own mapping, so
    // the block may lie at different addresses, and each must be given its own.
    void* greeting_in_second = seen;
    std::memcpy(first.common_area(), "common", 7);
    EXPECT_STREQ(static_cast<const char*>(second.common_area()), "common");

    EXPECT_EQ(second.lookup_name("nothing", &seen), qx::lib::kSharedNameUndefined);
    // A name defined with null is found again with the value null, unlike an undefined name, which
    // gives kSharedNameUndefined.
    ASSERT_EQ(second.define_name("cleared", nullptr), 0);
    ASSERT_EQ(first.lookup_name("cleared", &seen), 0);
    EXPECT_EQ(seen, nullptr);
    // A variable on the stack lies outside the area, so it can be neither named nor freed.
    int local = 0;
    EXPECT_EQ(first.define_name("outside", &local), qx::lib::kSharedBadParameter);
    EXPECT_EQ(first.free(&local), qx::lib::kSharedBadParameter);
    EXPECT_EQ(second.free(greeting_in_second), 0)
        << "a block may be freed by any process of the run unit, at its own address";
    // The second attachment has already freed the block, and the first sees that because the state
    // is kept in the shared memory itself.
    EXPECT_EQ(first.free(block), qx::lib::kSharedBadParameter) << "but only once";

    void* big = nullptr;
    EXPECT_EQ(second.allocate(65536, &big), qx::lib::kSharedNoRoom)
        << "the size is the creator's, not the second attachment's setting";
    // A request of 65536 cannot fit beside the headers, but 60000 can, which is far more than the
    // 8192 the second attachment asked for.
    EXPECT_EQ(second.allocate(60000, &big), 0);
    // The file is looked for only where the platform keeps its objects as files; elsewhere the
    // check passes without looking.
    EXPECT_TRUE(in_dev_shm(qx::lib::shared_area_name(id)) ||
                !qxtest::objects_kept_as_files())
        << "the area exists while attached";
    second.detach();
    EXPECT_EQ(first.process_count(), 1u) << "detaching removes the process record";
  }
  EXPECT_FALSE(in_dev_shm(qx::lib::shared_area_name(id))) << "the last to detach removes it";
  EXPECT_FALSE(in_dev_shm(qx::lib::shared_area_mutex_name(id)));
  SharedArea again;
  bool existed = true;
  ASSERT_EQ(again.attach(id, 8192, &existed), 0);
  EXPECT_FALSE(existed) << "a fresh area after the last detach";
}

TEST(SharedArea, AttachFailures) {
  SharedArea area;
  EXPECT_EQ(area.attach(0, 8192), qx::lib::kSharedNoRunUnit);
  {
    platform::ScopedFault no_memory(platform::FaultPoint::kSharedMemory,
                                    {platform::kErrorNotEnoughMemory, 0, 1});
    EXPECT_EQ(area.attach(test_run_unit(), 8192), qx::lib::kSharedUnavailable);
  }
  {
    platform::ScopedFault no_mutex(platform::FaultPoint::kMutex,
                                   {platform::kErrorAccessDenied, 0, 1});
    EXPECT_EQ(area.attach(test_run_unit(), 8192), qx::lib::kSharedUnavailable);
  }
  EXPECT_FALSE(area.attached());
  // Either failure could have left one of the two objects behind, so both names are checked after
  // both attempts.
  EXPECT_FALSE(in_dev_shm(qx::lib::shared_area_name(test_run_unit())))
      << "a failed attach leaves nothing behind";
  EXPECT_FALSE(in_dev_shm(qx::lib::shared_area_mutex_name(test_run_unit())));
  void* p;
  EXPECT_EQ(area.allocate(4, &p), qx::lib::kSharedUnavailable);
}

TEST(SharedArea, ProcessAreaNeedsARunUnit) {
  // The test program has not joined the run-unit registry.
  void* p = nullptr;
  // Lookup and attach report the missing run unit itself, while allocate reports that the area is
  // unavailable and the common area is a null pointer. Callers see different results for the same
  // cause.
  EXPECT_EQ(qx::lib::shared_area_lookup_name("x", &p), qx::lib::kSharedNoRunUnit);
  EXPECT_EQ(qx::lib::shared_area_attach(), qx::lib::kSharedNoRunUnit);
  EXPECT_EQ(qx::lib::shared_area_allocate(4, &p), qx::lib::kSharedUnavailable);
  EXPECT_EQ(qx::lib::shared_area_common(), nullptr);
}

}  // namespace
