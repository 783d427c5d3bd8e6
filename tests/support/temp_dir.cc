/*
 * Gives each test a directory of its own under the system's temporary directory and removes it in
 * the destructor, with small helpers that read and write whole files in binary mode, so line ends
 * stay as they are.
 */
#include "tests/support/temp_dir.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process.h"

namespace qxtest {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // The process number keeps parallel test programs apart, and the shared atomic counter keeps
  // directories within one process apart.
  static std::atomic<unsigned> counter{0};
  fs::path base = fs::temp_directory_path();
  for (;;) {
    fs::path candidate = base / ("qxtest-" + std::to_string(platform::process_id()) + "-" +
                                 std::to_string(counter++));
    std::error_code ec;
    // False for a name that already exists, so a leftover directory is never reused.
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate.string();
      return;
    }
  }
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failure there instead of throwing out of the
  // destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return (fs::path(path_) / name).string(); }

std::string read_file(const std::string& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qxtest
