// Named shared memory and mutexes on POSIX.
//
// Each named object is one shm_open object: an 8 KB header, then the data
// (the caller's bytes, or a process-shared robust recursive mutex). The
// header records which processes have the object open, so that it lives as
// a Win32 object does, while some process holds it:
//
//   attach  shm_open (creating when asked), flock the descriptor, then
//           - a header marked deleted: its last holder removed it after our
//             shm_open; close and start again;
//           - no header yet, or only holders that have ended: a fresh object
//             (cleared, set up, the caller's initialiser run);
//           - otherwise an existing object;
//           add this process to the holders, map all of it, unlock.
//   detach  flock, drop this process (and any holder that has ended); the
//           last one out marks the header deleted and shm_unlinks the name;
//           unmap, unlock, close.
//
// The flock on the object's own descriptor orders attaches and detaches, so
// an object is never removed while a process is attaching to it.
#include "platform/shared_memory.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <string>
#include <vector>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fault.h"
#include "platform/posix/file_internal.h"
#include "platform/posix/posix_error.h"

namespace platform {

namespace {

constexpr uint32_t kMagic = 0x4A424F51;  // "QOBJ"
constexpr size_t kHeaderSize = 8192;
constexpr size_t kPageSize = 4096;

enum class Kind : uint32_t { kMapping = 1, kMutex = 2 };

struct Holder {
  int32_t pid;
  uint32_t refs;  // opens by that process
};

constexpr size_t kMaxHolders = (kHeaderSize - 32) / sizeof(Holder);

struct Header {
  uint32_t magic;
  Kind kind;
  uint32_t deleted;
  uint32_t holders;    // entries of `holder` in use
  uint64_t data_size;  // bytes after the header, whole pages
  uint64_t reserved;
  Holder holder[kMaxHolders];
};
static_assert(sizeof(Header) <= kHeaderSize, "the header must fit its 8 KB");
static_assert(sizeof(pthread_mutex_t) <= kPageSize, "a mutex fits one page");

// This process's hold on one named object.
struct Object {
  int fd = -1;
  std::string os_name;
  void* base = nullptr;
  size_t mapped = 0;

