/*
 * Looks up a file name in a fixed table of device names and tells which open modes the matching
 * entry permits. The pointer returned leads into the static table, so callers must not free it.
 * They check the mode with device_allows before opening the entry's `opens` name.
 */
#include "filehandler/frontend/builtin_files/device_names.h"

#include <cctype>

#include "platform/file.h"

namespace qx::fh::builtin {

namespace {

constexpr uint32_t kBoth = platform::kShareRead | platform::kShareWrite;
constexpr uint32_t kWrite = platform::kShareWrite;

// Entries need upper-case names without a trailing colon, because the lookup folds and trims only
// the caller's name.
const DeviceName kDevices[] = {
    {":BB", "nul", DeviceModes::kAny, kBoth},        {":CI", "con", DeviceModes::kInputOnly, kBoth},
    {":CO", "con", DeviceModes::kOutputOnly, kBoth}, {"RDR", "com1", DeviceModes::kInputOnly, 0},
    {":LP", "lpt1", DeviceModes::kOutputOnly, kWrite}, {"CON", "con", DeviceModes::kAny, kBoth},
    {"LPT", "lpt1", DeviceModes::kOutputOnly, kWrite}, {"ERR", "err", DeviceModes::kOutputOnly, kBoth},
    {"PRN", "lpt1", DeviceModes::kOutputOnly, kWrite}, {"LST", "lpt1", DeviceModes::kOutputOnly, kWrite},
    {"NUL", "nul", DeviceModes::kAny, kBoth},        {"PUN", "com1", DeviceModes::kOutputOnly, 0},
    {"LPT1", "lpt1", DeviceModes::kOutputOnly, kWrite},
    {"LPT2", "lpt2", DeviceModes::kOutputOnly, kWrite},
    {"LPT3", "lpt3", DeviceModes::kOutputOnly, kWrite},
};

}  // namespace

const DeviceName* device_named(const std::string& name) {
  std::string n = name;
  if (!n.empty() && n.back() == ':') n.pop_back();
  // The length is tested after the colon is cut, so "lpt1:" still passes and finds LPT1.
  if (n.empty() || n.size() > 4) return nullptr;
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const DeviceName& d : kDevices)
    if (n == d.name) return &d;
  return nullptr;
}

bool device_allows(const DeviceName& device, uint8_t mode) {
  switch (device.modes) {
    case DeviceModes::kInputOnly: return mode == 0;
    // An output-only device refuses I-O (2) as well as input (0).
    case DeviceModes::kOutputOnly: return mode == 1 || mode == 3;
    default: return true;
  }
}

}  // namespace qx::fh::builtin
