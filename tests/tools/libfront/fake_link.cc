// A stand-in for the platform linker, for the libfront tests.
//
// It writes to the file named by QX_FAKE_LINK_LOG its own executable path
// and then each argument it received (argv[0] included), each record as
// "<length>:<bytes>\n", prints "link.exe ran" on standard output and ends
// with the exit code given in QX_FAKE_LINK_EXIT (0 when unset).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/process.h"

namespace {

void write_record(std::FILE* log, const char* bytes, size_t size) {
  std::fprintf(log, "%u:", static_cast<unsigned>(size));
  std::fwrite(bytes, 1, size, log);
  std::fputc('\n', log);
}

}  // namespace

int main(int argc, char** argv) {
  const char* log_path = std::getenv("QX_FAKE_LINK_LOG");
  if (log_path) {
    std::FILE* log = std::fopen(log_path, "wb");
    if (!log) return 99;
    std::string self = platform::executable_path();
    write_record(log, self.data(), self.size());
    for (int i = 0; i < argc; ++i) write_record(log, argv[i], std::strlen(argv[i]));
    std::fclose(log);
  }
  std::printf("link.exe ran\n");
  const char* code = std::getenv("QX_FAKE_LINK_EXIT");
  return code ? std::atoi(code) : 0;
}
