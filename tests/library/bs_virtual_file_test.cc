// Virtual files: handles, pages, the read-only view and closing by owner.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/byte_stream.h"
#include "library/page_pool.h"
#include "library/virtual_file.h"
#include "tests/support/temp_dir.h"

namespace {

// Drives virtual files through the CBL entries: an open yields a 16-bit handle, and writes and
// reads then address bytes by offset in pages of kPageSize. Pages are taken from a shared pool
// when first written and go back when the file closes. The library remembers the address of the
// status byte given at open and stores the outcome of later calls there, so that byte must outlive
// the handle. The fixture closes everything before each test, which lets handles start at 1 again,
// and afterwards checks that no file was left open.
class VirtualFiles : public ::testing::Test {
 protected:
  void SetUp() override { qx::lib::close_all_virtual_files(); }
  void TearDown() override {
    EXPECT_EQ(qx::lib::open_virtual_file_count(), 0) << "a virtual file was left open";
    qx::lib::close_all_virtual_files();
  }
};

// The return code is 0 even when the open is refused; a refusal shows as handle 0 and status '9'.
// The start value 0xFFFF makes sure that such a 0 was really stored by the call.
uint16_t open_vfile(uint8_t* status) {
  uint16_t h = 0xFFFF;
  EXPECT_EQ(CBL_OPEN_VFILE(&h, status), 0);
  return h;
}

TEST_F(VirtualFiles, HandlesCountUpAndAClosedOneIsReusedFirst) {
  uint8_t st[4] = {0, 0, 0, 0};
  EXPECT_EQ(open_vfile(&st[0]), 1);
  EXPECT_EQ(open_vfile(&st[1]), 2);
  EXPECT_EQ(open_vfile(&st[2]), 3);
  EXPECT_EQ(st[0], '0');
  EXPECT_EQ(CBL_CLOSE_VFILE(2), 0);
  // Handles 1 and 3 are still open, and the gap at 2 is filled before 4 is used.
  EXPECT_EQ(open_vfile(&st[3]), 2);
  for (uint16_t h : {1, 2, 3}) EXPECT_EQ(CBL_CLOSE_VFILE(h), 0);
  EXPECT_EQ(CBL_CLOSE_VFILE(3), 0) << "closing twice is ignored";
  // Closing a number that names no open file returns 0, unlike a read or write with such a number,
  // which returns 1.
  EXPECT_EQ(CBL_CLOSE_VFILE(0), 0);
  EXPECT_EQ(CBL_CLOSE_VFILE(60000), 0);
}

TEST_F(VirtualFiles, TheTableGrowsPastSixteenEntries) {
  // Sized once before the loop: each open file keeps the address of its status byte, and a vector
  // that grew could move the bytes away from under it.
  std::vector<uint8_t> status(40);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(open_vfile(&status[i]), i + 1);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(status[i], '0');
  for (uint16_t h = 1; h <= 40; ++h) CBL_CLOSE_VFILE(h);
}

TEST_F(VirtualFiles, AtMost65535AreOpenAtOnce) {
  std::vector<uint8_t> status(65536, 0);
  // With 0 kept for a refused open, 16 bits leave the handles 1 to 65535, which is i + 1 for each
  // i here.
  for (uint32_t i = 0; i < 65535; ++i) ASSERT_EQ(open_vfile(&status[i]), i + 1);
  uint8_t extra = 0;
  EXPECT_EQ(open_vfile(&extra), 0) << "the table is full";
  EXPECT_EQ(extra, '9');
  EXPECT_EQ(CBL_CLOSE_VFILE(1000), 0);
  EXPECT_EQ(open_vfile(&extra), 1000) << "a closed entry is free again";
  qx::lib::close_all_virtual_files();
  for (uint32_t i = 0; i < 65535; i += 4096) EXPECT_EQ(status[i], '0') << i;
}

TEST_F(VirtualFiles, DataRoundTripsAcrossPagesAndFreshBytesAreZero) {
  uint8_t st = 0;
  uint16_t h = open_vfile(&st);
  const char text[] = "across the page boundary";
  // The text takes 25 bytes with its terminator, so 7 fall on the first page and 18 on the second.
  uint32_t at = qx::lib::kPageSize - 7;
  ASSERT_EQ(CBL_WRITE_VFILE(h, at, sizeof text, text), 0);
  char back[sizeof text];
  ASSERT_EQ(CBL_READ_VFILE(h, at, sizeof back, back), 0);
  EXPECT_STREQ(back, text);

  // Bytes of a written page that were never written read as zero.
  char zeros[16];
  // The Q filler tells bytes that were read as zero from bytes that the read left alone.
  std::memset(zeros, 'Q', sizeof zeros);
  ASSERT_EQ(CBL_READ_VFILE(h, at - 16, sizeof zeros, zeros), 0);
  EXPECT_EQ(std::string(zeros, 16), std::string(16, '\0'));

  // A large write commits as far as it reaches, in a far page.
  std::vector<uint8_t> big(300000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(CBL_WRITE_VFILE(h, 10u * qx::lib::kPageSize + 5, static_cast<uint32_t>(big.size()),
                            big.data()),
            0);
  std::vector<uint8_t> got(big.size());
  ASSERT_EQ(CBL_READ_VFILE(h, 10u * qx::lib::kPageSize + 5, static_cast<uint32_t>(got.size()),
                           got.data()),
            0);
  EXPECT_EQ(got, big);
  EXPECT_EQ(st, '0');
  CBL_CLOSE_VFILE(h);
}

TEST_F(VirtualFiles, APageNeverWrittenLeavesTheBufferUnchanged) {
  uint8_t st = 0;
  uint16_t h = open_vfile(&st);
  ASSERT_EQ(CBL_WRITE_VFILE(h, 0x80000, 1, "x"), 0);
  char buf[10];
  std::memset(buf, 'Z', sizeof buf);
  // The read succeeds without touching the buffer. A caller that wants zeros for unwritten pages
  // has to clear the buffer first.
  EXPECT_EQ(CBL_READ_VFILE(h, 0, 10, buf), 0);
  EXPECT_EQ(std::string(buf, 10), std::string(10, 'Z'));
  // A read that spans the unwritten page and the written one fills only
  // the written part.
  ASSERT_EQ(CBL_READ_VFILE(h, 0x80000 - 2, 4, buf), 0);
  // 0x80000 starts a page. The two bytes before it keep their Z, the third is the x, and the
  // fourth is a fresh zero from the page of the x.
  EXPECT_EQ(std::string(buf, 4), std::string("ZZx\0", 4));
  CBL_CLOSE_VFILE(h);
}

TEST_F(VirtualFiles, InvalidHandlesFailAndTheStatusByteFollowsEachCall) {
  char buf[4] = {0, 0, 0, 0};
  for (uint16_t bad : {0, 1, 17, 65535}) {
    EXPECT_EQ(CBL_READ_VFILE(bad, 0, 4, buf), 1) << bad;
    EXPECT_EQ(CBL_WRITE_VFILE(bad, 0, 4, buf), 1) << bad;
  }
  uint8_t st = 0;
  uint16_t h = open_vfile(&st);
  // Set to 'x' before each call, so that a '0' afterwards can only come from that call, although
  // the byte is not among its arguments.
  st = 'x';
  ASSERT_EQ(CBL_WRITE_VFILE(h, 3, 1, "y"), 0);
  EXPECT_EQ(st, '0');
  st = 'x';
  ASSERT_EQ(CBL_READ_VFILE(h, 0, 4, buf), 0);
  EXPECT_EQ(st, '0');
  st = 'x';
  CBL_CLOSE_VFILE(h);
  EXPECT_EQ(st, '0');
  EXPECT_EQ(CBL_READ_VFILE(h, 0, 4, buf), 1) << "closed";
}

TEST_F(VirtualFiles, ClosingGivesPagesBackToThePool) {
  // The pool is shared by the whole process, so the counts are compared with this starting value
  // and not with fixed numbers.
  size_t in_use = qx::lib::pages_in_use();
  uint8_t st = 0;
  uint16_t h = open_vfile(&st);
  for (uint32_t page = 0; page < 4; ++page)
    ASSERT_EQ(CBL_WRITE_VFILE(h, page * qx::lib::kPageSize, 1, "p"), 0);
  EXPECT_EQ(qx::lib::pages_in_use(), in_use + 4);
  CBL_CLOSE_VFILE(h);
  EXPECT_EQ(qx::lib::pages_in_use(), in_use);
  // At least 4, because the free list may also hold pages from earlier tests.
  EXPECT_GE(qx::lib::free_pages(), 4u);
  // A page taken again from the free list starts out zero.
  h = open_vfile(&st);
  ASSERT_EQ(CBL_WRITE_VFILE(h, 100, 1, "q"), 0);
  char buf[2];
  // The pages given back had a p at offset 0; reading zero there shows that the old content does
  // not come through.
  ASSERT_EQ(CBL_READ_VFILE(h, 0, 2, buf), 0);
  EXPECT_EQ(std::string(buf, 2), std::string(2, '\0'));
  CBL_CLOSE_VFILE(h);
}

// Only the addresses of these two matter: an owner is an opaque pointer that is compared and not
// read.
int g_owner_a, g_owner_b;
const void* g_current_owner = nullptr;
const void* current_owner() { return g_current_owner; }

TEST_F(VirtualFiles, CancellingAProgramClosesOnlyItsFiles) {
  qx::lib::set_virtual_file_owner_source(current_owner);
  uint8_t sa1 = 0, sa2 = 0, sb = 0;
  g_current_owner = &g_owner_a;
  uint16_t a1 = open_vfile(&sa1), a2 = open_vfile(&sa2);
  g_current_owner = &g_owner_b;
  uint16_t b = open_vfile(&sb);
  ASSERT_EQ(CBL_WRITE_VFILE(a1, 0, 1, "a"), 0);
  sa1 = sa2 = 'x';
  // The current owner is b by now, yet the files of a are closed: a file belongs to whoever was
  // current when it was opened.
  qx::lib::close_virtual_files_of(&g_owner_a);
  EXPECT_EQ(sa1, '0');
  EXPECT_EQ(sa2, '0');
  char buf[1];
  EXPECT_EQ(CBL_READ_VFILE(a1, 0, 1, buf), 1);
  EXPECT_EQ(CBL_READ_VFILE(a2, 0, 1, buf), 1);
  EXPECT_EQ(CBL_READ_VFILE(b, 0, 1, buf), 0);
  // The source is a global setting, so it is removed before the next test. The file of b can still
  // be closed by its handle without it.
  qx::lib::set_virtual_file_owner_source(nullptr);
  g_current_owner = nullptr;
  CBL_CLOSE_VFILE(b);
}

TEST_F(VirtualFiles, AViewReadsTheByteStreamPageByPage) {
  qxtest::TempDir dir;
  std::string path = dir.file("view.dat");
  // One full page and 1000 bytes, so that the second page of the view is only partly covered by
  // the file.
  std::string content(qx::lib::kPageSize + 1000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
  qxtest::write_file(path, content);
  // The name field ends at a space, so one is added to the path.
  std::string field = path + " ";
  uint8_t access = 1, deny = 3, device = 0, stream[4];
  ASSERT_EQ(CBL_OPEN_FILE(field.c_str(), &access, &deny, &device, stream), 0);

  uint8_t st = 0;
  uint16_t h = 0;
  ASSERT_EQ(qx::lib::open_view_vfile(stream, &h, &st), 0);
  ASSERT_NE(h, 0);
  EXPECT_EQ(st, '0');
  char buf[20];
  ASSERT_EQ(CBL_READ_VFILE(h, qx::lib::kPageSize - 10, 20, buf), 0);
  EXPECT_EQ(std::string(buf, 20), content.substr(qx::lib::kPageSize - 10, 20));
  // No page lies past the end of the file.
  std::memset(buf, '#', sizeof buf);
  ASSERT_EQ(CBL_READ_VFILE(h, 3u * qx::lib::kPageSize, 20, buf), 0);
  EXPECT_EQ(std::string(buf, 20), std::string(20, '#'));
  // Closing the view leaves the byte stream open, which is why the stream is closed separately and
  // still answers 0.
  CBL_CLOSE_VFILE(h);
  EXPECT_EQ(CBL_CLOSE_FILE(stream), 0);

  // A view of a handle that is not open is refused.
  ASSERT_EQ(qx::lib::open_view_vfile(stream, &h, &st), 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(st, '9');
}

}  // namespace
