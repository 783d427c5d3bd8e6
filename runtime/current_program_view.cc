/*
 * Describes the running program through the installed provider, or by the executable's path and
 * default fields when no provider answers.
 */
#include "runtime/current_program_view.h"

#include "platform/process.h"

namespace qx::rt {

namespace {

CurrentProgramProvider g_provider = nullptr;

}  // namespace

void set_current_program_provider(CurrentProgramProvider provider) { g_provider = provider; }

CurrentProgramView current_program_view() {
  CurrentProgramView view;
  if (g_provider && g_provider(&view)) return view;
  // Drops whatever a declining provider filled in.
  view = CurrentProgramView();
  view.file_name = platform::executable_path();
  return view;
}

}  // namespace qx::rt
