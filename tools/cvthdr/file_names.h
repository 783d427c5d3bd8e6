// The input-file list (1000 characters, each name followed by a space) and
// the names of the output files, made through the split and join services.
#pragma once

#include <string>

namespace qx::cvthdr {

struct Context;

// Appends a name from the command line; when it does not fit, message 32
// and the name is dropped.
void add_input_name(Context& cx, const std::string& name);

// Takes the next name from the list into the current input name; false
// when none is left.
bool take_input_name(Context& cx);

// Splits a name (up to its first space) into directory, base name and
// extension, and joins three parts again; the results end at no space.
void split_name(const std::string& name, std::string* directory, std::string* base,
                std::string* extension);
std::string join_name(const std::string& directory, const std::string& base,
                      const std::string& extension);

// The main copy file's name when -o gave none: the first input name with
// no directory and the extension "cpy".
void name_output_from_first_input(Context& cx);

// `name` with its extension replaced by `extension` ("78", "ext").
std::string with_extension(const std::string& name, const std::string& extension);

// A space-padded 100-character field as text up to its first space (or
// NUL).
std::string field_text(const char* field);
void set_field(char* field, const std::string& text);

}  // namespace qx::cvthdr
