#include "platform/registration_section.h"

// Markers around the records: the linker orders ".qxreg$a" < ".qxreg$m" <
// ".qxreg$z". The scanner skips the zero bytes of the markers and any
// padding.
__attribute__((section(".qxreg$a"), used)) static const uint8_t qxreg_start_marker[4] = {0, 0, 0, 0};
__attribute__((section(".qxreg$z"), used)) static const uint8_t qxreg_end_marker[4] = {0, 0, 0, 0};

namespace platform {

ByteRange registration_section() { return {qxreg_start_marker, qxreg_end_marker + 4}; }

}  // namespace platform
