/*
 * Exercises the front end of the file handler mostly through direct calls: choosing a handler
 * entry from the FCD, turning handler states into file statuses, converting 9/nnn statuses to two
 * digits, and answering configuration and printer channel queries. The requests sent through EXTFH
 * here all fail, so no data file is needed. Status conversion is a setting shared by the whole
 * process, so the test that turns it on must turn it off again.
 */
#include <gtest/gtest.h>

#include "filehandler/frontend/extfh.h"
#include "filehandler/frontend/handler_states.h"
#include "filehandler/frontend/printer_channels.h"
#include "filehandler/frontend/support_entries.h"
#include "runtime/big_endian.h"
#include "tests/filehandler/fcd_fixture.h"

namespace {

using qx::fh::FileStatus;
using qx::fh::status;
using qx::fh::status9;

// With no features set, the entry equals the organisation. In these cases a feature adds 5, so
// organisation 1 with recording mode 1 gives 6, while format 1 leaves organisation 1 at entry 1. A
// byte92 of 2 sends organisation 2 to entry 5, not 7.
TEST(HandlerTable, RoutingByOrganisationAndFeatures) {
  const struct {
    uint8_t organisation, recording, format, compression, byte92;
    int entry;
  } cases[] = {
      {0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 5}, {0, 0, 2, 0, 0, 5}, {0, 0, 0, 1, 0, 5},
      {1, 0, 0, 0, 0, 1}, {1, 0, 1, 0, 0, 1}, {1, 1, 0, 0, 0, 6}, {2, 0, 0, 0, 0, 2},
      {2, 0, 3, 0, 0, 7}, {3, 0, 0, 0, 0, 3}, {3, 0, 0, 200, 0, 8}, {2, 0, 0, 0, 2, 5},
  };
  for (const auto& c : cases) {
    qx::fh::Fcd fcd{};
    fcd.organisation = c.organisation;
    fcd.recording_mode = c.recording;
    fcd.file_format = c.format;
    fcd.compression = c.compression;
    fcd.sharing_options = c.byte92;
    EXPECT_EQ(qx::fh::handler_entry(fcd), c.entry)
        << int(c.organisation) << "/" << int(c.recording) << "/" << int(c.format);
  }
}

TEST(HandlerTable, InvalidRequestsAndTheMissingModule) {
  qxtest::FcdFile bad("x", 10);
  bad.fcd().organisation = 5;
  EXPECT_EQ(bad.op(qx::fh::kOpOpenInput), "9/161");
  // Organisation goes back to a valid value so that the next 9/161 can come from the format alone.
  bad.fcd().organisation = 0;
  bad.fcd().file_format = 15;
  EXPECT_EQ(bad.op(qx::fh::kOpOpenInput), "9/161");
  // This organisation is valid, so the request gets past the checks above and fails later, with a
  // different status.
  qxtest::FcdFile indexed("x", 10, qx::fh::kIndexed);
  EXPECT_EQ(indexed.op(qx::fh::kOpOpenInput), "9/173") << "no file-handler module to call";
  qxtest::FcdFile ls("x", 10);
  EXPECT_EQ(ls.op(0xFAF0), "9/161");
}

TEST(HandlerStates, BothStatusTables) {
  const struct {
    uint8_t state;
    FileStatus ansi85, ansi74;
  } cases[] = {
      {0, status('0', '0'), status('0', '0')},  {3, status('0', '5'), status('0', '0')},
      {5, status('1', '0'), status('1', '0')},  {6, status('1', '4'), status9(196)},
      {11, status('3', '0'), status9(33)},      {14, status('3', '5'), status9(13)},
      {21, status('4', '4'), status9(139)},     {26, status9(65), status9(65)},
      {31, status9(9), status9(9)},
  };
  for (const auto& c : cases) {
    // The flag picks the table: true for ANSI'85, false for ANSI'74. The zero number and empty
    // previous status keep the special cases below out of the way.
    EXPECT_TRUE(qx::fh::status_for_state(c.state, true, 0, {}) == c.ansi85) << int(c.state);
    EXPECT_TRUE(qx::fh::status_for_state(c.state, false, 0, {}) == c.ansi74) << int(c.state);
  }
  // State 28 takes the second status byte from the number passed in, so 37 gives 9/037.
  EXPECT_TRUE(qx::fh::status_for_state(28, true, 37, {}) == status9(37));
  // At end twice: "46" for ANSI'85; the other way round for ANSI'74.
  EXPECT_TRUE(qx::fh::status_for_state(5, true, 0, status('1', '0')) == status('4', '6'));
  EXPECT_TRUE(qx::fh::status_for_state(22, false, 0, status('1', '0')) == status('1', '0'));
}

// Several numbers may share one result, as 65 and 68 both give 99, so the original cannot be
// recovered from the converted status.
TEST(StatusConversion, NineSlashNumbersBecomeTwoDigits) {
  const struct {
    uint8_t key2;
    const char* to;
  } cases[] = {{194, "34"}, {143, "90"}, {142, "91"}, {141, "92"}, {210, "93"},
               {13, "94"},  {146, "96"}, {71, "98"},  {65, "99"},  {68, "99"}, {1, "30"}};
  for (const auto& c : cases) {
    FileStatus s = qx::fh::converted_status(status9(c.key2));
    EXPECT_EQ(std::string({char(s.key1), char(s.key2)}), c.to) << int(c.key2);
  }
  // A status whose first byte is not '9' passes through unchanged.
  EXPECT_TRUE(qx::fh::converted_status(status('2', '3')) == status('2', '3'));

  uint8_t st[2] = {'9', 65};
  qx::fh::set_status_conversion(false);
  qX_fh_set_id_stat(st);
  EXPECT_EQ(st[1], 65) << "only when the conversion is on";
  qx::fh::set_status_conversion(true);
  qX_fh_set_id_stat(st);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(st), 2), "99");
  // Left on, the setting would carry over to later tests in the same process, which could then see
  // two-digit statuses instead of 9/nnn.
  qx::fh::set_status_conversion(false);
}

