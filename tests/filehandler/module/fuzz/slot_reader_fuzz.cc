// slot_reader_fuzz [INPUTS] [SEED]
//
// A generator fuzzer for the module's reading of variable-format files:
// it builds files from valid images (2- and 4-byte record headers, deleted,
// short and forwarding slots) and mutates them (flipped bits, random
// bytes, cut ends, wild record headers and header fields), then opens each
// one with assorted FCDs and reads it to the end, queries it and rewrites
// and deletes what it can. The sanitizer build turns any fault into a
// crash; a status is the only acceptable outcome. It prints the number of
// inputs run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filehandler/fcd.h"
#include "filehandler/module/file_header.h"
#include "filehandler/module/module_state.h"
#include "filehandler/module/query.h"
#include "filehandler/module/request_cycle.h"
#include "platform/file_system.h"
#include "runtime/big_endian.h"
#include "runtime/run_unit.h"

namespace {

namespace m = qx::fh::module;

uint32_t g_state = 1;
uint32_t next() {
  g_state ^= g_state << 13;
  g_state ^= g_state >> 17;
  g_state ^= g_state << 5;
  return g_state;
}
uint32_t below(uint32_t n) { return n ? next() % n : 0; }

std::string valid_image(uint32_t max, uint32_t min) {
  m::FileHeader h;
  h.max_length = max;
  h.min_length = min;
  std::string out(m::kFileHeaderSize, '\0');
  m::build_file_header(h, reinterpret_cast<uint8_t*>(&out[0]));
  uint32_t hs = m::record_header_size(max);
  uint32_t records = below(12);
  for (uint32_t i = 0; i < records; ++i) {
    uint32_t length = min + below(max - min + 1);
    uint8_t type = below(6) == 0 ? static_cast<uint8_t>(1 + below(8)) : uint8_t{m::kRecordData};
    std::string slot(m::slot_size(hs, length), ' ');
    m::store_record_header(reinterpret_cast<uint8_t*>(&slot[0]), hs, type, length);
    for (uint32_t b = 0; b < length; ++b) slot[hs + b] = static_cast<char>('a' + below(26));
    if (type == m::kRecordForward && length >= 4)
      qx::store_be32(&slot[hs], static_cast<uint32_t>(below(static_cast<uint32_t>(out.size()) + 64)));
    out += slot;
  }
  return out;
}

void mutate(std::string& s) {
  uint32_t kind = below(7);
  uint32_t n = static_cast<uint32_t>(s.size());
  switch (kind) {
    case 0:  // flip bits
      for (uint32_t i = 0, k = 1 + below(8); i < k && n; ++i) s[below(n)] ^= static_cast<char>(1 << below(8));
      break;
    case 1:  // random bytes
      for (uint32_t i = 0, k = 1 + below(16); i < k && n; ++i) s[below(n)] = static_cast<char>(next());
      break;
    case 2:  // cut the end
      s.resize(below(n + 1));
      break;
    case 3:  // a wild record header right after the file header
      if (n >= 132) qx::store_be32(&s[128], next());
      break;
    case 4:  // wild header fields
      if (n >= 128) {
        qx::store_be16(&s[56], static_cast<uint16_t>(next()));
        qx::store_be16(&s[60], static_cast<uint16_t>(next()));
        s[48] = static_cast<char>(below(3));
        s[41] = static_cast<char>(below(2) ? 0 : next());
      }
      break;
    case 5:  // append garbage
      for (uint32_t i = 0, k = below(300); i < k; ++i) s.push_back(static_cast<char>(next()));
      break;
    default:  // leave it valid
      break;
  }
}

struct Probe {
  qx::fh::Fcd fcd{};
  std::vector<char> name;
  std::vector<uint8_t> area;

  Probe(const std::string& path, uint32_t max, uint32_t min, uint8_t recording)
      : name(path.begin(), path.end()), area(65536, ' ') {  // room for any length a header may give
    name.push_back(' ');
    fcd.organisation = qx::fh::kRecordSequential;
    fcd.open_mode = qx::fh::kClosed;
    fcd.access_mode = 0x80;
    fcd.status_type = qx::fh::kStatusAnsi85;
    fcd.recording_mode = recording;
    qx::store_be16(fcd.name_length, static_cast<uint16_t>(name.size()));
    qx::store_be16(fcd.max_record_length, static_cast<uint16_t>(max));
    qx::store_be16(fcd.min_record_length, static_cast<uint16_t>(min));
    fcd.record_area = area.data();
    fcd.file_name = name.data();
  }
  char op(uint16_t code) {
    uint8_t b[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    void* p[2] = {b, &fcd};
    QXFH(2, p);
    return static_cast<char>(fcd.status[0]);
  }
};

void run_one(const std::string& path, const std::string& image) {
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
  }
  m::recognise_file(reinterpret_cast<const uint8_t*>(image.data()),
                    static_cast<uint32_t>(image.size()));
  uint32_t max = 1 + below(below(2) ? 200 : 6000);
  uint32_t min = below(2) ? 0 : below(max + 1);
  Probe p(path, max, min, below(4) ? 1 : 0);
  if (below(3) == 0) p.fcd.file_options |= qx::fh::kFileFromExisting;
  if (below(3) == 0) p.fcd.record_options |= qx::fh::kRecordNoMinimumCheck;
  p.fcd.access_options = below(4) == 0 ? qx::fh::kAccessRecordAddressInput : 0;
  bool io = below(2) == 0;
  if (p.op(io ? qx::fh::kOpOpenIo : qx::fh::kOpOpenInput) == '0') {
    for (int i = 0; i < 64; ++i) {
      if (p.fcd.access_options) qx::store_be32(p.fcd.record_address, below(static_cast<uint32_t>(image.size()) + 16));
      char k = p.op(p.fcd.access_options ? qx::fh::kOpReadRandom : qx::fh::kOpReadNext);
      if (k != '0') {
        if (below(2)) break;
        continue;
      }
      if (io && below(3) == 0) p.op(below(2) ? qx::fh::kOpRewrite : qx::fh::kOpDelete);
    }
    p.op(0x0000);
    p.op(0x0004);
    p.op(qx::fh::kOpClose);
  }
  Probe q(path, max, min, 1);
  q.fcd.organisation = qx::fh::kOrganisationFromFile;
  q.op(qx::fh::kOpQuery);
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long inputs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
  g_state = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) | 1 : 12345;
  qx::rt::ensure_initialised();
  std::string path = argc > 3 ? argv[3] : "slot_reader_fuzz.dat";
  for (unsigned long i = 0; i < inputs; ++i) {
    uint32_t max = 1 + below(below(3) ? 120 : 5000);
    std::string image = valid_image(max, below(2) ? 0 : below(max + 1));
    for (uint32_t k = 0, n = below(3); k < n; ++k) mutate(image);
    run_one(path, image);
    if (i % 500 == 499) m::reset_module_for_tests();
  }
  platform::delete_file(path);
  std::printf("slot_reader_fuzz: %lu inputs ran\n", inputs);
  return 0;
}
