// Services that the layers above the run-time provide to it.
//
// The run-time sits directly on the platform layer and never includes the
// library, the console or the file handler. Where it must call one of them,
// it calls through this one table: one named slot per service, filled by
// the layer that provides it from an initialiser of its own at start-up
// (QX_INITIALISER, runtime/registration.h). A slot stays null while its
// layer is not linked or not yet started, and each caller says what it does
// then (usually what it does when the module is missing).
//
// To add a service: a slot here with a comment naming its provider, the
// provider's initialiser filling it, and the run-time's call through it.
#pragma once

#include <cstdint>

#include "runtime/cli_service.h"

namespace qx::rt {

struct LayerServices {
  // library/: the X"91" functions on files, directories, drives and the run
  // unit's communication area (runtime/cli_service.h).
  CliFunctionTable cli_file_functions;
  // filehandler/: the X"91" functions that read or set an FCD.
  CliFunctionTable cli_fcd_functions;

  // console/: called before the command of X"91" function 35 and after it,
  // so that the console can hand the screen over and take it back; null:
  // nothing is done.
  void (*command_console_save)() = nullptr;
  void (*command_console_restore)() = nullptr;

  // console/: the default error procedure's flush before it writes a
  // report (null: none) and its wait for a key after message 28 (null: one
  // byte read from standard input).
  void (*error_flush)() = nullptr;
  void (*error_key_wait)() = nullptr;
  // console/: called when an error is about to be reported, so that a
  // program without a console can start the text window to show it.
  void (*error_display_start)() = nullptr;
};

LayerServices& layer_services();

}  // namespace qx::rt
