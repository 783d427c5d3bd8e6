// The run-time's view of the environment: the snapshot taken at start-up,
// variable lookup through it, and setting variables.
#pragma once

#include <string>
#include <vector>

namespace qx::rt {

// Copies the process environment into the snapshot with every name (the
// part before "=") in upper case. Called by the run-time entry right after
// the registry merge; a later call starts the snapshot afresh.
void take_environment_snapshot();

// Variable lookup: asks the registered providers first, then the
// environment under the upper-cased name. At most 1023 characters of the
// value are taken and the pair is entered into the snapshot. The result is
// null when the variable is not set; it stays valid until a lookup of the
// same name finds another value or the variable is set again.
const char* lookup_variable(const char* name);

// Sets a variable from "name=value"; an empty value removes it. The
// snapshot follows. kOk or the OS error (kErrorInvalidParameter for a
// text without "=" or without a name).
uint32_t set_variable(const std::string& text);
// The same with the name and the value apart (a name holding "=" fails).
uint32_t set_variable(const std::string& name, const std::string& value);

// A variable provider answers a lookup before the environment: the value,
// or null to pass. None is registered in this system.
using VariableProvider = const char* (*)(const char* name);
void register_variable_provider(VariableProvider provider);

// The snapshot as "NAME=value" strings, in the order of the environment.
std::vector<std::string> environment_snapshot();

// The live environment with names upper-cased, as a fresh snapshot would
// hold it (for tables built from the environment at their first use).
std::vector<std::string> current_environment_upper();

// `text` with a-z turned into A-Z (only ASCII letters change).
std::string upper_ascii(std::string text);
std::string lower_ascii(std::string text);

}  // namespace qx::rt
