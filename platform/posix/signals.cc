// Signals on POSIX, delivered the Win32 way.
//
// Asynchronous signals that are routed are blocked in the main thread and
// taken by one event thread with sigwait(), which runs the callback: the
// equivalent of the Win32 console control thread. Faults are caught with
// sigaction() on the faulting thread (on an alternate stack, so that a
// stack overflow can still be reported).
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

#include "platform/signals.h"
#include "platform/time.h"

namespace platform {

namespace {

struct SignalRow {
  int ours;
  int native;
  bool fault;
};

// The run-time's numbers (Win32 C library) and the Linux signals behind them.
constexpr SignalRow kSignalTable[] = {
    {kSigInt, SIGINT, false},   {kSigIll, SIGILL, true},     {kSigFpe, SIGFPE, true},
    {kSigSegv, SIGSEGV, true},  {kSigTerm, SIGTERM, false},  {kSigUsr1, SIGUSR1, false},
    {kSigUsr2, SIGUSR2, false}, {kSigBreak, SIGQUIT, false}, {kSigClose, SIGHUP, false},
};

const SignalRow* row_for(int ours) {
  for (const SignalRow& r : kSignalTable)
    if (r.ours == ours) return &r;
  return nullptr;
}

const SignalRow* row_for_native(int native) {
  for (const SignalRow& r : kSignalTable)
    if (r.native == native) return &r;
  return nullptr;
}

std::atomic<SignalCallback> g_callbacks[kMaxSignal + 1];
pthread_t g_main_thread;
bool g_initialised = false;
std::once_flag g_event_thread_once;
std::atomic<bool> g_main_parked{false};

int park_signal() { return SIGRTMIN + 2; }

sigset_t async_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const SignalRow& r : kSignalTable)
    if (!r.fault) sigaddset(&set, r.native);
  return set;
}

// Gives a signal its default action and raises it on the calling thread.
void die_by_default(int native) {
  struct sigaction sa = {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  ::sigaction(native, &sa, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, native);
  ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(native);
}

void* event_thread_main(void*) {
  sigset_t set = async_set();
  for (;;) {
    int native = 0;
    if (::sigwait(&set, &native) != 0) continue;
    const SignalRow* row = row_for_native(native);
    SignalCallback cb = row ? g_callbacks[row->ours].load() : nullptr;
    if (!cb || !cb(row->ours)) die_by_default(native);
  }
  return nullptr;
}

void start_event_thread() {
  // The thread is created with every asynchronous signal blocked, so that
  // it only ever receives them through sigwait().
  sigset_t set = async_set(), old;
  ::pthread_sigmask(SIG_BLOCK, &set, &old);
  pthread_t tid;
  pthread_attr_t attr;
  ::pthread_attr_init(&attr);
  ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  ::pthread_create(&tid, &attr, event_thread_main, nullptr);
  ::pthread_attr_destroy(&attr);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void fault_handler(int native) {
  const SignalRow* row = row_for_native(native);
  SignalCallback cb = row ? g_callbacks[row->ours].load() : nullptr;
  if (cb) cb(row->ours);
  // Whatever the callback did, returning would repeat the fault.
  die_by_default(native);
}

void park_handler(int) {
  g_main_parked = true;
  sigset_t all;
  sigfillset(&all);
  for (;;) ::sigsuspend(&all);
}

void install_alternate_stack() {
  static char* stack = nullptr;
  if (stack) return;
  size_t size = 64 * 1024;
  stack = static_cast<char*>(std::malloc(size));
  if (!stack) return;
  stack_t ss = {};
  ss.ss_sp = stack;
  ss.ss_size = size;
  ::sigaltstack(&ss, nullptr);
}

}  // namespace

void init_signals() {
  if (g_initialised) return;
  g_initialised = true;
  g_main_thread = ::pthread_self();
  install_alternate_stack();
  // A write past the file-size limit fails with EFBIG (a full disk to the
  // caller) instead of killing the process, as Win32 knows no such signal.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
  struct sigaction sa = {};
  sa.sa_handler = park_handler;
  sigfillset(&sa.sa_mask);
  ::sigaction(park_signal(), &sa, nullptr);
}

bool route_signal(int signo, SignalCallback callback) {
  const SignalRow* row = row_for(signo);
  if (!row) return false;
  init_signals();
  g_callbacks[signo] = callback;
  if (row->fault) {
    struct sigaction sa = {};
    sa.sa_handler = fault_handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_ONSTACK | SA_NODEFER;
    ::sigaction(row->native, &sa, nullptr);
  } else {
    std::call_once(g_event_thread_once, start_event_thread);
    // An inherited "ignore" would make the kernel drop the signal before
    // sigwait() sees it.
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(row->native, &sa, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, row->native);
    ::pthread_sigmask(SIG_BLOCK, &one, nullptr);
  }
  return true;
}

void unroute_signal(int signo) {
  const SignalRow* row = row_for(signo);
  if (!row) return;
  g_callbacks[signo] = nullptr;
  if (row->fault) {
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(row->native, &sa, nullptr);
  } else if (on_main_thread()) {
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, row->native);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  }
}

bool foreign_handler_installed(int signo) {
  const SignalRow* row = row_for(signo);
  if (!row) return false;
  struct sigaction cur;
  if (::sigaction(row->native, nullptr, &cur) != 0) return false;
  if (cur.sa_handler == SIG_DFL) return false;
  if (cur.sa_handler == fault_handler) return false;
  return true;
}

void raise_signal(int signo) {
  const SignalRow* row = row_for(signo);
  if (!row) return;
  if (row->fault)
    ::raise(row->native);
  else
    ::kill(::getpid(), row->native);
}

void park_main_thread() {
  if (!g_initialised || on_main_thread()) return;
  if (::pthread_kill(g_main_thread, park_signal()) != 0) return;
  // Wait until the main thread has stopped; a thread stuck in an
  // uninterruptible call is given up on after two seconds.
  for (int i = 0; i < 2000 && !g_main_parked; ++i) sleep_ms(1);
}

bool on_main_thread() { return !g_initialised || ::pthread_equal(::pthread_self(), g_main_thread); }

}  // namespace platform
