// The functions of the command-line-interface service (CALL X"91") that
// reach files, directories, drives and the run unit's communication area.
#pragma once

#include <cstdint>

namespace qx::rt {

constexpr int32_t kCliNotHandled = -1000;

// Performs function `f` with its parameter block; `result` is the service's
// result area (8 bytes wide for function 23). Returns the function's value
// (0 success, 1 failure unless the function says otherwise), or
// kCliNotHandled for a function that is not one of these.
int32_t cli_file_function(uint8_t f, uint8_t* block, uint8_t* result);

}  // namespace qx::rt
