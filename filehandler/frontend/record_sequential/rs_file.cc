/*
 * Keeps one table of RsFile records, found by FCD pointer and built on first use, for the
 * operations of the record-sequential handler to share.
 */
#include "filehandler/frontend/record_sequential/rs_file.h"

#include "filehandler/frontend/builtin_files/file_table.h"
#include "filehandler/frontend/support_entries.h"

namespace qx::fh::rs {

namespace {

builtin::FileTable<RsFile>& files() {
  static builtin::FileTable<RsFile> table;
  return table;
}

}  // namespace

RsFile* find_file(const Fcd* fcd) { return files().find(fcd); }

RsFile& new_file(const Fcd* fcd) { return files().create(fcd); }

void forget_file(const Fcd* fcd) { files().forget(fcd); }

void release_io_locks() { files().release_io_locks(); }

// With no size configured, a 5000-byte record gets 20000 bytes. A configured size is returned even
// if it is smaller than a record.
size_t buffer_size_for(uint32_t record_length) {
  uint32_t asked = extfh_buffer_size();
  if (asked != 0) return asked;
  return record_length <= 4096 ? 4096 : static_cast<size_t>(record_length) * 4;
}

}  // namespace qx::fh::rs
