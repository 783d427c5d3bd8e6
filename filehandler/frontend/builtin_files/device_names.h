// The run-time's device names for sequential files: a name of at most four
// characters (one trailing colon ignored, any case) that opens a device,
// with the open modes the device allows and the sharing it gets.
#pragma once

#include <cstdint>
#include <string>

namespace qx::fh::builtin {

enum class DeviceModes : uint8_t { kAny, kInputOnly, kOutputOnly };

struct DeviceName {
  const char* name;
  const char* opens;  // the name the file layer opens
  DeviceModes modes;
  uint32_t share;     // platform share bits
};

// The device `name` stands for, or null.
const DeviceName* device_named(const std::string& name);

// Whether the device may be opened in `mode` (0 input, 1 output, 2 I-O,
// 3 extend).
bool device_allows(const DeviceName& device, uint8_t mode);

}  // namespace qx::fh::builtin
