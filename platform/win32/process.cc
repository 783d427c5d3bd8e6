/*
 * Gives access to the process's command line, path, environment and exit, and tests whether
 * another process is running. Results are copied into strings, so no Win32 buffer outlives a call.
 * An empty environment value is read as present by get_env, but set_env treats writing one as
 * removal.
 */
#include <windows.h>

#include "platform/process.h"

namespace platform {

std::string command_line() {
  const char* line = ::GetCommandLineA();
  return line ? std::string(line) : std::string();
}

std::string executable_path() {
  char buf[MAX_PATH + 1];
  DWORD n = ::GetModuleFileNameA(nullptr, buf, sizeof buf);
  // A count that fills the buffer means the path was cut short, so no path is returned rather than
  // a partial one.
  if (n == 0 || n >= sizeof buf) return std::string();
  return std::string(buf, n);
}

bool get_env(const std::string& name, std::string* value) {
  char small[256];
  DWORD n = ::GetEnvironmentVariableA(name.c_str(), small, sizeof small);
  if (n == 0) {
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    if (value) value->clear();
    return true;
  }
  // On success the count leaves out the NUL; when the buffer is too small it is the size needed,
  // NUL included. A 300-character value gives 301 here, then 300 from the second call.
  if (n < sizeof small) {
    if (value) value->assign(small, n);
    return true;
  }
  std::string big(n, '\0');
  DWORD m = ::GetEnvironmentVariableA(name.c_str(), &big[0], n);
  // The variable may have been removed or have grown between the two calls.
  if (m == 0 || m >= n) return false;
  big.resize(m);
  if (value) *value = big;
  return true;
}

OsError set_env(const std::string& name, const std::string& value) {
  if (name.empty() || name.find('=') != std::string::npos) return kErrorInvalidParameter;
  BOOL ok = ::SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
  // Removing a variable that does not exist counts as success.
  if (!ok && value.empty() && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return kOk;
  return ok ? kOk : ::GetLastError();
}

std::vector<std::string> environment() {
  std::vector<std::string> out;
  char* block = ::GetEnvironmentStringsA();
  if (!block) return out;
  // The block is a run of NUL-terminated strings ended by an empty one.
  for (const char* p = block; *p; p += strlen(p) + 1) {
    // Entries such as "=C:=C:\dir" hold per-drive directories, not variables.
    if (*p != '=') out.emplace_back(p);
  }
  ::FreeEnvironmentStringsA(block);
  return out;
}

void exit_process(int code) { ::ExitProcess(static_cast<UINT>(code)); }

uint32_t process_id() { return ::GetCurrentProcessId(); }

// A missing standard handle is null, and no handle of the process is ever
// given its value.
void guard_standard_streams() {}

bool process_exists(uint32_t pid) {
  if (pid == 0) return false;
  HANDLE h = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  // Being refused access proves that the process exists.
  if (!h) return ::GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  // A process object outlives its process while a handle to it is open, so opening it is not proof
  // enough.
  bool running = ::GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  ::CloseHandle(h);
  return running;
}

}  // namespace platform

namespace platform {

void suppress_error_dialogs() {
  ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

}  // namespace platform
