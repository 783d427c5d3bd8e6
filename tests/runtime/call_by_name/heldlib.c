/* Exports HELDLIB, returning the number of parameters plus 100. */
#include <stdint.h>

#include "test_library_export.h"

TEST_EXPORT int32_t HELDLIB(int32_t count, void** params) {
  (void)params;
  return count + 100;
}
