/*
 * Answers questions about files on disk, each call opening its own ByteFile and keeping nothing
 * for the next. An index is read in two stages: node 0 gives the node size and the first key node,
 * and the chain of key nodes then gives the keys, whose roots tree_height takes. Failure comes
 * back as false, or as a height of 0.
 */
#include "tools/qxfile/files.h"

#include "filehandler/module/indexed/byte_file.h"

namespace qx::qxfile {

namespace fi = qx::fh::indexed;

std::string index_name_for(const std::string& data_name) {
  size_t slash = data_name.find_last_of("/\\");
  size_t dot = data_name.find_last_of('.');
  // A dot before the last slash belongs to a directory: "dir.d/cust" becomes "dir.d/cust.idx", not
  // "dir.idx".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return data_name + ".idx";
  return data_name.substr(0, dot) + ".idx";
}

bool file_size(const std::string& name, uint64_t* size) {
  fi::ByteFile f;
  if (f.open(name, false, false, false, 3) != 0) return false;
  *size = f.size();
  return true;
}

bool read_file(const std::string& name, std::vector<uint8_t>* bytes) {
  fi::ByteFile f;
  if (f.open(name, false, false, false, 3) != 0) return false;
  bytes->assign(static_cast<size_t>(f.size()), 0);
  constexpr uint32_t kChunk = 1 << 20;
  // The buffer already has its full size, so each chunk lands at its own offset; 2.5 MiB takes
  // reads of 1, 1 and 0.5 MiB.
  for (uint64_t at = 0; at < f.size(); at += kChunk) {
    uint64_t left = f.size() - at;
    uint32_t n = left < kChunk ? static_cast<uint32_t>(left) : kChunk;
    if (f.read(at, bytes->data() + at, n) != 0) return false;
  }
  return true;
}

bool read_index_layout(const std::string& index_name, IndexedLayout* out, std::string* why) {
  fi::ByteFile f;
  if (f.open(index_name, false, false, false, 3) != 0) {
    *why = "the index file " + index_name + " cannot be opened";
    return false;
  }
  std::vector<uint8_t> n0(4096, 0);
  uint32_t have = f.size() < 4096 ? static_cast<uint32_t>(f.size()) : 4096;
  if (have > 0) f.read(0, n0.data(), have);
  if (!fi::load_index_header(n0.data(), have, &out->header)) {
    *why = "node 0 of " + index_name + " is not an index header";
    return false;
  }
  const uint32_t ns = out->header.node_size;
  std::vector<uint8_t> node(ns);
  uint32_t at = out->header.first_key_node;
  out->keys.clear();
  // Offset 0 ends the chain. The limit stops a chain that loops back on itself, which then fails
  // below because `at` is still not 0.
  for (int guard = 0; at != 0 && guard < 1024; ++guard) {
    if (at % ns != 0 || uint64_t(at) + ns > f.size() || f.read(at, node.data(), ns) != 0 ||
        !fi::read_key_node(node.data(), ns, &out->keys, &at)) {
      *why = "the key descriptions in " + index_name + " cannot be read";
      return false;
    }
  }
  if (at != 0 || out->keys.empty()) {
    *why = "the key descriptions in " + index_name + " cannot be read";
    return false;
  }
  return true;
}

uint32_t tree_height(const std::string& index_name, uint32_t node_size, uint32_t root) {
  fi::ByteFile f;
  if (node_size < 4 || f.open(index_name, false, false, false, 3) != 0) return 0;
  if (root == 0 || uint64_t(root) + node_size > f.size()) return 0;
  uint8_t b = 0;
  // The level sits in the low seven bits of the node's third byte from the end: 0x82 is level 2,
  // so height 3.
  if (f.read(uint64_t(root) + node_size - 3, &b, 1) != 0) return 0;
  return (b & 0x7Fu) + 1;
}

}  // namespace qx::qxfile