  Header* header() const { return static_cast<Header*>(base); }
  void* data() const { return static_cast<char*>(base) + kHeaderSize; }
};

OsError check_fault(FaultPoint point) {
  Fault fault;
  return take_fault(point, &fault) ? fault.error : kOk;
}

// For user 1000 "/SEM32/QX_RU" is shm object "/1000_SEM32_QX_RU".
std::string shm_name(const std::string& name) {
  std::string out = "/" + std::to_string(static_cast<unsigned long>(::getuid())) + "_";
  out += !name.empty() && name[0] == '/' ? name.substr(1) : name;
  for (size_t i = 1; i < out.size(); ++i)
    if (out[i] == '/') out[i] = '_';
  return out;
}

bool alive(int32_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Drops holders whose process has ended.
void prune(Header* h) {
  for (Holder& e : h->holder) {
    if (e.pid != 0 && !alive(e.pid)) {
      e = Holder{0, 0};
      --h->holders;
    }
  }
}

bool add_holder(Header* h) {
  const int32_t me = static_cast<int32_t>(::getpid());
  Holder* free_entry = nullptr;
  for (Holder& e : h->holder) {
    if (e.pid == me) {
      ++e.refs;
      return true;
    }
    if (e.pid == 0 && !free_entry) free_entry = &e;
  }
  if (!free_entry) return false;
  *free_entry = Holder{me, 1};
  ++h->holders;
  return true;
}

void drop_holder(Header* h) {
  const int32_t me = static_cast<int32_t>(::getpid());
  for (Holder& e : h->holder) {
    if (e.pid == me) {
      if (--e.refs == 0) {
        e = Holder{0, 0};
        --h->holders;
      }
      return;
    }
  }
}

size_t whole_pages(size_t n) { return (n + kPageSize - 1) / kPageSize * kPageSize; }

void* map(int fd, size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : p;
}

// Sizes a fresh object. The file-size limit a user sets is for his data
// files, not for the run-time's objects in memory: under a soft limit too
// small for the object, the limit is raised to the hard one for the call.
bool set_size(int fd, size_t size) {
  if (::ftruncate(fd, static_cast<off_t>(size)) == 0) return true;
  if (errno != EFBIG) return false;
  struct rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) {
    errno = EFBIG;
    return false;
  }
  struct rlimit raised = {limit.rlim_max, limit.rlim_max};
  if (::setrlimit(RLIMIT_FSIZE, &raised) != 0) {
    errno = EFBIG;
    return false;
  }
  bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  int err = errno;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  errno = err;
  return sized;
}

// Gives up a descriptor this attach could not use.
OsError abandon(int fd, OsError err) {
  posix_files::unlock_guard(fd);
  ::close(fd);
  return err;
}

// Opens (and, with `create`, creates) the object `name` of `kind`; a fresh
// object gets `size` data bytes (rounded up to pages, at least one) and
// `init` is run on its data before any other process can see it.
OsError attach(const std::string& name, Kind kind, bool create, size_t size,
               const std::function<OsError(void*)>& init, Object* out, bool* existed) {
  const std::string os_name = shm_name(name);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    int fd = ::shm_open(os_name.c_str(), O_RDWR | (create ? O_CREAT : 0), 0600);
    if (fd < 0) return errno == ENOENT ? kErrorFileNotFound : error_from_errno(errno);
    if (int err = posix_files::lock_guard(fd)) return abandon(fd, error_from_errno(err));
    struct stat st;
    if (::fstat(fd, &st) != 0) return abandon(fd, error_from_errno(errno));

    bool fresh = true;
    size_t data_size = 0;
    if (static_cast<size_t>(st.st_size) >= kHeaderSize) {
      auto* h = static_cast<Header*>(map(fd, kHeaderSize));
      if (!h) return abandon(fd, error_from_errno(errno));
      if (h->magic == kMagic && h->deleted) {
        // Removed by its last holder since our shm_open; or marked by one
        // that ended before it removed the name, which would then stay for
        // good: under the lock, a name that is still this object goes.
        struct stat named;
        if (::stat(("/dev/shm" + os_name).c_str(), &named) == 0 && named.st_ino == st.st_ino &&
            named.st_dev == st.st_dev)
          ::shm_unlink(os_name.c_str());
        ::munmap(h, kHeaderSize);
        abandon(fd, kOk);
        continue;
      }
      if (h->magic == kMagic) {
        prune(h);
        if (h->holders > 0) {
          fresh = false;
          data_size = h->data_size;
          if (h->kind != kind) {
            ::munmap(h, kHeaderSize);
            return abandon(fd, kErrorInvalidHandle);
          }
        } else if (!create) {
          // Every process that had it has ended without closing: it is gone.
          h->deleted = 1;
          ::shm_unlink(os_name.c_str());
          ::munmap(h, kHeaderSize);
          return abandon(fd, kErrorFileNotFound);
        }
      }
      ::munmap(h, kHeaderSize);
    }
    if (fresh && !create) return abandon(fd, kErrorFileNotFound);  // not set up yet

    if (fresh) {
      data_size = whole_pages(size == 0 ? 1 : size);
      // Truncating first clears whatever an ended holder left.
      if (::ftruncate(fd, 0) != 0 || !set_size(fd, kHeaderSize + data_size))
        return abandon(fd, error_from_errno(errno));
    }
    Object obj;
    obj.fd = fd;
    obj.os_name = os_name;
    obj.mapped = kHeaderSize + data_size;
    obj.base = map(fd, obj.mapped);
    if (!obj.base) return abandon(fd, error_from_errno(errno));
    Header* h = obj.header();
    OsError err = kOk;
    if (fresh) {
      h->magic = kMagic;
      h->kind = kind;
      h->data_size = data_size;
      if (init) err = init(obj.data());
    }
    if (err == kOk && !add_holder(h)) err = kErrorNotEnoughMemory;
    if (err) {
      if (fresh) {
        h->deleted = 1;
        ::shm_unlink(os_name.c_str());
      }
      ::munmap(obj.base, obj.mapped);
      return abandon(fd, err);
    }
    posix_files::unlock_guard(fd);
    *out = obj;
    if (existed) *existed = !fresh;
    return kOk;
  }
  return kErrorSharingViolation;  // removed under us again and again
}

void detach(Object* obj) {
  posix_files::lock_guard(obj->fd);
  Header* h = obj->header();
  drop_holder(h);
  prune(h);
  if (h->holders == 0) {
    h->deleted = 1;
    ::shm_unlink(obj->os_name.c_str());
  }
  ::munmap(obj->base, obj->mapped);
  posix_files::unlock_guard(obj->fd);
  ::close(obj->fd);
}

Object* object_of(uintptr_t os) { return reinterpret_cast<Object*>(os); }

pthread_mutex_t* mutex_of(uintptr_t os) {
  return static_cast<pthread_mutex_t*>(object_of(os)->data());
}

OsError init_mutex(void* data, bool lock) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  auto* m = static_cast<pthread_mutex_t*>(data);
  int rc = pthread_mutex_init(m, &attr);
  pthread_mutexattr_destroy(&attr);
  if (rc != 0) return error_from_errno(rc);
  if (lock && (rc = pthread_mutex_lock(m)) != 0) return error_from_errno(rc);
  return kOk;
}

// Attaches a mapping for SharedMemory::create and open.
OsError open_memory(const std::string& name, bool create, size_t size, bool* existed,
                    Object** out) {
  if (OsError err = check_fault(FaultPoint::kSharedMemory)) return err;
  if (create && size == 0) return kErrorInvalidParameter;
  auto* obj = new Object;
  if (OsError err = attach(name, Kind::kMapping, create, size, nullptr, obj, existed)) {
    delete obj;
    return err;
  }
  *out = obj;
  return kOk;
}

