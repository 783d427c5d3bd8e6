// Operations on files and directories by name: details and time stamps,
// delete, rename, directories, the current directory, free space and
// temporary names.
//
// Names follow file.h ('\' and '/' both separators, "X:" kept as written,
// device names). Errors are Win32 numbers, the same on both backends:
// kErrorFileNotFound when the last component is missing, kErrorPathNotFound
// when a directory on the way is missing (or is not a directory),
// kErrorAccessDenied when the OS refuses, kErrorSharingViolation when the
// file is open (through file.h, in any process) and the operation needs it
// closed. Every call may be made to fail through fault.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/error.h"

namespace platform {

// Win32 file attribute bits.
constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeHidden = 0x02;
constexpr uint32_t kAttributeSystem = 0x04;
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeArchive = 0x20;
constexpr uint32_t kAttributeNormal = 0x80;

// A time stamp in local time (daylight saving as it was at that moment).
struct DateTime {
  int year = 0;    // four digits, e.g. 1995
  int month = 0;   // 1-12
  int day = 0;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
  int second = 0;  // 0-59
};

enum class FileKind {
  kRegular,
  kDirectory,
  kDevice,  // character or block device, pipe, FIFO, socket
};

struct FileDetails {
  FileKind kind = FileKind::kRegular;
  uint64_t size = 0;      // 0 for a directory or device
  DateTime modified;      // last write; all zero for a device
  uint32_t attributes = 0;  // kAttribute* bits
};

// What `path` is. A device name gives kDevice without opening the device.
// On POSIX the attributes are derived: kAttributeDirectory for a directory,
// kAttributeArchive for a regular file, kAttributeReadOnly when nobody may
// write it (no write permission bit), kAttributeHidden for a name that begins
// with '.'; kAttributeSystem never. `*details` is written only on kOk.
OsError file_details(const std::string& path, FileDetails* details);

// Sets the last-write time of a file (local time; seconds resolution).
OsError set_modified_time(const std::string& path, const DateTime& when);

// Sets or clears the read-only attribute of a file. On POSIX, read-only
// removes every write permission bit and clearing restores the owner's.
OsError set_read_only(const std::string& path, bool read_only);

// Deletes a file. kErrorAccessDenied for a directory or a read-only file,
// kErrorSharingViolation while the file is open.
OsError delete_file(const std::string& path);

// Renames or moves a file or directory. An existing `to` is never replaced:
// kErrorAlreadyExists. kErrorSharingViolation while a file `from` is open.
OsError rename_file(const std::string& from, const std::string& to);

// Creates one directory. kErrorAlreadyExists when the name exists,
// kErrorPathNotFound when its parent does not.
OsError create_directory(const std::string& path);

// Removes an empty directory. kErrorDirNotEmpty when it has entries,
// kErrorDirectory when `path` is not a directory.
OsError remove_directory(const std::string& path);

// The current directory as a full path (on Win32 with its drive, e.g.
// "C:\work"; on POSIX e.g. "/work").
OsError current_directory(std::string* path);

// Makes `path` the current directory of the process.
OsError set_current_directory(const std::string& path);

// Space on the volume that holds the directory `path` (empty for the
// current directory; a drive root such as "C:\" on Win32): the bytes this
// process may still use and the size of the volume.
OsError disk_space(const std::string& path, uint64_t* free_bytes, uint64_t* total_bytes);

// Creates a new empty file with a unique name in `directory` and returns its
// name: `directory`, a separator (unless it ends in one), up to the first three
// characters of `prefix`, four hexadecimal digits and ".TMP"
// (e.g. ".\_cb4C5.TMP"). The file stays; the caller deletes it.
OsError temp_file_name(const std::string& directory, const std::string& prefix,
                       std::string* name);

}  // namespace platform
