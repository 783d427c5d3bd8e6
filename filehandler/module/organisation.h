// How an organisation plugs into the module: three routines, reached from
// the dispatch of the request cycle by the organisation recorded for the
// file. Each returns the status of the operation; the common OPEN and
// CLOSE steps run around them (see open_close.h).
//
// open    after the common OPEN checks; the shared block is new (or, when
//         sharing, already open: then `shared().openers` is above 0).
//         On failure the common code calls close to release what open made.
// close   writes what is pending and releases the organisation's state;
//         must be safe after a failed or partial open.
// operate every other operation on an open file (the request says which);
//         an operation it does not know gives 9/161.
#pragma once

#include "filehandler/module/call.h"

namespace qx::fh::module {

struct OrganisationHandler {
  Status (*open)(Call& call);
  Status (*close)(Call& call);
  Status (*operate)(Call& call);
};

// The handler of an organisation (0 line sequential, 1 record sequential,
// 2 indexed, 3 relative); null for any other value.
const OrganisationHandler* organisation_handler(uint8_t organisation);

// The organisations, each defined in its own file.
extern const OrganisationHandler kSequentialHandler;  // organisations 0 and 1
extern const OrganisationHandler kIndexedHandler;     // organisation 2
extern const OrganisationHandler kRelativeHandler;    // organisation 3

}  // namespace qx::fh::module
