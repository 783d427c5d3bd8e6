/*
 * Blanks the whole field before creating the file, so that a failure leaves only spaces and a
 * shorter name is space-padded.
 */
#include "library/temp_name.h"

#include <cstring>
#include <string>

#include "platform/file_system.h"

namespace qx::lib {

int32_t temporary_name(char* field) {
  std::memset(field, ' ', kTempNameField);
  std::string name;
  if (platform::temp_file_name(".", "_cb", &name) != platform::kOk) return 1;
  if (name.size() > kTempNameField - 1) name.erase(kTempNameField - 1);
  std::memcpy(field, name.data(), name.size());
  return 0;
}

}  // namespace qx::lib
