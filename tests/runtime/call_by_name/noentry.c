/* A library NOENTRY that does not export NOENTRY. */
#include <stdint.h>

#include "test_library_export.h"

TEST_EXPORT int32_t SOMETHING_ELSE(int32_t count, void** params) {
  (void)params;
  return count;
}
