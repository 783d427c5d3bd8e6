// Deny (share) modes: between two handles of this process, between two
// processes, and what they do to truncation, delete and rename.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/file.h"
#include "platform/file_system.h"
#include "tests/platform/helper_client.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace platform;

constexpr uint32_t R = kAccessRead, W = kAccessWrite, RW = R | W;
constexpr uint32_t kDenyNone = kShareRead | kShareWrite;
constexpr uint32_t kDenyWrite = kShareRead;
constexpr uint32_t kDenyRead = kShareWrite;
constexpr uint32_t kDenyBoth = 0;

OpenOptions options(uint32_t access, uint32_t share,
                    Disposition d = Disposition::kOpenExisting) {
  OpenOptions o;
  o.access = access;
  o.share = share;
  o.disposition = d;
  return o;
}

// The Win32 rule: a new open conflicts with an open handle when either asks
// for an access the other does not share. An open with no access at all is
// left out of the check.
bool conflicts(uint32_t a1, uint32_t s1, uint32_t a2, uint32_t s2) {
  if (a1 == 0 || a2 == 0) return false;
  return ((a2 & R) && !(s1 & kShareRead)) || ((a2 & W) && !(s1 & kShareWrite)) ||
         ((a1 & R) && !(s2 & kShareRead)) || ((a1 & W) && !(s2 & kShareWrite));
}

class ShareMode : public ::testing::Test {
 protected:
  void SetUp() override { qxtest::write_file(path_, "content"); }

  long helper_open(uint32_t access, uint32_t share) {
    return qxtest::run_helper({"open", path_, std::to_string(access), std::to_string(share)});
  }

  qxtest::TempDir dir_;
  const std::string path_ = dir_.file("shared.dat");
};

TEST_F(ShareMode, ASecondOpenInThisProcessFollowsTheWin32Rule) {
  for (uint32_t a1 = 0; a1 <= RW; ++a1) {
    for (uint32_t s1 = 0; s1 <= kDenyNone; ++s1) {
      UniqueFile first;
      ASSERT_EQ(first.open(path_, options(a1, s1)), kOk);
      for (uint32_t a2 = 0; a2 <= RW; ++a2) {
        for (uint32_t s2 = 0; s2 <= kDenyNone; ++s2) {
          SCOPED_TRACE(::testing::Message() << "first access " << a1 << " share " << s1
                                            << ", second access " << a2 << " share " << s2);
          UniqueFile second;
          EXPECT_EQ(second.open(path_, options(a2, s2)),
                    conflicts(a1, s1, a2, s2) ? kErrorSharingViolation : kOk);
        }
      }
    }
  }
}

TEST_F(ShareMode, EveryOpenHandleCountsUntilItCloses) {
  UniqueFile a, b, c;
  ASSERT_EQ(a.open(path_, options(R, kDenyWrite)), kOk);
  ASSERT_EQ(b.open(path_, options(R, kDenyWrite)), kOk);
  EXPECT_EQ(c.open(path_, options(W, kDenyNone)), kErrorSharingViolation);
  a.reset();
  EXPECT_EQ(c.open(path_, options(W, kDenyNone)), kErrorSharingViolation);  // b still denies
  b.reset();
  EXPECT_EQ(c.open(path_, options(W, kDenyNone)), kOk);
}

struct CrossCase {
  uint32_t held_access, held_share, access, share;
};

TEST_F(ShareMode, AnotherProcessIsRefusedOnlyWhatConflicts) {
  const CrossCase cases[] = {
      {RW, kDenyBoth, R, kDenyNone},   // deny mode 0 on a file the other has open
      {R, kDenyNone, R, kDenyBoth},    // the other may not deny what is in use
      {R, kDenyWrite, W, kDenyNone},
      {R, kDenyWrite, R, kDenyWrite},  // two readers that both deny writing
      {W, kDenyRead, W, kDenyRead},
      {RW, kDenyNone, RW, kDenyNone},
  };
  for (const CrossCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "held " << c.held_access << "/" << c.held_share
                                      << ", asked " << c.access << "/" << c.share);
    UniqueFile held;
    ASSERT_EQ(held.open(path_, options(c.held_access, c.held_share)), kOk);
    const long expected = conflicts(c.held_access, c.held_share, c.access, c.share)
                              ? kErrorSharingViolation
                              : kOk;
    EXPECT_EQ(helper_open(c.access, c.share), expected);
  }
}

