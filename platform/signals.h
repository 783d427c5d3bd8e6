// Signals and console events.
//
// Signals are numbered as the Win32 C library numbers them, on both
// backends (the POSIX backend maps them in one table):
//   2 Ctrl-C, 4 illegal instruction, 8 arithmetic fault, 11 invalid memory
//   access, 15 termination request, 16 and 17 user signals, 21 Ctrl-Break,
//   22 console closed (close, log-off, shut-down).
//
// Two delivery paths, as on Win32:
//   * Asynchronous events (2, 15, 16, 17, 21, 22) arrive on an event thread
//     of the platform's (the console control thread on Win32, a thread that
//     waits for the signals on POSIX). The callback runs on that thread.
//   * Faults (4, 8, 11) run the callback on the faulting thread, inside the
//     OS signal handler; it must not return to the faulting instruction
//     unless it fixed the cause (the run-time ends the process instead).
#pragma once

#include <cstdint>

namespace platform {

constexpr int kSigInt = 2;
constexpr int kSigIll = 4;
constexpr int kSigFpe = 8;
constexpr int kSigSegv = 11;
constexpr int kSigTerm = 15;
constexpr int kSigUsr1 = 16;
constexpr int kSigUsr2 = 17;
constexpr int kSigBreak = 21;
constexpr int kSigClose = 22;
constexpr int kMaxSignal = 22;

// Returns true when the event was handled; false lets the OS apply its
// default action (for an asynchronous event the backend then restores the
// default disposition and raises the signal again).
using SignalCallback = bool (*)(int signo);

// Must be called on the main thread before any other thread is started:
// records the main thread and, on POSIX, blocks the asynchronous signals in
// it so that only the event thread receives them, and ignores the signal of
// an exceeded file-size limit, so that such a write fails as on a full disk.
void init_signals();

// Routes `signo` to `callback` (replacing an earlier route). Returns false
// for a number that does not exist on this platform (nothing changes).
bool route_signal(int signo, SignalCallback callback);

// Gives `signo` back to the OS default action.
void unroute_signal(int signo);

// Whether `signo` currently has a handler that neither the OS default nor
// this layer installed (somebody else's), for the signal_regime setting.
bool foreign_handler_installed(int signo);

// Delivers `signo` to this process as the OS would: an asynchronous event
// reaches the event thread, a fault is raised on the calling thread.
void raise_signal(int signo);

// Called on the event thread before it ends the run: stops the main thread
// for good, so that shutdown does not race with program code. Has no effect
// when called on the main thread.
void park_main_thread();

bool on_main_thread();

}  // namespace platform
