// Failed disk accesses come back to the program as statuses: the OS must
// not stop a console program with a dialog box.
#include "platform/process.h"
#include "runtime/registration.h"

namespace qx::rt {

namespace {

void no_error_dialogs() { platform::suppress_error_dialogs(); }

QX_INITIALISER(no_error_dialogs, 215);

}  // namespace

}  // namespace qx::rt
