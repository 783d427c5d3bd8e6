// Files and devices opened by name: access and deny modes, creation
// dispositions, positioned reads and writes, size, end of file, flush.
//
// A file is a Handle (handle.h), so files and the standard streams mix: the
// current-position calls below and write_all/read_some work on either.
//
// Semantics are those of Win32 on both backends:
// - Names: '\' and '/' are both separators; a leading "X:" is kept as written
//   (on POSIX it is part of the first component). A last component that is a
//   device name (CON, NUL, PRN, AUX, LPT1-LPT3, COM1, in any case, with an
//   optional extension or trailing ':') opens the device; on POSIX CON is
//   /dev/tty, NUL /dev/null, PRN and LPT1-LPT3 /dev/lp0-/dev/lp2, AUX and COM1
//   /dev/ttyS0. A directory in front of a device name must exist.
// - Deny modes are checked at open against every other open of the file in
//   any process, including other opens in this process: a conflict fails with
//   kErrorSharingViolation and leaves the file as it was (a create-always or
//   truncate-existing open that conflicts does not truncate). An open with
//   neither read nor write access takes part in no sharing check. On POSIX
//   this is emulated with open-file-description locks (see file_lock.h for
//   the reserved bytes); it holds between opens made through this interface.
// - A handle refuses the access it was not opened with (kErrorAccessDenied
//   on a write without write access; a read without read access fails too).
// - Opening a directory fails with kErrorAccessDenied. Opening a file that has
//   the read-only attribute for writing fails with kErrorAccessDenied.
// - Every handle is kept from child processes (close-on-exec / not inherited).
//
// Failures return the Win32 error number; nothing is thrown. Every call may be
// made to fail through fault.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/error.h"
#include "platform/handle.h"

namespace platform {

// Access bits (the encoding of the byte-stream open's access mode).
constexpr uint32_t kAccessRead = 1;
constexpr uint32_t kAccessWrite = 2;

// What other openers may do while this handle is open (the encoding of the
// byte-stream open's deny mode: 0 denies both, 3 denies nothing).
constexpr uint32_t kShareRead = 1;
constexpr uint32_t kShareWrite = 2;

enum class Disposition {
  kOpenExisting,      // fails with kErrorFileNotFound when missing
  kCreateNew,         // fails with kErrorFileExists when present
  kOpenAlways,        // opens, or creates when missing
  kTruncateExisting,  // opens and truncates to 0; fails when missing
  kCreateAlways,      // creates, or truncates to 0 when present
};

struct OpenOptions {
  uint32_t access = kAccessRead;             // kAccessRead | kAccessWrite, or 0
  uint32_t share = kShareRead | kShareWrite;  // kShareRead | kShareWrite, or 0
  Disposition disposition = Disposition::kOpenExisting;
  bool write_through = false;  // every write reaches the device before it returns
  bool read_only = false;      // a file this open creates gets the read-only attribute
                               // (the new handle itself may still write)
};

// Opens or creates `path`. On success `*handle` is a new handle owned by the
// caller, to be closed with close_file; on failure `*handle` is kNoHandle and
// nothing is left open or created (but see Disposition: a file created before
// a failure found later stays).
OsError open_file(const std::string& path, const OpenOptions& options, Handle* handle);

// Closes a handle from open_file (or a standard handle). Releases its deny
// modes and every byte-range lock it holds. The handle is invalid afterwards
// even when an error is returned.
OsError close_file(Handle h);

enum class FileType {
  kDisk,       // a file on a disk: positioning and locks work
  kCharacter,  // console, terminal, printer, NUL
  kPipe,       // pipe, FIFO or socket
  kUnknown,
};

// What the handle refers to; kUnknown when it cannot be asked.
FileType file_type(Handle h);

// Sets the position to `offset` bytes from the start (beyond the end is
// allowed). Fails on a handle that cannot be positioned.
OsError seek_file(Handle h, uint64_t offset);

// Reads at most `size` bytes at the current position and advances it.
// `*got` receives the count: fewer than `size` at the end of the file, 0 at
// or past the end (with kOk).
OsError read_file(Handle h, void* data, size_t size, size_t* got);

// Writes `size` bytes at the current position and advances it. `*written`
// receives the count, also when an error stops the write part-way.
OsError write_file(Handle h, const void* data, size_t size, size_t* written);

// Sets the position to `offset`, then reads as read_file (one positioning,
// one transfer). The position is left after the bytes read.
OsError read_file_at(Handle h, uint64_t offset, void* data, size_t size, size_t* got);

// Sets the position to `offset`, then writes as write_file. Writing beyond
// the end extends the file; the gap reads as zero bytes.
OsError write_file_at(Handle h, uint64_t offset, const void* data, size_t size,
                      size_t* written);

// Reads at most `size` bytes at `offset` in one transfer that neither uses
// nor keeps the current position (afterwards it is unspecified), for
// random access to a disk file. `*got` as read_file: fewer at the end of
// the file, 0 at or past it.
OsError pread_file(Handle h, uint64_t offset, void* data, size_t size, size_t* got);

// Writes `size` bytes at `offset` as pread_file reads: the current position
// is unspecified afterwards. Beyond the end the file grows (the gap reads
// as zero bytes). `*written` as write_file.
OsError pwrite_file(Handle h, uint64_t offset, const void* data, size_t size, size_t* written);

// The size of the file in bytes (for a device or pipe it means nothing:
// POSIX gives 0, Win32 may refuse). Fault point kSize.
OsError file_size(Handle h, uint64_t* size);

// Which file a handle refers to: two handles of one file give equal values.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileIdentity& o) const { return volume == o.volume && index == o.index; }
};
OsError file_identity(Handle h, FileIdentity* id);

// Makes `offset` the end of the file, truncating or extending it (extension
// reads as zero bytes), and leaves the position there. Needs write access.
OsError set_end_of_file(Handle h, uint64_t offset);

// Writes the OS buffers of the file to the device.
OsError flush_file(Handle h);

// Owns a handle from open_file and closes it when destroyed.
class UniqueFile {
 public:
  UniqueFile() = default;
  explicit UniqueFile(Handle h) : h_(h) {}
  ~UniqueFile() { reset(); }
  UniqueFile(UniqueFile&& other) noexcept : h_(other.release()) {}
  UniqueFile& operator=(UniqueFile&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFile(const UniqueFile&) = delete;
  UniqueFile& operator=(const UniqueFile&) = delete;

  Handle get() const { return h_; }
  bool is_open() const { return h_ != kNoHandle; }
  // Gives up ownership: the caller closes the handle.
  Handle release() {
    Handle h = h_;
    h_ = kNoHandle;
    return h;
  }
  // Closes the owned handle (if any) and takes `h`; the close error is lost.
  void reset(Handle h = kNoHandle) {
    if (h_ != kNoHandle) close_file(h_);
    h_ = h;
  }
  // Opens `path` into this object, closing what it held before.
  OsError open(const std::string& path, const OpenOptions& options) {
    Handle h = kNoHandle;
    OsError err = open_file(path, options, &h);
    reset(h);
    return err;
  }

 private:
  Handle h_ = kNoHandle;
};

}  // namespace platform
