// The structural verifier of an indexed file (data file and index file in
// formats 3 and 4): every node's used length, key number and level, keys
// in order within and across nodes, separators that bound their children,
// every record reachable by every key with the key value it holds and
// every entry leading to a live record, the free node and free data lists,
// the slot chain of the data file, and the ends kept in node 0. It opens
// the files for reading only and changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::fh::indexed {

struct Problem {
  bool in_index;      // the position is in the index file (else the data file)
  uint64_t position;  // byte position of the node or slot
  std::string text;
};

struct VerifyCounts {
  uint32_t records = 0;
  uint32_t nodes = 0;
  uint32_t free_nodes = 0;
  uint32_t free_slots = 0;
  uint32_t levels = 0;  // height of the tallest key tree
};

std::vector<Problem> verify_indexed_file(const std::string& data_name,
                                         const std::string& index_name,
                                         VerifyCounts* counts = nullptr);

// One line per problem, for messages and test output.
std::string describe(const std::vector<Problem>& problems);

}  // namespace qx::fh::indexed
