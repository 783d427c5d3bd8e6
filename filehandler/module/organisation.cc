/*
 * Picks the handler table for an organisation number; both sequential organisations share one
 * handler, and callers must check for null.
 */
#include "filehandler/module/organisation.h"

namespace qx::fh::module {

const OrganisationHandler* organisation_handler(uint8_t organisation) {
  switch (organisation) {
    case kLineSequential:
    case kRecordSequential: return &kSequentialHandler;
    case kIndexed: return &kIndexedHandler;
    case kRelative: return &kRelativeHandler;
    default: return nullptr;
  }
}

}  // namespace qx::fh::module
