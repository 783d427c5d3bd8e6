// Signals on Win32.
//
// Console events come through the console control handler, which Windows
// runs on a thread of its own. Faults come through the C library's signal()
// (the CRT turns access violations, illegal instructions and arithmetic
// exceptions into SIGSEGV, SIGILL and SIGFPE). Termination and user signals
// have no outside source on Win32; raise_signal() delivers them on a new
// thread, as the console events are delivered.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform/signals.h"

namespace platform {

namespace {

std::atomic<SignalCallback> g_callbacks[kMaxSignal + 1];
HANDLE g_main_thread = nullptr;
DWORD g_main_thread_id = 0;
bool g_console_handler_installed = false;

bool is_fault(int signo) { return signo == kSigIll || signo == kSigFpe || signo == kSigSegv; }

bool is_async(int signo) {
  return signo == kSigInt || signo == kSigTerm || signo == kSigUsr1 || signo == kSigUsr2 ||
         signo == kSigBreak || signo == kSigClose;
}

BOOL WINAPI console_handler(DWORD event) {
  int signo = event == CTRL_C_EVENT ? kSigInt : event == CTRL_BREAK_EVENT ? kSigBreak : kSigClose;
  SignalCallback cb = g_callbacks[signo].load();
  if (!cb) return FALSE;
  return cb(signo) ? TRUE : FALSE;
}

void __cdecl fault_handler(int native) {
  SignalCallback cb = g_callbacks[native].load();
  if (cb) cb(native);
  ::signal(native, SIG_DFL);
  ::raise(native);
}

DWORD WINAPI deliver_thread(LPVOID arg) {
  int signo = static_cast<int>(reinterpret_cast<intptr_t>(arg));
  SignalCallback cb = g_callbacks[signo].load();
  if (!cb || !cb(signo)) ::ExitProcess(3);  // the C library's default action
  return 0;
}

}  // namespace

void init_signals() {
  if (g_main_thread) return;
  g_main_thread_id = ::GetCurrentThreadId();
  ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                    &g_main_thread, 0, FALSE, DUPLICATE_SAME_ACCESS);
}

bool route_signal(int signo, SignalCallback callback) {
  if (!is_fault(signo) && !is_async(signo)) return false;
  init_signals();
  g_callbacks[signo] = callback;
  if (is_fault(signo)) {
    ::signal(signo, fault_handler);
  } else if ((signo == kSigInt || signo == kSigBreak || signo == kSigClose) &&
             !g_console_handler_installed) {
    g_console_handler_installed = ::SetConsoleCtrlHandler(console_handler, TRUE) != 0;
  }
  return true;
}

void unroute_signal(int signo) {
  if (signo < 0 || signo > kMaxSignal) return;
  g_callbacks[signo] = nullptr;
  if (is_fault(signo)) ::signal(signo, SIG_DFL);
}

bool foreign_handler_installed(int signo) {
  if (!is_fault(signo) && signo != kSigTerm) return false;
  // signal() both reads and sets: put back what was there.
  void (*cur)(int) = ::signal(signo, SIG_DFL);
  if (cur == SIG_ERR) return false;
  ::signal(signo, cur);
  return cur != SIG_DFL && cur != fault_handler;
}

void raise_signal(int signo) {
  if (is_fault(signo)) {
    ::raise(signo);
    return;
  }
  if (!is_async(signo)) return;
  HANDLE t = ::CreateThread(nullptr, 0, deliver_thread,
                            reinterpret_cast<LPVOID>(static_cast<intptr_t>(signo)), 0, nullptr);
  if (t) ::CloseHandle(t);
}

void park_main_thread() {
  if (!g_main_thread || on_main_thread()) return;
  ::SuspendThread(g_main_thread);
}

bool on_main_thread() { return !g_main_thread || ::GetCurrentThreadId() == g_main_thread_id; }

}  // namespace platform
