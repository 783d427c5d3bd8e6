/* A stand-in for the printer library: names beginning with PC_WIN_ are
   looked for here. Exports PC_WIN_OPEN, returning 77. */
#include <stdint.h>

#include "test_library_export.h"

TEST_EXPORT int32_t PC_WIN_OPEN(int32_t count, void** params) {
  (void)count;
  (void)params;
  return 77;
}
