// info and verify, and how an existing file is opened for its records.
#include <cstdio>

#include "filehandler/module/file_header.h"
#include "filehandler/module/indexed/verifier.h"
#include "tools/qxfile/commands.h"
#include "tools/qxfile/files.h"

namespace qx::qxfile {

namespace fi = qx::fh::indexed;

namespace {

// The 128-byte header of a variable-format data file, if it has one.
bool data_header(const std::string& name, fh::module::FileHeader* h) {
  std::vector<uint8_t> bytes;
  // The size test comes first so that the parser is never handed fewer bytes than a whole header.
  if (!read_file(name, &bytes) || bytes.size() < fh::module::kFileHeaderSize) return false;
  return fh::module::parse_file_header(bytes.data(), fh::module::kFileHeaderSize, h);
}

// Turns the compression bits into words, each with a space after it; the last space is taken off
// at the end. A value with none of the three bits set also reads "none".
std::string compression_text(uint8_t c) {
  if (c == 0) return "none";
  std::string s;
  if (c & fi::kCompressLeading) s += "leading ";
  if (c & fi::kCompressTrailing) s += "trailing ";
  if (c & fi::kCompressIdentical) s += "identical ";
  if (s.empty()) return "none";
  s.pop_back();
  return s;
}

// Pads the label to 16 columns so that the values line up. A label of 16 characters or more would
// be cut or run into its value, so keep new ones shorter.
std::string line(const std::string& label, const std::string& value) {
  std::string s = label;
  s.resize(16, ' ');
  return s + value + "\n";
}

// Any value outside the three named cases reads as line sequential, so a new organisation needs
// its own case here.
const char* organisation_name(uint8_t org) {
  switch (org) {
    case fh::kRecordSequential: return "record sequential";
    case fh::kIndexed: return "indexed";
    case fh::kRelative: return "relative";
    default: return "line sequential";
  }
}

// An empty result means the usage message has been given and the caller must stop. It cannot be
// confused with a name, because an empty FILE is refused here too, as is a word starting with '-',
// since these commands take no options.
std::string one_file_argument(const std::vector<std::string>& args, Io& io, const char* cmd) {
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
    say(io, std::string(cmd) + " takes one FILE (qxfile --help)");
    return {};
  }
  return args[0];
}

}  // namespace

// Tries the sources from the richest to the poorest: the index gives lengths, format and keys, the
// data header gives the same without keys, and without either the shape is a fixed default. The
// shape is filled only on success; on failure `why` is set instead.
bool shape_of(const std::string& name, RecordShape* shape, std::string* why) {
  uint64_t size = 0;
  if (!file_size(name, &size)) {
    *why = "cannot open " + name;
    return false;
  }
  IndexedLayout layout;
  std::string index_why;
  fh::module::FileHeader h;
  bool has_header = data_header(name, &h);
  if (read_index_layout(index_name_for(name), &layout, &index_why)) {
    shape->organisation = fh::kIndexed;
    shape->max_length = layout.header.max_length;
    shape->min_length = layout.header.min_length;
    shape->variable = layout.header.recording_mode == 1;
    shape->format = layout.header.format;
    shape->key_block = fi::build_key_block(layout.keys);
    return true;
  }
  // The data file calls itself indexed but its index gave no layout. Going on to the header branch
  // would yield an indexed shape with an empty key block, so the reason from the index is passed
  // on instead.
  if (has_header && h.organisation == fh::kIndexed) {
    *why = index_why;
    return false;
  }
  if (has_header) {
    shape->organisation = h.organisation;
    shape->max_length = h.max_length;
    shape->min_length = h.min_length;
    shape->variable = h.recording_mode == 1;
    shape->format = h.format;
    return true;
  }
  // With nothing on disk to describe the records, lines of 0 to 4096 bytes are assumed.
  shape->organisation = fh::kLineSequential;
  shape->max_length = 4096;
  shape->min_length = 0;
  shape->variable = true;
  return true;
}

