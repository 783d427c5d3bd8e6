// Installs the declaration parser and the emitter into the driver's
// pipeline, with their tables emptied.
#pragma once

namespace qx::cvthdr {

void install_declarations();

}  // namespace qx::cvthdr