TEST_F(ShareMode, ClosingReleasesForTheOtherProcess) {
  UniqueFile held;
  ASSERT_EQ(held.open(path_, options(RW, kDenyBoth)), kOk);
  EXPECT_EQ(helper_open(R, kDenyNone), long{kErrorSharingViolation});
  held.reset();
  EXPECT_EQ(helper_open(R, kDenyNone), long{kOk});
}

// Classic fcntl locks belong to the process and all go when any descriptor
// of the file closes; the deny marks must survive another handle's close.
TEST_F(ShareMode, ClosingAnotherHandleOfTheFileKeepsTheDenyMode) {
  UniqueFile denier, other;
  ASSERT_EQ(denier.open(path_, options(R, kDenyWrite)), kOk);
  ASSERT_EQ(other.open(path_, options(R, kDenyWrite)), kOk);
  other.reset();
  EXPECT_EQ(helper_open(W, kDenyNone), long{kErrorSharingViolation});
}

TEST_F(ShareMode, AConflictingCreateOrTruncateLeavesTheFileAlone) {
  UniqueFile held;
  ASSERT_EQ(held.open(path_, options(R, kDenyWrite)), kOk);
  for (Disposition d : {Disposition::kCreateAlways, Disposition::kTruncateExisting}) {
    Handle h = kNoHandle;
    EXPECT_EQ(open_file(path_, options(RW, kDenyNone, d), &h), kErrorSharingViolation);
    EXPECT_EQ(h, kNoHandle);
  }
  held.reset();
  EXPECT_EQ(qxtest::read_file(path_), "content");
}

TEST_F(ShareMode, AnOpenFileCannotBeDeletedOrRenamed) {
  UniqueFile held;
  ASSERT_EQ(held.open(path_, options(R, kDenyNone)), kOk);
  EXPECT_EQ(delete_file(path_), kErrorSharingViolation);
  EXPECT_EQ(rename_file(path_, dir_.file("moved.dat")), kErrorSharingViolation);
  held.reset();
  EXPECT_EQ(rename_file(path_, dir_.file("moved.dat")), kOk);
  EXPECT_EQ(delete_file(dir_.file("moved.dat")), kOk);
}

// An open that races a delete or a rename of the same name: once the open
// has succeeded, the name must still be the file it opened (in use, so the
// delete or rename is refused), never one that is already gone, which would
// lose everything written to it.
TEST(ShareModeRace, AnOpenNeverEndsOnAFileThatADeleteOrRenameTookAway) {
  qxtest::TempDir dir;
  const std::string name = dir.file("raced.dat"), moved = dir.file("moved.dat");
  std::atomic<bool> stop{false};
  std::thread remover([&] {
    for (int i = 0; !stop; ++i) {
      if (i % 2 == 0) {
        delete_file(name);
      } else if (rename_file(name, moved) == kOk) {
        delete_file(moved);
      }
    }
  });
  int opened = 0, lost = 0;
  for (int i = 0; i < 3000; ++i) {
    Handle h;
    OpenOptions o = options(RW, kDenyNone, i % 2 ? Disposition::kOpenAlways : Disposition::kCreateAlways);
    if (open_file(name, o, &h) != kOk) continue;
    ++opened;
    FileDetails d;
    if (file_details(name, &d) != kOk) ++lost;
    close_file(h);
  }
  stop = true;
  remover.join();
  EXPECT_GT(opened, 0);
  EXPECT_EQ(lost, 0) << "of " << opened << " opens";
}

}  // namespace
