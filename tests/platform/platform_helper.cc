// A second process for the platform tests: it opens, locks and attaches to
// what the test process holds and prints what it saw as one number (an OS
// error number, 0 for success), so that the test can compare it.
//
//   platform_helper open PATH ACCESS SHARE       the error of open_file
//   platform_helper lock PATH OFFSET LENGTH      the error of an immediate lock
//   platform_helper lock-wait PATH OFFSET LENGTH MARKER
//       an immediate lock must fail (else 1000); then MARKER is created and a
//       waiting lock taken: its error
//   platform_helper shm-peer MAPPING MUTEX
//       the mapping must start with "parent" (else 1001); "child" is written
//       at offset 64; a wait of 0 and of 30 ms on the mutex must time out
//       (else 1002): 0
//   platform_helper mutex-wait MUTEX             wait, release: the error
//   platform_helper mutex-abandon MUTEX          wait, then end while owning
//   platform_helper shm-leave MAPPING            create, write, end unclosed
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/process.h"
#include "platform/shared_memory.h"

using namespace platform;

namespace {

uint64_t number(const char* s) { return std::strtoull(s, nullptr, 10); }

int report(uint32_t value) {
  std::printf("%u\n", static_cast<unsigned>(value));
  return 0;
}

OsError open_shared(const char* path, UniqueFile* file) {
  OpenOptions o;
  o.access = kAccessRead | kAccessWrite;
  o.share = kShareRead | kShareWrite;
  return file->open(path, o);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string cmd = argv[1];
  if (cmd == "open" && argc == 5) {
    OpenOptions o;
    o.access = static_cast<uint32_t>(number(argv[3]));
    o.share = static_cast<uint32_t>(number(argv[4]));
    UniqueFile f;
    return report(f.open(argv[2], o));
  }
  if (cmd == "lock" && argc == 5) {
    UniqueFile f;
    if (OsError err = open_shared(argv[2], &f)) return report(err);
    return report(lock_range(f.get(), number(argv[3]), number(argv[4]), LockWait::kFailImmediately));
  }
  if (cmd == "lock-wait" && argc == 6) {
    UniqueFile f;
    if (OsError err = open_shared(argv[2], &f)) return report(err);
    uint64_t offset = number(argv[3]), length = number(argv[4]);
    if (lock_range(f.get(), offset, length, LockWait::kFailImmediately) != kErrorLockViolation)
      return report(1000);
    OpenOptions create;
    create.access = kAccessWrite;
    create.disposition = Disposition::kCreateAlways;
    UniqueFile marker;
    if (OsError err = marker.open(argv[5], create)) return report(err);
    marker.reset();
    return report(lock_range(f.get(), offset, length, LockWait::kWait));
  }
  if (cmd == "shm-peer" && argc == 4) {
    SharedMemory area;
    if (OsError err = SharedMemory::open(argv[2], &area)) return report(err);
    char* bytes = static_cast<char*>(area.data());
    if (std::memcmp(bytes, "parent", 6) != 0) return report(1001);
    std::memcpy(bytes + 64, "child", 5);
    NamedMutex mutex;
    if (OsError err = NamedMutex::open(argv[3], &mutex)) return report(err);
    if (mutex.wait(0) != kErrorWaitTimeout || mutex.wait(30) != kErrorWaitTimeout)
      return report(1002);
    return report(kOk);
  }
  if (cmd == "mutex-wait") {
    NamedMutex mutex;
    if (OsError err = NamedMutex::open(argv[2], &mutex)) return report(err);
    if (OsError err = mutex.wait()) return report(err);
    return report(mutex.release());
  }
  if (cmd == "mutex-abandon") {
    NamedMutex mutex;
    if (OsError err = NamedMutex::open(argv[2], &mutex)) return report(err);
    if (OsError err = mutex.wait()) return report(err);
    report(kOk);
    std::fflush(stdout);
    exit_process(0);  // still owning it: no destructor runs
  }
  if (cmd == "shm-leave") {
    SharedMemory area;
    if (OsError err = SharedMemory::create(argv[2], 4096, &area)) return report(err);
    std::memcpy(area.data(), "left behind", 11);
    report(kOk);
    std::fflush(stdout);
    exit_process(0);  // without closing the area
  }
  return 2;
}
