/*
 * Loads shared libraries by name, looks up their symbols and finds where they lie in memory. A
 * name gets its extension and '/' separators, then is tried beside the program, in the current
 * directory and last through dlopen's own search. Loading, the lookup of loaded libraries and the
 * search for files share the same candidate list, so they agree on which file a name means.
 */
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "platform/library.h"
#include "platform/path.h"
#include "platform/process.h"

namespace platform {

namespace {

constexpr OsError kErrorBadExeFormat = 193;

std::string os_path(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

bool is_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  // The trailing slash is kept, so a file name can be appended directly; a path without one gives
  // "".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The paths load_library() tries for a file name, in order; a name with a
// directory is tried as it is.
std::vector<std::string> candidates(const std::string& file) {
  if (file.find('/') != std::string::npos) return {file};
  std::vector<std::string> out;
  std::string exe_dir = directory_of(executable_path());
  if (!exe_dir.empty()) out.push_back(exe_dir + file);
  // The "./" matters: dlopen takes a name with a slash as a path, but searches its own directories
  // for a bare one.
  out.push_back("./" + file);
  return out;
}

// The directories dlopen itself searches that a user can name.
std::vector<std::string> dlopen_directories() {
  std::vector<std::string> out;
  const char* path = std::getenv("LD_LIBRARY_PATH");
  std::string list = path ? path : "";
  size_t start = 0;
  // Empty entries are skipped: "/a::/b" yields "/a/" and "/b/". With `<=` an empty list still
  // takes one harmless turn.
  while (start <= list.size()) {
    size_t colon = list.find(':', start);
    if (colon == std::string::npos) colon = list.size();
    std::string dir = list.substr(start, colon - start);
    if (!dir.empty()) out.push_back(dir + "/");
    start = colon + 1;
  }
  for (const char* dir : {"/lib/", "/usr/lib/", "/lib/i386-linux-gnu/", "/usr/lib/i386-linux-gnu/"})
    out.emplace_back(dir);
  return out;
}

}  // namespace

std::string library_file_name(const std::string& name) {
  PathParts parts = split_path(name);
  // "codec" becomes "codec.so", while a name that has an extension is left alone.
  return parts.extension.empty() ? name + ".so" : name;
}

OsError load_library(const std::string& name, LibraryHandle* out) {
  *out = nullptr;
  std::string file = os_path(library_file_name(name));
  // Remembers that a candidate file existed, so that a failed load can be told from a missing
  // library.
  bool seen = false;
  for (const std::string& path : candidates(file)) {
    if (!is_file(path)) continue;
    seen = true;
    // RTLD_NOW resolves functions at once, so a missing one fails here and not at its first call.
    // After a failure the next candidate is tried.
    if (void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      *out = h;
      return kOk;
    }
  }
  if (file.find('/') == std::string::npos) {
    if (void* h = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      *out = h;
      return kOk;
    }
  }
  // A file that was found but would not load gives kErrorBadExeFormat; kErrorModNotFound is left
  // for names with no file in the known directories.
  return seen || library_file_on_search_path(name) ? kErrorBadExeFormat : kErrorModNotFound;
}

// The handle returned carries no reference of its own, so the caller must not pass it to
// free_library: that would drop somebody else's reference.
LibraryHandle find_loaded_library(const std::string& name) {
  std::string file = os_path(library_file_name(name));
  std::vector<std::string> tries = candidates(file);
  if (file.find('/') == std::string::npos) tries.push_back(file);
  for (const std::string& path : tries) {
    if (void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
      // RTLD_NOLOAD took a reference; the library stays loaded through the
      // reference it already had.
      ::dlclose(h);
      return h;
    }
  }
  return nullptr;
}

void* library_symbol(LibraryHandle library, const std::string& symbol) {
  if (!library) return nullptr;
  return ::dlsym(library, symbol.c_str());
}

void free_library(LibraryHandle library) {
  if (library) ::dlclose(library);
}

bool library_file_on_search_path(const std::string& name) {
  std::string file = os_path(library_file_name(name));
  for (const std::string& path : candidates(file))
    if (is_file(path)) return true;
  if (file.find('/') != std::string::npos) return false;
  for (const std::string& dir : dlopen_directories())
    if (is_file(dir + file)) return true;
  return false;
}

}  // namespace platform


namespace platform {

namespace {

struct RangeSearch {
  const char* name;
  uintptr_t lo;
  uintptr_t hi;
  bool found;
};

// Called by dl_iterate_phdr for each loaded object; 0 goes on to the next, and 1 ends the walk
// once the named one has been measured.
int range_of(struct dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<RangeSearch*>(data);
  if (!info->dlpi_name || std::string(info->dlpi_name) != search->name) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
    uintptr_t hi = lo + ph.p_memsz;
    // `found` lets the first segment set both bounds; otherwise the initial 0 would win as the
    // lowest address. With segments at 0x1000 (0x500 long) and 0x3000 (0x200 long), the range runs
    // from load address + 0x1000 to load address + 0x3200, gaps included.
    if (!search->found || lo < search->lo) search->lo = lo;
    if (!search->found || hi > search->hi) search->hi = hi;
    search->found = true;
  }
  return search->found ? 1 : 0;
}

}  // namespace

bool library_address_range(LibraryHandle library, const void** begin, const void** end) {
  struct link_map* map = nullptr;
  // The link map supplies the name under which the loader lists this library, which range_of
  // compares.
  if (!library || ::dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return false;
  RangeSearch search{map->l_name, 0, 0, false};
  ::dl_iterate_phdr(range_of, &search);
  if (!search.found) return false;
  *begin = reinterpret_cast<const void*>(search.lo);
  *end = reinterpret_cast<const void*>(search.hi);
  return true;
}

}  // namespace platform
