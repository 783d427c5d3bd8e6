// Directory search on POSIX: readdir over the pattern's directory, names
// matched with the Win32 wildcards '*' and '?', attributes derived as
// file_details derives them.
#include "platform/directory.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/fault.h"
#include "platform/posix/file_internal.h"
#include "platform/posix/posix_error.h"

namespace platform {

using namespace posix_files;

namespace {

// Allocated by find_first, handed out as the pointer cast to a SearchHandle, and freed by
// find_close.
struct Search {
  DIR* dir = nullptr;      // null for a pattern without wildcards
  std::string name_pattern;
};

// Decides which way find_first goes: one stat of the exact name, or a scan of the directory.
bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// '*' matches any run of characters, '?' any one character; letters match
// without regard to case, as on Win32.
bool matches(const std::string& pattern, const std::string& name) {
  size_t p = 0, n = 0;
  // `star` is the last '*' seen and `resume` the name position where its run currently ends. On a
  // mismatch the run grows by one character and matching restarts after the star. With "*ab"
  // against "aab", 'b' fails on the second 'a', so p returns to 1 and n to 1, and "ab" then
  // matches.
  size_t star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || folded(pattern[p]) == folded(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up, so only trailing stars, which match nothing, may remain in the pattern.
  return p == pattern.size();
}

bool is_directory(const std::string& os_name) {
  struct stat st;
  return ::stat(os_name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void fill(const std::string& name, const struct stat& st, DirectoryEntry* entry) {
  entry->name = name;
  entry->attributes = attributes_of(name, st.st_mode);
  entry->size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  entry->modified = local_date_time(st.st_mtime);
}

// The next entry of an open directory that matches; kErrorNoMoreFiles at
// the end. Entries that vanish while being read are skipped.
OsError next_match(Search* s, DirectoryEntry* entry) {
  for (;;) {
    // readdir returns null both at the end and on failure; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    struct dirent* d = ::readdir(s->dir);
    if (!d) return errno ? error_from_errno(errno) : kErrorNoMoreFiles;
    std::string name = d->d_name;
    if (!matches(s->name_pattern, name)) continue;
    struct stat st;
    // Links are followed first; a link whose target is missing is then described by itself instead
    // of being dropped.
    if (::fstatat(dirfd(s->dir), d->d_name, &st, 0) != 0 &&
        ::fstatat(dirfd(s->dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    fill(name, st, entry);
    return kOk;
  }
}

}  // namespace

// `*search` stays kNoSearch on every failure, so only a successful call leaves something for
// find_close to release.
OsError find_first(const std::string& pattern, SearchHandle* search, DirectoryEntry* entry) {
  *search = kNoSearch;
  Fault fault;
  if (take_fault(FaultPoint::kSearch, &fault)) return fault.error;
  const std::string full = os_path(pattern);
  size_t slash = full.find_last_of('/');
  // The root keeps its slash: "/x*" searches "/", "a/x*" searches "a", and "x*" searches ".".
  std::string dir = slash == std::string::npos ? "." : full.substr(0, slash == 0 ? 1 : slash);
  std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  if (!is_directory(dir)) return kErrorPathNotFound;
  if (name.empty()) return kErrorFileNotFound;

  auto* s = new Search;
  if (!has_wildcard(name)) {
    struct stat st;
    if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0) {
      delete s;
      return path_error(errno, full);
    }
    fill(name, st, entry);
  } else {
    // Win32 lets "*.*" match every name, while matches() would demand a real dot and miss
    // "README".
    s->name_pattern = name == "*.*" ? "*" : name;
    s->dir = ::opendir(dir.c_str());
    if (!s->dir) {
      OsError err = errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound
                                                        : error_from_errno(errno);
      delete s;
      return err;
    }
    OsError err = next_match(s, entry);
    if (err) {
      ::closedir(s->dir);
      delete s;
      // A first search that matches nothing is a missing file; kErrorNoMoreFiles is left to
      // find_next.
      return err == kErrorNoMoreFiles ? kErrorFileNotFound : err;
    }
  }
  *search = reinterpret_cast<SearchHandle>(s);
  return kOk;
}

OsError find_next(SearchHandle search, DirectoryEntry* entry) {
  if (search == kNoSearch) return kErrorInvalidHandle;
  Fault fault;
  if (take_fault(FaultPoint::kSearch, &fault)) return fault.error;
  auto* s = reinterpret_cast<Search*>(search);
  // A pattern without wildcards has one result, which find_first already delivered.
  if (!s->dir) return kErrorNoMoreFiles;
  return next_match(s, entry);
}

OsError find_close(SearchHandle search) {
  if (search == kNoSearch) return kErrorInvalidHandle;
  auto* s = reinterpret_cast<Search*>(search);
  OsError err = kOk;
  if (s->dir && ::closedir(s->dir) != 0) err = error_from_errno(errno);
  // The Search is freed even when closedir fails, so the handle is dead after this call whatever
  // it returns.
  delete s;
  return err;
}

}  // namespace platform
