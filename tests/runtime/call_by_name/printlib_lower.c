/* Exports only printlib: stores "lower" into its first parameter, returns 12. */
#include <stdint.h>
#include <string.h>

#include "test_library_export.h"

TEST_EXPORT int32_t printlib(int32_t count, void** params) {
  if (count > 0 && params[0]) memcpy(params[0], "lower", 5);
  return 12;
}
