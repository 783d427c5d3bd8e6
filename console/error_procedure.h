// The console's part in error reporting: its error procedure (ahead of the
// default one), the flush before a report, the key wait of "Press any key
// to continue..." and the starter that a report calls first.
#pragma once

#include <cstdint>

namespace qx::con {

// A console program's error procedure declines (-1), so that the default
// procedure prints the report on standard error.
int32_t console_error_procedure(const char* report, uintptr_t user_word);

// Installs the procedure with priority 127 and the three hooks; a failure to
// install is run-time error 200.
void install_console_error_procedure();
void remove_console_error_procedure();

// The key wait: a key read on the console when there is one, else one byte
// from standard input.
void wait_for_key();

}  // namespace qx::con
