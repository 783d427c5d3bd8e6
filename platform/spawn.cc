// What both backends share of starting a program: the std::string form of
// spawn_and_wait, which hands the pointer form a null-terminated vector.
#include "platform/spawn.h"

namespace platform {

OsError spawn_and_wait(const std::string& program, const std::vector<std::string>& argv,
                       bool search_path, int* exit_code, const SpawnOptions& options) {
  std::vector<const char*> args;
  for (const std::string& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  return spawn_and_wait(program.c_str(), args.data(), search_path, exit_code, options);
}

}  // namespace platform
