// One call of the module: the work copy of the FCD, the mapped request and
// the blocks of the file it is for.
#pragma once

#include <string>

#include "filehandler/fcd.h"
#include "filehandler/module/blocks.h"
#include "filehandler/module/operations.h"
#include "filehandler/module/settings.h"
#include "filehandler/module/status.h"

namespace qx::fh::module {

struct ResolvedName {
  std::string data;
  std::string index;
  uint8_t device = 10;
  bool null_device = false;
};

struct Call {
  Fcd fcd;               // the work copy
  Fcd* caller = nullptr;  // the caller's FCD
  Request request;
  OpenFile* file = nullptr;  // current open-file block (a fresh one for OPEN)
  bool lock = false;         // the read locks (lock form resolved)
  ResolvedName name;         // OPEN, DELETE FILE, query
  FileSettings settings;     // OPEN: the file's configuration
  bool record_address_input = false;  // offset 72 is an input address

  SharedFile& shared() { return *file->shared; }
};

}  // namespace qx::fh::module
