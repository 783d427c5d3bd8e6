/*
 * Names, loads, finds, queries and frees DLLs through the Win32 module calls. Loading, finding a
 * loaded module and testing the search path share library_file_name, so one name leads to the same
 * file name in each. A LibraryHandle is the HMODULE cast, which is also the address where the
 * image is mapped; library_address_range relies on that.
 */
#include <windows.h>

#include "platform/library.h"
#include "platform/path.h"

namespace platform {

// "plugin" becomes "plugin.dll"; a name that already has an extension is kept.
std::string library_file_name(const std::string& name) {
  PathParts parts = split_path(name);
  return parts.extension.empty() ? name + ".dll" : name;
}

OsError load_library(const std::string& name, LibraryHandle* out) {
  *out = nullptr;
  std::string file = library_file_name(name);
  // No "cannot find" dialog boxes: a failed load is a value.
  UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE h = LoadLibraryA(file.c_str());
  // Read before SetErrorMode restores the old mode, so that call cannot disturb the error code.
  DWORD error = h ? 0 : GetLastError();
  SetErrorMode(old_mode);
  if (!h) return error ? error : kErrorModNotFound;
  *out = reinterpret_cast<LibraryHandle>(h);
  return kOk;
}

LibraryHandle find_loaded_library(const std::string& name) {
  // GetModuleHandle adds no reference, so this handle must not be given to free_library on its own
  // account.
  return reinterpret_cast<LibraryHandle>(GetModuleHandleA(library_file_name(name).c_str()));
}

void* library_symbol(LibraryHandle library, const std::string& symbol) {
  if (!library) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), symbol.c_str()));
}

void free_library(LibraryHandle library) {
  if (library) FreeLibrary(reinterpret_cast<HMODULE>(library));
}

bool library_file_on_search_path(const std::string& name) {
  char found[MAX_PATH];
  char* file_part = nullptr;
  std::string file = library_file_name(name);
  // A result larger than the buffer is the length needed, so it too means the file was found.
  if (SearchPathA(nullptr, file.c_str(), nullptr, MAX_PATH, found, &file_part) != 0) return true;
  // SearchPath does not look in the executable's directory first when the
  // current directory differs; LoadLibrary does.
  char exe[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  std::string dir(exe, n);
  size_t sep = dir.find_last_of("\\/");
  if (sep == std::string::npos) return false;
  DWORD attrs = GetFileAttributesA((dir.substr(0, sep + 1) + file).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace platform

namespace platform {

// Reads the size from the mapped PE headers. The end is exclusive: base 0x10000000 with an image
// size of 0x5000 ends at 0x10005000.
bool library_address_range(LibraryHandle library, const void** begin, const void** end) {
  if (!library) return false;
  auto* base = static_cast<const uint8_t*>(library);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
  *begin = base;
  *end = base + nt->OptionalHeader.SizeOfImage;
  return true;
}

}  // namespace platform
