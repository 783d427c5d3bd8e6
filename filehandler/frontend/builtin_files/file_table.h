// The open files of one built-in handler, each under the FCD that opened it.
#pragma once

#include <memory>
#include <unordered_map>

#include "filehandler/fcd.h"
#include "filehandler/frontend/builtin_files/record_locking.h"

namespace qx::fh::builtin {

template <typename File>
class FileTable {
 public:
  File* find(const Fcd* fcd) const {
    auto it = files_.find(fcd);
    return it == files_.end() ? nullptr : it->second.get();
  }

  // A fresh state for `fcd`, replacing any it had.
  File& create(const Fcd* fcd) {
    auto& slot = files_[fcd];
    slot.reset(new File);
    return *slot;
  }

  void forget(const Fcd* fcd) { files_.erase(fcd); }

  // Commit and rollback: the record locks of every file open I-O go.
  void release_io_locks() const {
    for (const auto& entry : files_)
      if (entry.second->mode == kOpenIo && entry.second->os.slot > 2)
        release_record_locks(entry.second->os.slot);
  }

 private:
  std::unordered_map<const Fcd*, std::unique_ptr<File>> files_;
};

}  // namespace qx::fh::builtin
