#include <windows.h>

#include <vector>

#include "platform/command_pipe.h"

namespace platform {

OsError start_command(const std::string& command, PipeDirection direction, CommandPipe* pipe) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &sa, 0)) return ::GetLastError();
  bool from = direction == PipeDirection::kFromCommand;
  HANDLE ours = from ? read_end : write_end;
  HANDLE theirs = from ? write_end : read_end;
  ::SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = from ? ::GetStdHandle(STD_INPUT_HANDLE) : theirs;
  si.hStdOutput = from ? theirs : ::GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  std::string line = "cmd /c " + command;
  std::vector<char> buf(line.begin(), line.end());
  buf.push_back('\0');
  PROCESS_INFORMATION pi = {};
  BOOL ok = ::CreateProcessA(nullptr, buf.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                             &pi);
  DWORD err = ok ? 0 : ::GetLastError();
  ::CloseHandle(theirs);
  if (!ok) {
    ::CloseHandle(ours);
    return err;
  }
  ::CloseHandle(pi.hThread);
  pipe->ours = reinterpret_cast<Handle>(ours);
  pipe->process = pi.dwProcessId;
  pipe->waiter = reinterpret_cast<uintptr_t>(pi.hProcess);
  return kOk;
}

OsError finish_command(CommandPipe* pipe, int* exit_code) {
  if (pipe->ours != kNoHandle) ::CloseHandle(reinterpret_cast<HANDLE>(pipe->ours));
  pipe->ours = kNoHandle;
  HANDLE process = reinterpret_cast<HANDLE>(pipe->waiter);
  ::WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process, &code);
  ::CloseHandle(process);
  *exit_code = static_cast<int>(code);
  return kOk;
}

}  // namespace platform
