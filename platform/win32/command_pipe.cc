/*
 * Runs a command through cmd with its standard input, its standard output or both connected to
 * pipes, and later collects its exit code. start_command makes one pipe per direction, gives the
 * child its ends as standard handles, and stores our ends and the process handle in the
 * CommandPipe. finish_command closes our ends, waits for the process and closes its handle, so
 * each successful start needs one finish.
 */
#include <windows.h>

#include <vector>

#include "platform/command_pipe.h"

namespace platform {

namespace {

// A pipe whose end `ours_is_read` (or the write end) stays here, not
// inherited, while the other end is inherited by the child.
bool make_pipe(bool ours_is_read, HANDLE* ours, HANDLE* theirs) {
  // Both ends start out inheritable and the flag is then cleared on ours; a child that inherited
  // our write end would never see end of file on its own input.
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &sa, 0)) return false;
  *ours = ours_is_read ? read_end : write_end;
  *theirs = ours_is_read ? write_end : read_end;
  ::SetHandleInformation(*ours, HANDLE_FLAG_INHERIT, 0);
  return true;
}

}  // namespace

OsError start_command(const std::string& command, PipeDirection direction, CommandPipe* pipe) {
  bool reads = direction != PipeDirection::kToCommand;
  bool writes = direction != PipeDirection::kFromCommand;
  HANDLE our_read = nullptr, their_write = nullptr, our_write = nullptr, their_read = nullptr;
  if (reads && !make_pipe(true, &our_read, &their_write)) return ::GetLastError();
  if (writes && !make_pipe(false, &our_write, &their_read)) {
    // The error code is saved first, because the CloseHandle calls may change it.
    DWORD err = ::GetLastError();
    if (reads) {
      ::CloseHandle(our_read);
      ::CloseHandle(their_write);
    }
    return err;
  }

  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = writes ? their_read : ::GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = reads ? their_write : ::GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  std::string line = "cmd /c " + command;
  // CreateProcessA takes a non-const command line, hence the writable, null-terminated copy.
  std::vector<char> buf(line.begin(), line.end());
  buf.push_back('\0');
  PROCESS_INFORMATION pi = {};
  BOOL ok = ::CreateProcessA(nullptr, buf.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                             &pi);
  DWORD err = ok ? 0 : ::GetLastError();
  // Our copies of the child's ends are closed whether or not it started: while we held its write
  // end open, reading from ours would never reach end of file.
  if (reads) ::CloseHandle(their_write);
  if (writes) ::CloseHandle(their_read);
  if (!ok) {
    if (reads) ::CloseHandle(our_read);
    if (writes) ::CloseHandle(our_write);
    return err;
  }
  ::CloseHandle(pi.hThread);
  if (direction == PipeDirection::kBoth) {
    pipe->ours = reinterpret_cast<Handle>(our_write);
    pipe->ours_read = reinterpret_cast<Handle>(our_read);
  } else {
    pipe->ours = reinterpret_cast<Handle>(writes ? our_write : our_read);
    pipe->ours_read = kNoHandle;
  }
  pipe->process = pi.dwProcessId;
  pipe->waiter = reinterpret_cast<uintptr_t>(pi.hProcess);
  return kOk;
}

OsError finish_command(CommandPipe* pipe, int* exit_code) {
  // Closing comes before waiting: a command that reads its input to the end finishes only once our
  // write end is gone, so the other order could wait for ever.
  if (pipe->ours != kNoHandle) ::CloseHandle(reinterpret_cast<HANDLE>(pipe->ours));
  if (pipe->ours_read != kNoHandle) ::CloseHandle(reinterpret_cast<HANDLE>(pipe->ours_read));
  pipe->ours = pipe->ours_read = kNoHandle;
  HANDLE process = reinterpret_cast<HANDLE>(pipe->waiter);
  ::WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process, &code);
  ::CloseHandle(process);
  *exit_code = static_cast<int>(code);
  return kOk;
}

}  // namespace platform
