// The table from internal operation to routine for sequential files.
#include "filehandler/module/organisation.h"
#include "filehandler/module/sequential/seq_file.h"
#include "runtime/big_endian.h"

namespace qx::fh::module {

namespace {

// Chooses between the two families by f.text, which also covers line-advancing record files, so
// those take the text routines although their organisation is record-sequential. Operations
// without a case, such as START, end in 9/161.
Status seq_operate(Call& c) {
  SeqFile& f = seq(c);
  switch (c.request.operation) {
    case Operation::kWrite: return f.text ? text_write(c) : record_write(c);
    case Operation::kReadNext: return f.text ? text_read_next(c) : record_read_next(c);
    case Operation::kReadRandom:
    case Operation::kReadDirect:
      return f.text ? text_read_at(c) : record_read_at(c);
    case Operation::kRewrite: return f.text ? text_rewrite(c) : record_rewrite(c);
    // Deleting a record is refused with 9/161 on text files.
    case Operation::kDelete: return f.text ? st9(161) : record_delete(c);
    case Operation::kRecordNumber:
    case Operation::kPositionAt:
    case Operation::kSetEnd:
    case Operation::kGetUserArea:
    case Operation::kPutUserArea:
    case Operation::kFlush:
      return record_file_request(c);
    case Operation::kUnlock:
    case Operation::kReleaseRecord:
      return kOk;  // no record locks are held on sequential files here
    case Operation::kGetPosition:
      // Without a current record there is no address to report, so the FCD field is left alone and
      // the status is 4/6.
      if (!c.file->has_current) return st('4', '6');
      store_be32(c.fcd.record_address, static_cast<uint32_t>(c.file->current_address));
      return kOk;
    default: return st9(161);
  }
}

}  // namespace

const OrganisationHandler kSequentialHandler = {seq_open, seq_close, seq_operate};

}  // namespace qx::fh::module
