// Declares the main program of an executable of this system:
//
//   int32_t showargs(int32_t count, void** params) { ... }
//   QX_MAIN_PROGRAM(showargs)
//
// defines main(), which builds the static link table (the program first,
// then the entries given after it and the standard markers) and hands it to
// the run-time entry. Further entries: QX_MAIN_PROGRAM(prog, {kLinkCode,
// (const void*)&sub, "_SUB"}), or for a program
// QX_MAIN_PROGRAM(prog, QX_LINKED_PROGRAM(sub, "SUB")).
#pragma once

#include "platform/registration_section.h"
#include "runtime/run_unit.h"
#include "runtime/static_link_table.h"

#define QX_MAIN_PROGRAM(entry, ...)                                                    \
  int main() {                                                                         \
    static const std::vector<uint8_t> qx_link_table = ::qx::rt::build_link_table(     \
        {{::qx::rt::kLinkCode, reinterpret_cast<const void*>(&entry), "_" #entry},     \
         ##__VA_ARGS__});                                                              \
    const ::platform::ByteRange qx_section = ::platform::this_binary_registration_section(); \
    _qXgmain(&entry, qx_link_table.data(), qx_section.begin, qx_section.end);          \
  }

// A further program of the executable, found by CALL under `name`.
#define QX_LINKED_PROGRAM(entry, name) \
  ::qx::rt::LinkEntry { ::qx::rt::kLinkCode, reinterpret_cast<const void*>(&(entry)), "_" name }
