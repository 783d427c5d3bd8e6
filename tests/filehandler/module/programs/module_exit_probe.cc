// module_exit_probe FILE COUNT: writes COUNT variable-length records
// through EXTFH to FILE and ends the run without closing it; XFH_CLOSE,
// run as an exit procedure, must write and close it.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filehandler/fcd.h"
#include "filehandler/frontend/extfh.h"
#include "runtime/big_endian.h"
#include "runtime/main_program.h"

int32_t module_exit_probe(int32_t count, void** params) {
  if (count < 2) return 1;
  std::string path = static_cast<const char*>(params[0]);
  unsigned long records = std::strtoul(static_cast<const char*>(params[1]), nullptr, 10);
  // A program's FCD lives as long as the run unit: the run-time closes
  // open files at its end.
  static std::vector<char> name;
  name.assign(path.begin(), path.end());
  name.push_back(' ');
  static uint8_t record[40];
  static qx::fh::Fcd fcd;
  fcd.organisation = qx::fh::kRecordSequential;
  fcd.recording_mode = 1;
  fcd.open_mode = qx::fh::kClosed;
  fcd.access_mode = 0x80;
  fcd.status_type = qx::fh::kStatusAnsi85;
  qx::store_be16(fcd.name_length, static_cast<uint16_t>(name.size()));
  qx::store_be16(fcd.max_record_length, sizeof record);
  fcd.record_area = record;
  fcd.file_name = name.data();
  uint8_t open[2] = {0xFA, 0x01}, write[2] = {0xFA, 0xF3};
  EXTFH(open, &fcd);
  for (unsigned long i = 0; i < records && fcd.status[0] == '0'; ++i) {
    std::memset(record, 'a' + static_cast<int>(i % 26), 6);
    qx::store_be16(fcd.record_length, 6);
    EXTFH(write, &fcd);
  }
  return fcd.status[0] == '0' ? 0 : 2;  // no CLOSE
}

QX_MAIN_PROGRAM(module_exit_probe)
