// The one point where indexed files (organisation 2) reach their engine.
// Until the engine is linked in, every operation on an indexed file gives
// the status of a handler that cannot be called (9/173).
#include "filehandler/module/organisation.h"

namespace qx::fh::module {

namespace {

constexpr Status kNoEngine = st9(173);

Status indexed_open(Call&) { return kNoEngine; }
Status indexed_close(Call&) { return kOk; }
Status indexed_operate(Call&) { return kNoEngine; }

}  // namespace

const OrganisationHandler kIndexedHandler = {indexed_open, indexed_close, indexed_operate};

}  // namespace qx::fh::module
