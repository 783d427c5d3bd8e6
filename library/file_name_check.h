// The checks that a file name passes before it is opened: the device name
// table and the rule for illegal names.
#pragma once

#include <string>

namespace qx::lib {

// Whether `name` is an entry of the device name table (":BB", ":CI", ":CO",
// "RDR", ":LP", "CON", "LPT", "ERR", "PRN", "LST", "NUL", "PUN", "LPT1",
// "LPT2", "LPT3", ":CE"): at most four characters once one trailing colon
// is dropped, compared without regard to letter case.
bool is_device_name(const std::string& name);

// Whether `name` may be opened. A leading drive ("X:") is skipped and a
// device name passes at once. Otherwise the name is illegal when it is
// empty, contains a space or one of /\[]":;|<>+=, inside a component, has
// two separators ('\' or '/') in a row anywhere but at its very start, or
// ends with a separator.
bool is_legal_file_name(const std::string& name);

// `text` up to its first space or NUL.
std::string name_field(const char* text);

}  // namespace qx::lib
