// Win32 has no pseudo-terminals; a program can still be run detached from
// the console.
#include <windows.h>

#include "platform/pty.h"
#include "platform/spawn.h"

namespace platform {

PtySession::~PtySession() = default;

// Callers can test this before using a session; start, resize and write report kErrorNotSupported,
// and read_until and wait return false.
bool PtySession::supported() { return false; }

OsError PtySession::start(const std::string&, const std::vector<std::string>&, ConsoleSize) {
  return kErrorNotSupported;
}

OsError PtySession::resize(ConsoleSize) { return kErrorNotSupported; }

OsError PtySession::write(const std::string&) { return kErrorNotSupported; }

void PtySession::drain(int) {}

bool PtySession::read_until(const std::string&, int) { return false; }

TerminalModes PtySession::modes() const { return TerminalModes{}; }

bool PtySession::wait(int, int*, int*) { return false; }

// Puts a single key record, down or up as key_down says, into the console's input buffer. A full
// key press therefore takes two calls.
OsError inject_console_key(const KeyEvent& key) {
  // CONIN$ names the console's input even when standard input is redirected.
  HANDLE in = ::CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return static_cast<OsError>(::GetLastError());
  INPUT_RECORD rec = {};
  rec.EventType = KEY_EVENT;
  rec.Event.KeyEvent.bKeyDown = key.key_down ? TRUE : FALSE;
  rec.Event.KeyEvent.wRepeatCount = key.repeat_count;
  rec.Event.KeyEvent.wVirtualKeyCode = key.virtual_key;
  rec.Event.KeyEvent.uChar.AsciiChar = static_cast<CHAR>(key.character);
  rec.Event.KeyEvent.dwControlKeyState = key.control_state;
  DWORD n = 0;
  BOOL ok = ::WriteConsoleInputA(in, &rec, 1, &n);
  // The error is taken before CloseHandle, which could replace it.
  OsError err = ok && n == 1 ? kOk : static_cast<OsError>(::GetLastError());
  ::CloseHandle(in);
  return err;
}

// Runs the program with its standard streams on files and waits for it without a time limit.
// exit_code is written only when the program was started.
OsError run_without_terminal(const std::string& program, const std::vector<std::string>& argv,
                             const std::string& stdin_path, const std::string& stdout_path,
                             int* exit_code) {
  // The TRUE makes both file handles inheritable; without it the child could not use the handles
  // named in its startup information.
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE in = ::CreateFileA(stdin_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                            OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return static_cast<OsError>(::GetLastError());
  HANDLE out = ::CreateFileA(stdout_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                             0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    // Saved before the input handle is closed, as closing may change the last error.
    OsError err = static_cast<OsError>(::GetLastError());
    ::CloseHandle(in);
    return err;
  }
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  // Error output shares the handle of standard output, so both go to one file through one file
  // position.
  si.hStdError = out;
  PROCESS_INFORMATION pi = {};
  // CreateProcess takes a writable command line, hence a local string passed by address.
  std::string cmd = quote_command_line(argv);
  // DETACHED_PROCESS keeps the child from inheriting this process's console. The TRUE turns on
  // handle inheritance, which the redirected streams need.
  BOOL ok = ::CreateProcessA(program.c_str(), &cmd[0], nullptr, nullptr, TRUE, DETACHED_PROCESS,
                             nullptr, nullptr, &si, &pi);
  OsError err = ok ? kOk : static_cast<OsError>(::GetLastError());
  ::CloseHandle(in);
  ::CloseHandle(out);
  if (!ok) return err;
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hProcess);
  ::CloseHandle(pi.hThread);
  *exit_code = static_cast<int>(code);
  return kOk;
}

}  // namespace platform