// Removes the shm object `os_name` when it is set up and every process
// that held it has ended.
void remove_if_abandoned(const std::string& os_name) {
  int fd = ::shm_open(os_name.c_str(), O_RDWR, 0600);
  if (fd < 0) return;
  struct stat st;
  if (posix_files::lock_guard(fd) == 0 && ::fstat(fd, &st) == 0 &&
      static_cast<size_t>(st.st_size) >= kHeaderSize) {
    if (auto* h = static_cast<Header*>(map(fd, kHeaderSize))) {
      if (h->magic == kMagic && !h->deleted) {
        prune(h);
        if (h->holders == 0) {
          h->deleted = 1;
          ::shm_unlink(os_name.c_str());
        }
      }
      ::munmap(h, kHeaderSize);
    }
  }
  abandon(fd, kOk);
}

}  // namespace

std::string shared_object_path(const std::string& name) { return "/dev/shm" + shm_name(name); }

void remove_abandoned_shared_objects(const std::string& prefix) {
  const std::string start = shm_name(prefix).substr(1);
  DIR* dir = ::opendir("/dev/shm");
  if (!dir) return;
  std::vector<std::string> found;
  while (const struct dirent* e = ::readdir(dir))
    if (std::strncmp(e->d_name, start.c_str(), start.size()) == 0) found.push_back(e->d_name);
  ::closedir(dir);
  for (const std::string& file : found) remove_if_abandoned("/" + file);
}

OsError SharedMemory::create(const std::string& name, size_t size, SharedMemory* out,
                             bool* existed) {
  out->close();
  Object* obj = nullptr;
  if (OsError err = open_memory(name, true, size, existed, &obj)) return err;
  out->os_ = reinterpret_cast<uintptr_t>(obj);
  out->data_ = obj->data();
  out->size_ = obj->header()->data_size;
  return kOk;
}

OsError SharedMemory::open(const std::string& name, SharedMemory* out) {
  out->close();
  Object* obj = nullptr;
  if (OsError err = open_memory(name, false, 0, nullptr, &obj)) return err;
  out->os_ = reinterpret_cast<uintptr_t>(obj);
  out->data_ = obj->data();
  out->size_ = obj->header()->data_size;
  return kOk;
}

void SharedMemory::close() {
  if (!os_) return;
  Object* obj = object_of(os_);
  detach(obj);
  delete obj;
  os_ = 0;
  data_ = nullptr;
  size_ = 0;
}

OsError NamedMutex::create(const std::string& name, bool initially_owned, NamedMutex* out,
                           bool* existed) {
  out->close();
  if (OsError err = check_fault(FaultPoint::kMutex)) return err;
  auto* obj = new Object;
  bool was_there = false;
  OsError err = attach(
      name, Kind::kMutex, true, sizeof(pthread_mutex_t),
      [initially_owned](void* data) { return init_mutex(data, initially_owned); }, obj,
      &was_there);
  if (err) {
    delete obj;
    return err;
  }
  out->os_ = reinterpret_cast<uintptr_t>(obj);
  out->owned_ = !was_there && initially_owned ? 1 : 0;
  if (existed) *existed = was_there;
  return kOk;
}

OsError NamedMutex::open(const std::string& name, NamedMutex* out) {
  out->close();
  if (OsError err = check_fault(FaultPoint::kMutex)) return err;
  auto* obj = new Object;
  if (OsError err = attach(name, Kind::kMutex, false, 0, nullptr, obj, nullptr)) {
    delete obj;
    return err;
  }
  out->os_ = reinterpret_cast<uintptr_t>(obj);
  return kOk;
}

OsError NamedMutex::wait(uint32_t timeout_ms, bool* abandoned) {
  if (abandoned) *abandoned = false;
  if (!os_) return kErrorInvalidHandle;
  if (OsError err = check_fault(FaultPoint::kMutex)) return err;
  pthread_mutex_t* m = mutex_of(os_);
  int rc;
  if (timeout_ms == kWaitForever) {
    rc = pthread_mutex_lock(m);
  } else if (timeout_ms == 0) {
    rc = pthread_mutex_trylock(m);
  } else {
    struct timespec until;
    ::clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += timeout_ms / 1000;
    until.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
      until.tv_sec += 1;
      until.tv_nsec -= 1000000000L;
    }
    rc = pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &until);
  }
  if (rc == EOWNERDEAD) {
    pthread_mutex_consistent(m);
    if (abandoned) *abandoned = true;
    rc = 0;
  }
  if (rc == 0) {
    ++owned_;
    return kOk;
  }
  if (rc == EBUSY || rc == ETIMEDOUT) return kErrorWaitTimeout;
  return error_from_errno(rc);
}

OsError NamedMutex::release() {
  if (!os_) return kErrorInvalidHandle;
  int rc = pthread_mutex_unlock(mutex_of(os_));
  if (rc == EPERM) return kErrorNotOwner;
  if (rc != 0) return error_from_errno(rc);
  if (owned_ > 0) --owned_;
  return kOk;
}

void NamedMutex::close() {
  if (!os_) return;
  for (; owned_ > 0; --owned_) pthread_mutex_unlock(mutex_of(os_));
  Object* obj = object_of(os_);
  detach(obj);
  delete obj;
  os_ = 0;
}

}  // namespace platform
