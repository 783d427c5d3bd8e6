// The commands of qxfile, each given its words after the command name.
#pragma once

#include <string>
#include <vector>

#include "tools/qxfile/qxfile.h"
#include "tools/qxfile/record_file.h"

namespace qx::qxfile {

int info_command(const std::vector<std::string>& args, Io& io);
int verify_command(const std::vector<std::string>& args, Io& io);
int dump_command(const std::vector<std::string>& args, Io& io);
int load_command(const std::vector<std::string>& args, Io& io);
int rebuild_command(const std::vector<std::string>& args, Io& io);

// How to open an existing file for its records: from the index of an
// indexed file, the header of a variable-format file, or (no header) as
// line sequential. False with `why` when the file cannot be read.
bool shape_of(const std::string& name, RecordShape* shape, std::string* why);

// Parses "--keys" ("0:6,6:3d,10:2+14:2": keys separated by commas, parts
// by '+', a trailing 'd' allows duplicates) into a key definition block.
bool parse_keys(const std::string& text, uint32_t max_length, std::vector<uint8_t>* block,
                std::string* why);

void say(Io& io, const std::string& text);  // "qxfile: text\n" on standard error
bool parse_number(const std::string& text, uint32_t* value);

}  // namespace qx::qxfile
