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

#include <cstddef>
#include <cstdint>

namespace qx::rt {

// The function numbers.
enum CliCode : uint8_t {
  kCliExtension = 1,
  kCliSetCommandLine = 2,
  kCliTakeCommandLine = 3,
  kCliCommandLineLength = 4,
  kCliCurrentDrive = 5,
  kCliSetDrive = 6,
  kCliCurrentDirectory = 7,
  kCliChangeDirectory = 8,
  kCliSetCommonByte = 9,
  kCliGetCommonByte = 10,
  kCliSetSwitches = 11,
  kCliGetSwitches = 12,
  kCliSetLetterSwitches = 13,
  kCliGetLetterSwitches = 14,
  kCliFindProgram = 15,
  kCliParameterCount = 16,
  kCliRenameFile = 17,
  kCliDeleteFile = 18,
  kCliCommandStatus = 19,
  kCliDriveLetter = 21,
  kCliDriveLetterToo = 22,
  kCliFileDateTime = 23,
  kCliGetCommonArea = 24,
  kCliSetCommonArea = 25,
  kCliFreeSpace = 26,
  kCliNoAction = 28,
  kCliProgramCanBeFound = 32,
  kCliNestedRun = 34,
  kCliRunWithCommandLine = 35,
  kCliActivationIdentifier = 36,
  kCliCallerIdentifier = 37,
  kCliProgramInTable = 42,
  kCliSetNullInsertion = 46,
  kCliClearNullInsertion = 47,
  kCliSetTabCompression = 48,
  kCliClearTabCompression = 49,
  kCliSetLineFeedOnly = 52,
  kCliClearLineFeedOnly = 53,
  kCliRenameFileToo = 58,
  kCliRunCommand = 59,
  kCliNoActionToo = 60,
  kCliNoActionAlso = 61,
  kCliSwitchBlock = 64,
  kCliDirectorySearch = 69,
};

// One function of the service. The handler gets its number, the result
// area and the parameter block, and returns the function's value. A
// function whose result area is one byte wide has the low byte of the value
// stored there by the service; a wider one fills it itself. A function
// that needs a parameter block fails (result 1) when the caller passes
// none.
struct CliFunction {
  CliCode code;
  int32_t (*handler)(uint8_t code, uint8_t* result, uint8_t* block);
  uint8_t result_width;
  bool needs_block;
};

struct CliFunctionTable {
  const CliFunction* entries = nullptr;
  size_t count = 0;
};

// Runs function `function` with `block`; `result` points at the result
// area. Returns the value stored in the result. A null `block` fails with
// result 1 for every function but those that do nothing (1, 28, 60, 61).
int32_t cli_service(uint8_t* result, uint8_t function, uint8_t* block);

// The exit status of the last command run by function 35.
int32_t last_command_status();

}  // namespace qx::rt

extern "C" {
// The routine of call number 0x91: params are the result area, the
// function byte and the parameter block.
int32_t _qXiD791(int32_t count, void** params);
}
