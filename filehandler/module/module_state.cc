#include "filehandler/module/module_state.h"

#include "filehandler/module/settings.h"

namespace qx::fh::module {

ModuleArea& module_area() {
  // Never destroyed: files still open at process end are the run-time's to
  // close, and the library's tables may be gone by then.
  static ModuleArea* area = new ModuleArea;
  return *area;
}

void reset_module_for_tests() {
  ModuleArea& m = module_area();
  m.open_files.clear();
  m.shared_files.clear();
  // The EXTERNAL items live as long as the process; keep them bound.
  uint32_t* lasterror = m.file_lasterror;
  uint32_t* external = m.file_external;
  m = ModuleArea();
  m.file_lasterror = lasterror;
  m.file_external = external;
  reset_settings();
}

}  // namespace qx::fh::module
