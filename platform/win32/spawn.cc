/*
 * Starts a program, waits for it to end and hands back its exit code. spawn_and_wait first settles
 * which file to run, then builds the command line, the redirected streams and the environment, and
 * gives them to CreateProcess. An option left empty keeps what this process has: its standard
 * handle, environment or current directory. Failures before or at the start come back as an
 * OsError, with exit_code untouched.
 */
#include <windows.h>

#include <cstring>
#include <map>

#include "platform/spawn.h"

namespace platform {

namespace {

// The colon counts too, so a drive-relative name such as "C:tool" is not searched for on PATH.
bool has_directory(const std::string& name) {
  return name.find_first_of("\\/:") != std::string::npos;
}

bool is_file(const std::string& path) {
  DWORD attrs = ::GetFileAttributesA(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool has_extension(const std::string& name) {
  size_t slash = name.find_last_of("\\/");
  size_t dot = name.find_last_of('.');
  // A dot counts only after the last separator: "dir.d\tool" has no extension.
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// Like the C library's spawnvp: the current directory, then each PATH entry;
// ".exe" is tried when the name has no extension.
std::string search_program(const std::string& name) {
  // The empty entry stands for the current directory and, being first, wins over PATH.
  std::vector<std::string> dirs{""};
  char path[32768];
  DWORD n = ::GetEnvironmentVariableA("PATH", path, sizeof path);
  if (n > 0 && n < sizeof path) {
    std::string list(path, n);
    size_t start = 0;
    while (start <= list.size()) {
      size_t end = list.find(';', start);
      if (end == std::string::npos) end = list.size();
      // Empty entries are passed over: "a;;b" adds "a" and "b".
      if (end > start) dirs.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const std::string& dir : dirs) {
    std::string base = dir;
    // A separator is added only where needed; the empty entry gets none, or the name would point
    // at the root of the drive.
    if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
    base += name;
    if (is_file(base)) return base;
    if (!has_extension(name) && is_file(base + ".exe")) return base + ".exe";
  }
  return std::string();
}

HANDLE open_inheritable(const std::string& path, bool output) {
  // Inheritable, so that the child can use the handle as a standard stream.
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  return ::CreateFileA(path.c_str(), output ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                       output ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Builds the child's environment from this process's variables with `changes` laid over them. The
// map is keyed by the name in upper case, while its value keeps the entire "NAME=value" text as
// written.
std::string environment_block(const std::vector<std::string>& changes) {
  // Windows compares variable names without case.
  std::map<std::string, std::string> vars;
  auto key = [](std::string s) {
    for (char& c : s) c = static_cast<char>(::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  char* block = ::GetEnvironmentStringsA();
  for (const char* p = block; p && *p; p += strlen(p) + 1) {
    // The search starts at the second character so that "=C:=C:\dir" gets the key "=C:" and not an
    // empty one.
    const char* eq = strchr(p + 1, '=');
    if (!eq) continue;
    vars[key(std::string(p, eq))] = p;
  }
  if (block) ::FreeEnvironmentStringsA(block);
  for (const std::string& change : changes) {
    size_t eq = change.find('=');
    if (eq == std::string::npos) continue;
    std::string k = key(change.substr(0, eq));
    // "TMP=" has nothing after the sign (3 + 1 is not below 4), so it removes TMP from the child's
    // environment.
    if (eq + 1 < change.size())
      vars[k] = change;
    else
      vars.erase(k);
  }
  std::string out;
  // The map yields the entries sorted by upper-case name, the order Windows expects in an
  // environment block.
  for (const auto& kv : vars) {
    out += kv.second;
    out += '\0';
  }
  // The additional NUL after the last entry ends the block.
  out += '\0';
  return out;
}

}  // namespace

OsError spawn_and_wait(const char* program, const char* const* argv, bool search_path,
                       int* exit_code, const SpawnOptions& options) {
  std::string path = program;
  if (search_path && !has_directory(path)) {
    path = search_program(path);
    if (path.empty()) return kErrorFileNotFound;
  } else if (!is_file(path)) {
    // A name without an extension gets a second try with ".exe". If that fails, something that
    // exists but is not a file, such as a directory, gives access denied instead of not found.
    if (!has_extension(path) && is_file(path + ".exe"))
      path += ".exe";
    else
      return ::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES ? kErrorFileNotFound
                                                                           : kErrorAccessDenied;
  }

  std::string line = quote_command_line(argv);
  // CreateProcess may write to the command line, so it gets a buffer of its own.
  std::vector<char> line_buf(line.begin(), line.end());
  line_buf.push_back('\0');

  STARTUPINFOA si = {};
  si.cb = sizeof si;
  HANDLE opened[3] = {nullptr, nullptr, nullptr};
  bool redirect = !options.stdin_path.empty() || !options.stdout_path.empty() ||
                  !options.stderr_path.empty();
  if (redirect) {
    si.dwFlags = STARTF_USESTDHANDLES;
    const std::string* paths[3] = {&options.stdin_path, &options.stdout_path,
                                   &options.stderr_path};
    static const DWORD kIds[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE* slots[3] = {&si.hStdInput, &si.hStdOutput, &si.hStdError};
    for (int i = 0; i < 3; ++i) {
      // STARTF_USESTDHANDLES applies to the three slots together, so a stream that is not
      // redirected must be given this process's handle.
      if (paths[i]->empty()) {
        *slots[i] = ::GetStdHandle(kIds[i]);
        continue;
      }
      opened[i] = open_inheritable(*paths[i], i != 0);
      if (opened[i] == INVALID_HANDLE_VALUE) {
        DWORD err = ::GetLastError();
        // Only streams opened here are closed; slots filled from GetStdHandle left a null in
        // `opened`.
        for (int j = 0; j < i; ++j)
          if (opened[j] && opened[j] != INVALID_HANDLE_VALUE) ::CloseHandle(opened[j]);
        return err;
      }
      *slots[i] = opened[i];
    }
  }
  std::string env;
  if (!options.env.empty()) env = environment_block(options.env);

  // Handles are inherited, as the C library's spawn functions have them
  // inherited: without that, standard streams that are files or pipes
  // would be invalid in the child.
  PROCESS_INFORMATION pi = {};
  BOOL ok = ::CreateProcessA(path.c_str(), line_buf.data(), nullptr, nullptr, TRUE, 0,
                             env.empty() ? nullptr : &env[0],
                             options.directory.empty() ? nullptr : options.directory.c_str(), &si,
                             &pi);
  // Taken before the handles are closed, since CloseHandle may change the last error.
  DWORD err = ok ? 0 : ::GetLastError();
  // The child has its own inherited copies, so this process can drop its handles before waiting.
  for (HANDLE h : opened)
    if (h && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  if (!ok) return err;
  ::CloseHandle(pi.hThread);
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hProcess);
  *exit_code = static_cast<int>(code);
  return kOk;
}

}  // namespace platform
