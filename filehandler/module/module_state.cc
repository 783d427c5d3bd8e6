#include "filehandler/module/module_state.h"

#include "filehandler/module/settings.h"

namespace qx::fh::module {

ModuleArea* const g_module_area = new ModuleArea;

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
