/* Exports PRINTLIB: stores "UPPER" into its first parameter, returns 11. */
#include <stdint.h>
#include <string.h>

#include "test_library_export.h"

TEST_EXPORT int32_t PRINTLIB(int32_t count, void** params) {
  if (count > 0 && params[0]) memcpy(params[0], "UPPER", 5);
  return 11;
}