// Cuts the text at commas into keys and each key at '+' into parts, then builds the block. In
// "0:6,6:3d,10:2+14:2" the first key has length 6, the second has length 3 and allows duplicates,
// and the third has two parts and a total length of 4.
bool parse_keys(const std::string& text, uint32_t max_length, std::vector<uint8_t>* block,
                std::string* why) {
  std::vector<fi::Key> keys;
  size_t at = 0;
  // The test is <= so that an empty text, or the nothing after a trailing comma, is still taken as
  // a key; it has no colon and is refused below.
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    std::string one = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    fi::Key k;
    // The 'd' applies to the whole key, so it is taken off before the split into parts; left on,
    // it would make the last length fail as a number.
    if (!one.empty() && one.back() == 'd') {
      k.duplicates = true;
      one.pop_back();
    }
    size_t p = 0;
    while (p <= one.size()) {
      size_t plus = one.find('+', p);
      std::string part = one.substr(p, plus == std::string::npos ? std::string::npos : plus - p);
      size_t colon = part.find(':');
      fi::KeyPart kp;
      if (colon == std::string::npos || !parse_number(part.substr(0, colon), &kp.offset) ||
          !parse_number(part.substr(colon + 1), &kp.length) || kp.length == 0) {
        *why = "key part '" + part + "' is not OFFSET:LENGTH";
        return false;
      }
      // Offsets count from 0, so 0:6 just fits a record of 6 bytes. The sum cannot wrap, because
      // parse_number stops at nine digits and two such numbers stay below 2,000,000,000.
      if (kp.offset + kp.length > max_length) {
        *why = "key part '" + part + "' runs past the record length " + std::to_string(max_length);
        return false;
      }
      k.parts.push_back(kp);
      k.length += kp.length;
      if (plus == std::string::npos) break;
      p = plus + 1;
    }
    // This runs before the key is added, so an empty list means that this is the first key.
    if (keys.empty() && k.duplicates) {
      *why = "the prime key (the first) cannot allow duplicates";
      return false;
    }
    keys.push_back(k);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  *block = fi::build_key_block(keys);
  // The block is read back with the file handler's own parser, which settles whether the keys are
  // valid together. `block` is already filled at this point, so callers must go by the result and
  // not by its contents.
  std::vector<fi::Key> check;
  if (fi::parse_key_block(block->data(), max_length, &check) != fi::kOk) {
    *why = "the keys '" + text + "' are not a valid key definition";
    return false;
  }
  return true;
}

