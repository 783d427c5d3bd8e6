// libfront [arguments...]: the linker in library mode, as "link.exe -lib
// arguments...", ending with the linker's exit code.
#include <cstdio>
#include <cstdlib>

#include "tools/libfront/libfront.h"

int main(int argc, char** argv) {
  // Some POSIX kernels let a caller pass no element 0 at all: the name is then empty.
  static char unnamed[] = "";
  static char* const no_name[] = {unnamed, nullptr};
  if (argc < 1) return libfront::run(1, no_name, std::malloc, stdout);
  return libfront::run(argc, argv, std::malloc, stdout);
}
