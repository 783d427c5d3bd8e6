/*
 * Prepares a linker command line and runs it as a child process. The flow in run is path, argument
 * vector, start, free, and an empty path is how linker_beside tells run_linker to go straight to
 * the search path.
 */
#include "tools/libfront/libfront.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/path.h"
#include "platform/spawn.h"

namespace libfront {

namespace {

const char kLinkerName[] = "link";
const char kLinkerExtension[] = ".exe";
const char kLinkerFile[] = "link.exe";
const char kLibrarySwitch[] = "-lib";

}  // namespace

bool linker_beside(const char* program, char (&path)[kPathSize]) {
  path[0] = '\0';
  platform::PathParts parts = platform::split_path(program);
  // The limits count the terminating null, hence >=: a directory of 255 characters passes and one
  // of 256 is refused.
  if (parts.drive.size() >= kDriveSize || parts.directory.size() >= kDirectorySize) return false;
  parts.name = kLinkerName;
  parts.extension = kLinkerExtension;
  std::string composed = platform::compose_path(parts);
  if (composed.size() >= kPathSize) return false;
  std::memcpy(path, composed.c_str(), composed.size() + 1);
  return true;
}

const char** linker_arguments(int argc, char* const* argv, void* (*allocate)(size_t)) {
  // Two extra slots hold the switch and the closing null. With argc 3 the vector has 5 pointers,
  // and argv[1] and argv[2] move to slots 2 and 3.
  size_t count = static_cast<size_t>(argc) + 2;
  const char** args = static_cast<const char**>(allocate(count * sizeof(const char*)));
  if (!args) return nullptr;
  args[0] = argv[0];
  args[1] = kLibrarySwitch;
  for (int i = 1; i < argc; ++i) args[i + 1] = argv[i];
  args[count - 1] = nullptr;
  return args;
}

bool run_linker(const char* beside, const char* const* args, int* exit_code) {
  if (*beside && platform::spawn_and_wait(beside, args, false, exit_code) == platform::kOk)
    return true;
  return platform::spawn_and_wait(kLinkerFile, args, true, exit_code) == platform::kOk;
}

int run(int argc, char* const* argv, void* (*allocate)(size_t), std::FILE* out) {
  char beside[kPathSize];
  // The result can be ignored, because a failure leaves the path empty.
  linker_beside(argv[0], beside);
  const char** args = linker_arguments(argc, argv, allocate);
  if (!args) {
    std::fprintf(out, "%s : error : out of memory\n", argv[0]);
    return 1;
  }
  int exit_code = 0;
  bool ran = run_linker(beside, args, &exit_code);
  // Frees the vector alone; its strings belong to argv or are constants.
  std::free(args);
  if (!ran) {
    std::fprintf(out, "%s : error : cannot execute link.exe\n", argv[0]);
    return 1;
  }
  return exit_code;
}

}  // namespace libfront
