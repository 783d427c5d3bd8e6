/*
 * Reads the file name out of an FCD and maps statuses to their ANSI'74 form, without changing the
 * record.
 */
#include "filehandler/fcd.h"

#include "runtime/big_endian.h"

namespace qx::fh {

FileStatus ansi74_status(FileStatus s) {
  struct Row {
    FileStatus from;
    FileStatus to;
  };
  static const Row kTable[] = {
      {status('0', '4'), kStatusOk},   {status('0', '5'), kStatusOk},
      {status('0', '7'), kStatusOk},   {status('3', '5'), status9(13)},
      {status('3', '8'), status9(210)}, {status('3', '9'), status9(139)},
      {status('4', '1'), status9(141)}, {status('4', '2'), status9(142)},
      {status('4', '3'), status9(143)}, {status('4', '4'), status9(144)},
      {status('4', '6'), status9(146)}, {status('4', '7'), status9(147)},
      {status('4', '8'), status9(148)}, {status('4', '9'), status9(149)},
  };
  // At most one row matches a status; 3/5 becomes 9/013, while 1/0 has no row and passes through.
  for (const Row& r : kTable)
    if (r.from == s) return r.to;
  return s;
}

std::string fcd_file_name(const Fcd& fcd) {
  if (!fcd.file_name) return std::string();
  uint32_t length = load_be16(fcd.name_length);
  // The length is tested before the byte, so a name that fills its area is never read beyond it.
  uint32_t n = 0;
  while (n < length && fcd.file_name[n] != ' ' && fcd.file_name[n] != '\0') ++n;
  return std::string(fcd.file_name, n);
}

}  // namespace qx::fh
