// What qxfile knows about a file on disk: the names of its parts, its raw
// bytes, the index header and key descriptions of an indexed file, and
// the 128-byte header of the other variable-format files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filehandler/module/indexed/format.h"
#include "filehandler/module/indexed/keys.h"

namespace qx::qxfile {

// The index file the handler pairs with a data file: the extension
// replaced by ".idx", or ".idx" appended when there is none.
std::string index_name_for(const std::string& data_name);

// Whether a file exists, and its size.
bool file_size(const std::string& name, uint64_t* size);
// Reads the whole of a file (false when it cannot be opened).
bool read_file(const std::string& name, std::vector<uint8_t>* bytes);

struct IndexedLayout {
  fh::indexed::IndexHeader header;
  std::vector<fh::indexed::Key> keys;
};
// Reads node 0 and the key descriptions. False with `why` set when the
// index cannot give them.
bool read_index_layout(const std::string& index_name, IndexedLayout* out, std::string* why);

// Height of the tree whose root is at `root` (the root's level + 1), or 0
// when the root cannot be read.
uint32_t tree_height(const std::string& index_name, uint32_t node_size, uint32_t root);

}  // namespace qx::qxfile