// Builds the whole report in one string and writes it once. It takes one of three ways: readable
// index, data header alone, or neither. Damage found on the first way becomes a "state" line and
// the exit code stays kExitOk; verify is the command that turns damage into an exit code.
int info_command(const std::vector<std::string>& args, Io& io) {
  std::string name = one_file_argument(args, io, "info");
  if (name.empty()) return kExitUsage;
  uint64_t data_size = 0;
  if (!file_size(name, &data_size)) {
    say(io, "cannot open " + name + ": check the name");
    return kExitUsage;
  }
  std::string out = line("file", name);
  const std::string index = index_name_for(name);
  IndexedLayout layout;
  std::string why;
  fh::module::FileHeader h;
  // `h` may be read only where has_header is true.
  bool has_header = data_header(name, &h);
  if (read_index_layout(index, &layout, &why)) {
    const fi::IndexHeader& x = layout.header;
    fi::VerifyCounts counts;
    // The record and free counts come from a full verification, so info on a large indexed file
    // costs as much as verify.
    std::vector<fi::Problem> problems = fi::verify_indexed_file(name, index, &counts);
    uint64_t index_size = 0;
    file_size(index, &index_size);
    out += line("organisation", "indexed");
    out += line("format", std::to_string(x.format));
    out += line("recording mode", x.recording_mode == 1 ? "variable" : "fixed");
    out += line("record length", "minimum " + std::to_string(x.min_length) + ", maximum " +
                                      std::to_string(x.max_length));
    out += line("compression", x.compression ? "routine " + std::to_string(x.compression) : "none");
    out += line("node size", std::to_string(x.node_size));
    out += line("records", std::to_string(counts.records));
    out += line("closed cleanly", x.open_for_update ? "no (left open for update: rebuild it)" : "yes");
    out += line("data file", std::to_string(data_size) + " bytes");
    out += line("index file", index + ", " + std::to_string(index_size) + " bytes");
    out += line("free", std::to_string(counts.free_nodes) + " nodes, " +
                            std::to_string(counts.free_slots) + " data slots");
    for (size_t k = 0; k < layout.keys.size(); ++k) {
      const fi::Key& key = layout.keys[k];
      std::string parts;
      for (const fi::KeyPart& p : key.parts) {
        if (!parts.empty()) parts += "+";
        parts += std::to_string(p.offset) + ":" + std::to_string(p.length);
      }
      // Each key has its own tree and root, so depth is found per key; 0 means that the root could
      // not be read.
      uint32_t height = tree_height(index, x.node_size, key.root);
      out += line("key " + std::to_string(k) + (k == 0 ? " (prime)" : ""),
                  parts + ", duplicates " + (key.duplicates ? "yes" : "no") + ", compression " +
                      compression_text(key.compression) + (key.sparse ? ", sparse" : "") +
                      ", depth " + (height ? std::to_string(height) : std::string("unreadable")));
    }
    if (!problems.empty())
      out += line("state", std::to_string(problems.size()) +
                               " problems (qxfile verify lists them)");
    io.out(out);
    return kExitOk;
  }
  if (has_header) {
    out += line("organisation", organisation_name(h.organisation));
    out += line("format", std::to_string(h.format) + " (variable-format header)");
    out += line("recording mode", h.recording_mode == 1 ? "variable" : "fixed");
    out += line("record length", "minimum " + std::to_string(h.min_length) + ", maximum " +
                                      std::to_string(h.max_length));
    out += line("compression", h.compression ? "routine " + std::to_string(h.compression) : "none");
    out += line("data file", std::to_string(data_size) + " bytes");
    // `why` still holds the reason from the failed index read above.
    if (h.organisation == fh::kIndexed)
      out += line("index file", why + ": verify and rebuild can tell more");
    io.out(out);
    return kExitOk;
  }
  out += line("organisation", "no file header: line sequential, or fixed-length record "
                              "sequential or relative (the file does not say which)");
  out += line("data file", std::to_string(data_size) + " bytes");
  io.out(out);
  return kExitOk;
}

int verify_command(const std::vector<std::string>& args, Io& io) {
  std::string name = one_file_argument(args, io, "verify");
  if (name.empty()) return kExitUsage;
  uint64_t size = 0;
  if (!file_size(name, &size)) {
    say(io, "cannot open " + name + ": check the name");
    return kExitUsage;
  }
  const std::string index = index_name_for(name);
  uint64_t index_size = 0;
  fh::module::FileHeader h;
  bool has_header = data_header(name, &h);
  // A missing index ends the command only when the data header does not say indexed either. An
  // indexed data file that has lost its index goes on to the verifier and is treated as damaged
  // rather than as a usage error.
  if (!file_size(index, &index_size) && !(has_header && h.organisation == fh::kIndexed)) {
    say(io, name + " is not an indexed file (no " + index + "): verify checks indexed files");
    return kExitUsage;
  }
  fi::VerifyCounts counts;
  std::vector<fi::Problem> problems = fi::verify_indexed_file(name, index, &counts);
  if (problems.empty()) {
    io.out(name + ": clean (" + std::to_string(counts.records) + " records, " +
           std::to_string(counts.nodes) + " nodes, " + std::to_string(counts.levels) +
           " levels)\n");
    return kExitOk;
  }
  std::string out;
  // A position counts within the file named on the same line, which is the index or the data file
  // depending on in_index.
  for (const fi::Problem& p : problems)
    out += std::string(p.in_index ? index : name) + " at " + std::to_string(p.position) + ": " +
           p.text + "\n";
  io.out(out);
  // The problem list goes to standard output and this summary to standard error, so a redirected
  // list holds problems only.
  say(io, std::to_string(problems.size()) + " problems: 'qxfile rebuild " + name +
              "' writes a new index from the data file");
  return kExitDamaged;
}

}  // namespace qx::qxfile
