// Directory search on Win32: FindFirstFile and FindNextFile.
#include <windows.h>

#include "platform/directory.h"
#include "platform/fault.h"
#include "platform/win32/file_time.h"

namespace platform {

namespace {

// The size halves are joined by widening the high one before the shift: high 1 and low 5 give
// 4294967301. A directory gets size 0.
void fill(const WIN32_FIND_DATAA& fd, DirectoryEntry* entry) {
  entry->name = fd.cFileName;
  entry->attributes = fd.dwFileAttributes;
  entry->size = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    ? 0
                    : (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
  entry->modified = win32_files::local_date_time(fd.ftLastWriteTime);
}

}  // namespace

// Opening the search already yields the first match, so use entry before the first find_next. On
// failure search stays kNoSearch and nothing needs closing; on success the OS search lives until
// find_close.
OsError find_first(const std::string& pattern, SearchHandle* search, DirectoryEntry* entry) {
  *search = kNoSearch;
  Fault fault;
  if (take_fault(FaultPoint::kSearch, &fault)) return fault.error;
  WIN32_FIND_DATAA fd;
  HANDLE h = ::FindFirstFileA(pattern.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
  fill(fd, entry);
  *search = reinterpret_cast<SearchHandle>(h);
  return kOk;
}

OsError find_next(SearchHandle search, DirectoryEntry* entry) {
  if (search == kNoSearch) return kErrorInvalidHandle;
  Fault fault;
  if (take_fault(FaultPoint::kSearch, &fault)) return fault.error;
  WIN32_FIND_DATAA fd;
  // Running out of matches also comes back as an error, ERROR_NO_MORE_FILES, with entry untouched;
  // the search still needs find_close.
  if (!::FindNextFileA(reinterpret_cast<HANDLE>(search), &fd)) return ::GetLastError();
  fill(fd, entry);
  return kOk;
}

OsError find_close(SearchHandle search) {
  if (search == kNoSearch) return kErrorInvalidHandle;
  return ::FindClose(reinterpret_cast<HANDLE>(search)) ? kOk : ::GetLastError();
}

}  // namespace platform
