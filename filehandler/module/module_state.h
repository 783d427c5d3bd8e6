// The module-wide work area: everything the module keeps between calls.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "filehandler/module/blocks.h"
#include "filehandler/module/handle_table.h"

namespace qx::fh::module {

enum class ModuleState : uint8_t { kUninitialised, kActive, kClosed };

// Delegated handlers that have answered "0x" (for COMMIT, ROLLBACK and the
// query).
constexpr uint8_t kUsedBtrieve = 1;
constexpr uint8_t kUsedCustom = 2;
constexpr uint8_t kUsedRlio = 4;

struct ModuleArea {
  ModuleState state = ModuleState::kUninitialised;
  bool closing = false;  // XFH_CLOSE is running
  HandleTable handles;
  std::list<std::unique_ptr<OpenFile>> open_files;  // in the order of opening
  std::list<std::unique_ptr<SharedFile>> shared_files;
  uint8_t delegated_used = 0;
  bool xfhname_missing = false;
  bool trace = false;
  // Run-time settings asked for once.
  uint16_t lock_mode_setting = 0;
  uint16_t retry_setting = 0;
  uint16_t skip_on_lock_setting = 0;
  uint32_t* file_lasterror = nullptr;  // COB-FILE-LASTERROR
  uint32_t* file_external = nullptr;   // COB-FILE-EXTERNAL
};

// The one work area; never destroyed (files still open at process end are
// the run-time's to close, and the library's tables may be gone by then).
extern ModuleArea* const g_module_area;
inline ModuleArea& module_area() { return *g_module_area; }

// Ends the module's life for tests: closes nothing, frees every block and
// returns the module to its uninitialised state.
void reset_module_for_tests();

}  // namespace qx::fh::module