TEST(SupportEntries, SettingsAndNames) {
  // One two-byte big-endian buffer serves all three queries, so each value must be checked before
  // the next call overwrites it.
  uint8_t r[2];
  qX_GETIXBLKSZ(r);
  EXPECT_EQ(qx::load_be16(r), 1024) << "isam_block_size 0 reads as 1024";
  qX_GETLOCKMODE(r);
  EXPECT_EQ(qx::load_be16(r), 1);
  qX_GETRETRY(r);
  EXPECT_EQ(qx::load_be16(r), 0);
  EXPECT_EQ(qx::fh::compression_routine_name(1), "CBL_DATA_COMPRESS_001");
  EXPECT_EQ(qx::fh::compression_routine_name(200), "USRDC200");
  // 127 and 128 pin the boundary: up to 127 the name ends in three padded digits, from 128 it
  // takes the USRDC form.
  EXPECT_EQ(qx::fh::compression_routine_name(127), "CBL_DATA_COMPRESS_127");
  EXPECT_EQ(qx::fh::compression_routine_name(128), "USRDC128");
}

TEST(SupportEntries, RunTimeConfigurationQuery) {
  // Type and length go in as four-byte big-endian numbers, and the value comes back the same way.
  uint8_t type[4], length[4], value[8];
  qx::store_be32(type, 0);
  qx::store_be32(length, 4);
  EXPECT_EQ(qX_getrtsconf("lock_mode", type, length, value), 0);
  EXPECT_EQ(qx::load_be32(value), 1u);
  EXPECT_EQ(qX_getrtsconf("no_such_tunable", type, length, value), -1);
  // The name is known again, so 79 is the answer to the type, distinct from the -1 for an unknown
  // name.
  qx::store_be32(type, 2);
  EXPECT_EQ(qX_getrtsconf("lock_mode", type, length, value), 79);
}

TEST(PrinterChannels, ChannelLinesFromTheText) {
  EXPECT_EQ(qx::fh::channel_line("3:10", 1), 3);
  EXPECT_EQ(qx::fh::channel_line("3:10", 2), 10);
  EXPECT_EQ(qx::fh::channel_line("3:10", 5), 1);
  EXPECT_EQ(qx::fh::channel_line("3::0:7", 2), 1);
  EXPECT_EQ(qx::fh::channel_line("3::0:7", 3), 1);
  EXPECT_EQ(qx::fh::channel_line("3::0:7", 4), 7);
  EXPECT_EQ(qx::fh::channel_line("", 1), 1);
  EXPECT_EQ(qx::fh::channel_line("5", 13), 1);
}

}  // namespace
