// Relative files (organisation 3) plug in here. They are not built yet:
// every operation on one gives 9/161 (not available for the organisation).
#include "filehandler/module/organisation.h"

namespace qx::fh::module {

namespace {

Status relative_open(Call&) { return st9(161); }
Status relative_close(Call&) { return kOk; }
Status relative_operate(Call&) { return st9(161); }

}  // namespace

const OrganisationHandler kRelativeHandler = {relative_open, relative_close, relative_operate};

}  // namespace qx::fh::module
