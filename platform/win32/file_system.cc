// Operations by name on Win32: the OS calls of the same meaning.
#include <windows.h>

#include <vector>

#include "platform/fault.h"
#include "platform/file_system.h"
#include "platform/win32/file_time.h"

namespace platform {

using win32_files::file_time_from_local;
using win32_files::local_date_time;

namespace {

OsError check_fault(FaultPoint point) {
  Fault fault;
  return take_fault(point, &fault) ? fault.error : kOk;
}

// Takes the BOOL of a call made in its argument, so GetLastError runs before another call can
// replace the code.
OsError result(BOOL ok) { return ok ? kOk : ::GetLastError(); }

// Sharing everything keeps these short opens from getting in the way of others who read, write or
// delete the file.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

// Looks through a handle first and by name second, and writes details on success alone. A device
// keeps the default attributes, size and time; a directory keeps the default size.
// FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFile open a directory.
OsError file_details(const std::string& path, FileDetails* details) {
  if (OsError err = check_fault(FaultPoint::kDetails)) return err;
  FileDetails d;
  // Opened without access, so that devices are told apart from files (the
  // attributes of "NUL" look like those of a file).
  HANDLE h = ::CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info;
    OsError err = kOk;
    if (::GetFileType(h) != FILE_TYPE_DISK) {
      d.kind = FileKind::kDevice;
    } else if (::GetFileInformationByHandle(h, &info)) {
      d.attributes = info.dwFileAttributes;
      d.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::kDirectory
                                                                  : FileKind::kRegular;
      if (d.kind == FileKind::kRegular)
        d.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
      d.modified = local_date_time(info.ftLastWriteTime);
    } else {
      // Saved before CloseHandle, which may change the last error.
      err = ::GetLastError();
    }
    ::CloseHandle(h);
    if (err) return err;
    *details = d;
    return kOk;
  }
  // If the lookup by name fails too, the error of the open is the one returned, so it is saved
  // before the next call can overwrite it.
  DWORD open_err = ::GetLastError();
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return open_err;
  d.attributes = data.dwFileAttributes;
  d.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::kDirectory
                                                              : FileKind::kRegular;
  if (d.kind == FileKind::kRegular)
    d.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  d.modified = local_date_time(data.ftLastWriteTime);
  *details = d;
  return kOk;
}

OsError set_modified_time(const std::string& path, const DateTime& when) {
  FILETIME ft;
  // Converting before the open means that a time that cannot be converted leaves the file alone.
  if (!file_time_from_local(when, &ft)) return kErrorInvalidParameter;
  HANDLE h = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
  // The null pointers leave the creation and access times as they are.
  OsError err = result(::SetFileTime(h, nullptr, nullptr, &ft));
  ::CloseHandle(h);
  return err;
}

OsError set_read_only(const std::string& path, bool read_only) {
  DWORD attrs = ::GetFileAttributesA(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return ::GetLastError();
  attrs = read_only ? (attrs | FILE_ATTRIBUTE_READONLY) : (attrs & ~FILE_ATTRIBUTE_READONLY);
  // An empty set is spelled FILE_ATTRIBUTE_NORMAL: a file with just the read-only bit, 0x1, comes
  // to 0 here, while 0x21 becomes 0x20 and keeps its archive bit.
  if (attrs == 0) attrs = FILE_ATTRIBUTE_NORMAL;
  return result(::SetFileAttributesA(path.c_str(), attrs));
}

OsError delete_file(const std::string& path) {
  if (OsError err = check_fault(FaultPoint::kDelete)) return err;
  return result(::DeleteFileA(path.c_str()));
}

OsError rename_file(const std::string& from, const std::string& to) {
  if (OsError err = check_fault(FaultPoint::kRename)) return err;
  // MoveFile does not replace an existing target; the rename fails instead.
  return result(::MoveFileA(from.c_str(), to.c_str()));
}

OsError create_directory(const std::string& path) {
  if (OsError err = check_fault(FaultPoint::kDirectory)) return err;
  return result(::CreateDirectoryA(path.c_str(), nullptr));
}

OsError remove_directory(const std::string& path) {
  if (OsError err = check_fault(FaultPoint::kDirectory)) return err;
  return result(::RemoveDirectoryA(path.c_str()));
}

OsError current_directory(std::string* path) {
  DWORD n = ::GetCurrentDirectoryA(0, nullptr);
  if (n == 0) return ::GetLastError();
  // The first call counts the terminating null, a successful second one does not: for C:\tmp they
  // return 7 and 6, with a buffer of 8. If the directory becomes a longer one between the calls, n
  // is the size needed and the check below catches it.
  std::vector<char> buf(n + 1);
  n = ::GetCurrentDirectoryA(static_cast<DWORD>(buf.size()), buf.data());
  if (n == 0 || n >= buf.size()) return n == 0 ? ::GetLastError() : kErrorInsufficientBuffer;
  path->assign(buf.data(), n);
  return kOk;
}

OsError set_current_directory(const std::string& path) {
  if (OsError err = check_fault(FaultPoint::kDirectory)) return err;
  return result(::SetCurrentDirectoryA(path.c_str()));
}

OsError disk_space(const std::string& path, uint64_t* free_bytes, uint64_t* total_bytes) {
  ULARGE_INTEGER avail, total, free_all;
  // free_bytes gets avail, what the caller may use, which quotas can make less than free_all. An
  // empty path asks about the current directory's disk.
  if (!::GetDiskFreeSpaceExA(path.empty() ? nullptr : path.c_str(), &avail, &total, &free_all))
    return ::GetLastError();
  *free_bytes = avail.QuadPart;
  *total_bytes = total.QuadPart;
  return kOk;
}

OsError temp_file_name(const std::string& directory, const std::string& prefix,
                       std::string* name) {
  if (OsError err = check_fault(FaultPoint::kTempName)) return err;
  char buf[MAX_PATH];
  // With 0 as the number, the OS picks an unused name and creates an empty file under it, so the
  // caller has a file to remove.
  if (::GetTempFileNameA(directory.c_str(), prefix.c_str(), 0, buf) == 0) return ::GetLastError();
  *name = buf;
  return kOk;
}

}  // namespace platform
