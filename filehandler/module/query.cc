/*
 * Describes a data file from its own first bytes. query_file opens the file for a moment, reads at
 * most one header's length, lets recognise_file classify those bytes and copies what they tell
 * into the FCD. An indexed file whose keys are wanted is passed on to the indexed engine instead.
 */
#include "filehandler/module/query.h"

#include <cstring>

#include "filehandler/module/byte_file.h"
#include "filehandler/module/file_header.h"
#include "filehandler/module/indexed/indexed_file.h"
#include "runtime/big_endian.h"

namespace qx::fh::module {

namespace {

const uint8_t kDictionary[6] = {0xFE, 0x53, 0x02, 0x02, 0x04, 0x04};

}  // namespace

FileKind recognise_file(const uint8_t* bytes, uint32_t size) {
  FileHeader h;
  if (parse_file_header(bytes, size, &h)) {
    uint8_t f = h.format;
    // A header with another format value is not accepted here and falls through to the tests
    // below.
    if (f == 0 || f == 1 || f == 3 || f == 4) return FileKind::kHeader;
  }
  if (size >= sizeof kDictionary && std::memcmp(bytes, kDictionary, sizeof kDictionary) == 0)
    return FileKind::kDictionary;
  return FileKind::kPlain;
}

Status query_file(Call& c) {
  Fcd& f = c.fcd;
  ByteFile file;
  uint8_t device = 0;
  Status s = file.open(c.name.data, 1, 3, false, &device);
  // A file that cannot be found is reported as "35"; other open failures pass unchanged.
  if (!succeeded(s)) return s == st9(13) || s == st9(24) ? st('3', '5') : s;
  uint8_t head[kFileHeaderSize] = {};
  uint64_t size = 0;
  file.size(&size);
  // A file shorter than a header is read only as far as it goes: 50 bytes give n = 50.
  uint32_t n = size < kFileHeaderSize ? static_cast<uint32_t>(size) : kFileHeaderSize;
  if (n > 0) s = file.read(0, n, head);
  file.close();
  if (n > 0 && !succeeded(s)) return s;
  FileKind kind = recognise_file(head, n);
  if (kind == FileKind::kHeader) {
    FileHeader h;
    parse_file_header(head, n, &h);
    // An indexed data file whose keys the program asks for: its index holds
    // them, and the engine describes them in the key definition block.
    if (h.organisation == kIndexed && f.key_definition && !c.name.index.empty())
      return indexed::query(f, c.name.data, c.name.index);
    // The organisation is replaced only if the program left it open; the fields below are
    // overwritten in either case.
    if (f.organisation == kOrganisationFromFile) f.organisation = h.organisation;
    f.recording_mode = h.recording_mode;
    f.file_format = h.format;
    f.compression = h.compression;
    store_be16(f.max_record_length, static_cast<uint16_t>(h.max_length));
    store_be16(f.min_record_length, static_cast<uint16_t>(h.min_length));
  } else if (kind == FileKind::kDictionary) {
    if (f.organisation == kOrganisationFromFile) f.organisation = kIndexed;
  } else if (f.organisation == kOrganisationFromFile) {
    f.organisation = kRecordSequential;
  }
  return kOk;
}

}  // namespace qx::fh::module
