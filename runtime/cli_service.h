// The command-line-interface service, reached as CALL X"91" (the call
// number 0x91, routine "_qXiD791").
//
// Parameters: the result byte (some functions use a wider result area), the
// function-number byte and the function's parameter block. The result is
// 0 on success and 1 on failure; the functions that run commands store the
// low byte of the command's status instead.
//
// Functions 11 and 64 (sub-function 3) also copy the numbered switches and
// switch D bit 0 into the calling program's switch area (its descriptor's
// switch_area), when it has one.
//
// Functions that reach modules this run-time does not link fail with
// result 1, as the service does when the module is missing: 5-8, 17, 18,
// 23, 26, 58 and 69 (file management), 9, 10, 24 and 25 (the run unit's
// communication area). Functions 21 and 22 store the current drive letter
// as function 5 does, and always return 0.
#pragma once

#include <cstdint>

namespace qx::rt {

// Runs function `function` with `block`; `result` points at the result
// area. Returns the value stored in the result. A null `block` fails with
// result 1 for every function but those that do nothing (1, 28, 60, 61).
int32_t cli_service(uint8_t* result, uint8_t function, uint8_t* block);

// The exit status of the last command run by function 35.
int32_t last_command_status();

// Called before and after the command of function 35, so that the console
// layer can save its state and restore it; null installs nothing.
using ConsoleStateHook = void (*)();
void set_command_console_hooks(ConsoleStateHook save, ConsoleStateHook restore);

}  // namespace qx::rt

extern "C" {
// The routine of call number 0x91: params are the result area, the
// function byte and the parameter block.
int32_t _qXiD791(int32_t count, void** params);
}
