#include "filehandler/module/sequential/record_hooks.h"

#include "filehandler/frontend/support_entries.h"
#include "runtime/big_endian.h"
#include "runtime/call_by_name.h"

namespace qx::fh::module {

void codeset(uint8_t direction, uint8_t* record, uint32_t n) {
  static bool missing = false;
  if (missing) return;
  uint8_t length[4];
  store_be32(length, n);
  void* params[3] = {&direction, length, record};
  int error = 0;
  rt::call_program_if_found("CODESET", 3, params, &error);
  if (error != 0) missing = true;
}

// The routine's call: function (1 byte: 1 compress, 2 expand), input
// address, input length (4 bytes big-endian), output address, output
// length (4 bytes big-endian: the room in, the length produced out).
// A result other than 0 is a failure.
Status run_compression(uint8_t number, bool expand, const uint8_t* in, uint32_t n,
                       uint32_t room, std::vector<uint8_t>& out) {
  Status failure = expand ? st9(18) : st9(126);
  out.resize(room);
  uint8_t function = expand ? 2 : 1;
  uint8_t in_length[4], out_length[4];
  store_be32(in_length, n);
  store_be32(out_length, room);
  void* params[5] = {&function, const_cast<uint8_t*>(in), in_length, out.data(), out_length};
  int error = 0;
  int32_t rc = rt::call_program_if_found(compression_routine_name(number), 5, params, &error);
  if (error != 0) return st9(173);
  uint32_t produced = load_be32(out_length);
  if (rc != 0 || produced > room) return failure;
  out.resize(produced);
  return kOk;
}

}  // namespace qx::fh::module
