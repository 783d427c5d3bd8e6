// dump and load: records out as text lines (or hexadecimal), and back in.
#include <cstring>

#include "tools/qxfile/commands.h"
#include "tools/qxfile/files.h"
#include "tools/qxfile/progress.h"

namespace qx::qxfile {

namespace {

// Rejects control bytes and 0x7F, which covers newline and carriage return, so a record that
// passes fits on one output line. Bytes from 0x80 up count as text, and so does an empty record.
bool is_text(const uint8_t* p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (p[i] < 0x20 || p[i] == 0x7F) return false;
  return true;
}

const char kHex[] = "0123456789ABCDEF";

// Returns -1 for a character that is not a hexadecimal digit. Lower case is accepted too, though
// dump writes upper case.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value of option `name` at args[i] ("--x V"); advances i.
bool option_value(const std::vector<std::string>& args, size_t* i, std::string* value) {
  // Fails when the option is the last argument, leaving i unchanged so that the caller can still
  // name args[i] in its message.
  if (*i + 1 >= args.size()) return false;
  *value = args[++*i];
  return true;
}

}  // namespace

// Reads the whole file before writing any of it, since a single record that is not text turns the
// entire output to hexadecimal. A failed read therefore writes no records, and memory use grows
// with the file.
int dump_command(const std::vector<std::string>& args, Io& io) {
  std::string name, key_text, org, length_text;
  bool hex = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--hex") {
      hex = true;
    } else if (args[i] == "--org" || args[i] == "--length") {
      if (!option_value(args, &i, args[i] == "--org" ? &org : &length_text)) {
        say(io, args[i] + " needs a value");
        return kExitUsage;
      }
    } else if (args[i] == "--key") {
      if (!option_value(args, &i, &key_text)) {
        say(io, "--key needs a key number");
        return kExitUsage;
      }
    } else if (name.empty() && !args[i].empty() && args[i][0] != '-') {
      name = args[i];
    } else {
      say(io, "dump: unexpected '" + args[i] + "' (qxfile --help)");
      return kExitUsage;
    }
  }
  if (name.empty()) {
    say(io, "dump takes a FILE (qxfile --help)");
    return kExitUsage;
  }
  RecordShape shape;
  std::string why;
  if (!shape_of(name, &shape, &why)) {
    say(io, why);
    return kExitUsage;
  }
  // A file without a header does not say what it is: --org and --length do.
  if (!org.empty() || !length_text.empty()) {
    if (shape.organisation == fh::kIndexed || shape.organisation != fh::kLineSequential) {
      say(io, name + " says what it is: --org and --length are for files without a header");
      return kExitUsage;
    }
    uint32_t length = 0;
    // A --length without --org also ends in the message below, because an empty org matches none
    // of the three words.
    if (org == "relative") shape.organisation = fh::kRelative;
    else if (org == "sequential") shape.organisation = fh::kRecordSequential;
    else if (org != "line") {
      say(io, "--org is relative, sequential or line for a file without a header");
      return kExitUsage;
    }
    // With --org line the shape stays as shape_of gave it, and a --length beside it is not looked
    // at.
    if (shape.organisation != fh::kLineSequential) {
      if (!parse_number(length_text, &length) || length == 0 || length > 63488) {
        say(io, "--length gives the record length (1 to 63488) of a fixed-length file");
        return kExitUsage;
      }
      shape.max_length = shape.min_length = length;
      shape.variable = false;
    }
  }
  uint32_t key = 0;
  if (!key_text.empty() && (!parse_number(key_text, &key) || shape.organisation != fh::kIndexed)) {
    say(io, "--key takes a key number of an indexed file");
    return kExitUsage;
  }
  uint64_t size = 0;
  // The size feeds only the progress display, so a failure here does not stop the dump.
  file_size(name, &size);
  RecordFile f(name, shape);
  if (f.op(fh::kOpOpenInput) [0] != '0') {
    say(io, "cannot open " + name + " for reading (status " + f.status() +
                "); if it is a damaged indexed file, try qxfile verify");
    return kExitDamaged;
  }
  // Key 0 needs no START: its reads begin straight after the open. For another key the record area
  // is filled with zero bytes, the lowest value wherever the key lies in the record. Both the area
  // and the key number must be set before START, which takes its key value from them.
  if (shape.organisation == fh::kIndexed && key != 0) {
    std::vector<uint8_t> low(shape.max_length, 0);
    f.set_record(low.data(), shape.max_length);
    f.set_key(static_cast<uint16_t>(key));
    std::string st = f.op(0xFAEB);  // START not less than the lowest value
    if (st == "23") {
      return kExitOk;  // no records
    }
    if (st[0] != '0') {
      say(io, "key " + key_text + " cannot be used (status " + st + ")");
      return kExitUsage;
    }
  }
  std::vector<std::string> records;
  bool all_text = true;
  uint64_t done_bytes = 0;
  Progress progress(io, "dump", size);
  for (;;) {
    std::string st = f.op(fh::kOpReadNext);
    // Status 10 is end of file, the one normal way out of this loop.
    if (st == "10") break;
    if (st[0] != '0') {
      progress.finish();
      say(io, "reading " + name + " stopped after " + std::to_string(records.size()) +
                  " records (status " + st + "); qxfile verify tells what is wrong");
      return kExitDamaged;
    }
    // Fixed records are taken at max_length; for variable ones the length comes from the control
    // block after each read. The bytes are copied out because the next read reuses the record
    // area.
    uint32_t n = shape.variable ? f.length() : shape.max_length;
    records.emplace_back(reinterpret_cast<const char*>(f.record()), n);
    if (all_text && !is_text(f.record(), n)) all_text = false;
    done_bytes += n + 2;
    progress.update(records.size(), done_bytes);
  }
  progress.finish();
  if (!all_text && !hex) {
    hex = true;
    say(io, "some records are not text: written in hexadecimal (load them with --hex)");
  }
  std::string out;
  for (std::string& r : records) {
    if (hex) {
      for (unsigned char c : r) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    } else {
      // Fixed records lose their trailing spaces, which set_record puts back when they are loaded
      // with the same length: "AB   " in a 5-byte record becomes "AB", and an all-space record an
      // empty line. Variable records keep theirs, since there the spaces count in the length.
      if (!shape.variable) {
        size_t end = r.find_last_not_of(' ');
        r.resize(end == std::string::npos ? 0 : end + 1);
      }
      out += r;
    }
    out += '\n';
  }
  io.out(out);
  return kExitOk;
}

// Checks the options and parses all input before the file is opened for output, so a usage error
// or a bad hexadecimal line leaves an existing file untouched. After the open, a record that is
// too short or refused closes and deletes the new file.
int load_command(const std::vector<std::string>& args, Io& io) {
  std::string name, org, keys, length_text, min_text, format_text, from;
  bool hex = false, variable = false, replace = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool ok = true;
    if (a == "--hex") hex = true;
    else if (a == "--variable") variable = true;
    else if (a == "--replace") replace = true;
    else if (a == "--org") ok = option_value(args, &i, &org);
    else if (a == "--keys") ok = option_value(args, &i, &keys);
    else if (a == "--length") ok = option_value(args, &i, &length_text);
    else if (a == "--min") ok = option_value(args, &i, &min_text);
    else if (a == "--format") ok = option_value(args, &i, &format_text);
    else if (a == "--from") ok = option_value(args, &i, &from);
    else if (name.empty() && !a.empty() && a[0] != '-') name = a;
    else ok = false;
    if (!ok) {
      say(io, "load: unexpected or incomplete '" + a + "' (qxfile --help)");
      return kExitUsage;
    }
  }
  if (name.empty()) {
    say(io, "load takes a FILE (qxfile --help)");
    return kExitUsage;
  }
  // Giving --keys is enough to make the file indexed. An explicit --org still wins, and --keys
  // with another organisation is turned down further on.
  if (org.empty()) org = keys.empty() ? "sequential" : "indexed";
  RecordShape shape;
  if (org == "indexed") shape.organisation = fh::kIndexed;
  else if (org == "relative") shape.organisation = fh::kRelative;
  else if (org == "sequential") shape.organisation = fh::kRecordSequential;
  else {
    say(io, "--org is indexed, relative or sequential");
    return kExitUsage;
  }
  if (shape.organisation == fh::kIndexed && keys.empty()) {
    say(io, "an indexed file needs --keys (for example --keys 0:6,6:3d)");
    return kExitUsage;
  }
  uint64_t existing = 0;
  // An indexed file counts as existing if either its data or its index is there. With --replace
  // neither is looked at.
  if (!replace && (file_size(name, &existing) ||
                   (shape.organisation == fh::kIndexed && file_size(index_name_for(name), &existing)))) {
    say(io, name + " exists: give --replace to overwrite it");
    return kExitUsage;
  }

  std::string text;
  if (from.empty()) {
    if (!io.read_input || !io.read_input(&text)) {
      say(io, "cannot read standard input");
      return kExitUsage;
    }
  } else {
    std::vector<uint8_t> bytes;
    if (!read_file(from, &bytes)) {
      say(io, "cannot open " + from);
      return kExitUsage;
    }
    text.assign(bytes.begin(), bytes.end());
  }
  std::vector<std::string> records;
  size_t at = 0, line_no = 0;
  // Each line gives one record, empty lines included, but a final newline adds none: "A\n\nB\n"
  // gives "A", "" and "B".
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    std::string l = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    at = nl == std::string::npos ? text.size() : nl + 1;
    ++line_no;
    // Drops one carriage return before the hexadecimal check, where it would make the digit count
    // odd.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (hex) {
      if (l.size() % 2 != 0) {
        say(io, "line " + std::to_string(line_no) + ": an odd number of hexadecimal digits");
        return kExitUsage;
      }
      std::string r;
      for (size_t i = 0; i < l.size(); i += 2) {
        int hi = hex_value(l[i]), lo = hex_value(l[i + 1]);
        if (hi < 0 || lo < 0) {
          say(io, "line " + std::to_string(line_no) + ": not hexadecimal (load text without --hex)");
          return kExitUsage;
        }
        // "4A" gives 4 << 4 | 10, the byte 0x4A.
        r += static_cast<char>(hi << 4 | lo);
      }
      l = r;
    }
    records.push_back(l);
  }
  uint32_t longest = 0;
  for (const std::string& r : records)
    if (r.size() > longest) longest = static_cast<uint32_t>(r.size());
  // Without --length the longest record sets the maximum. Empty input gives 1, because 0 is not a
  // usable record length.
  uint32_t max = longest ? longest : 1, min = 0;
  if (!length_text.empty() && (!parse_number(length_text, &max) || max == 0 || max > 63488)) {
    say(io, "--length is a record length from 1 to 63488");
    return kExitUsage;
  }
  if (!min_text.empty() && (!parse_number(min_text, &min) || min > max)) {
    say(io, "--min is a record length not above --length");
    return kExitUsage;
  }
  // Reached only with an explicit --length, as the default is never below the longest record.
  if (longest > max) {
    say(io, "a record of " + std::to_string(longest) + " bytes is longer than --length " +
                std::to_string(max));
    return kExitUsage;
  }
  uint32_t format = 0;
  if (!format_text.empty() && !parse_number(format_text, &format)) {
    say(io, "--format is a number");
    return kExitUsage;
  }
  shape.max_length = max;
  shape.min_length = variable ? min : max;
  shape.variable = variable;
  shape.format = static_cast<uint8_t>(format);
  if (!keys.empty()) {
    std::string why;
    if (shape.organisation != fh::kIndexed) {
      say(io, "--keys is for indexed files");
      return kExitUsage;
    }
    // A key must lie inside even the shortest record allowed, so variable files are checked
    // against min and fixed ones against max. Without --min a variable file passes 0 here.
    if (!parse_keys(keys, variable ? min : max, &shape.key_block, &why)) {
      say(io, why + (variable ? " (keys must lie within --min for variable records)" : ""));
      return kExitUsage;
    }
  }
  RecordFile f(name, shape);
  // Leaves out the dynamic access bit (8) that the constructor set and keeps the status item bit.
  // This has to happen before the open, which is handed the control block.
  if (shape.organisation != fh::kIndexed) f.fcd().access_mode = 0x80;  // sequential
  if (f.op(fh::kOpOpenOutput)[0] != '0') {
    say(io, "cannot create " + name + " (status " + f.status() + ")");
    return kExitDamaged;
  }
  Progress progress(io, "load", records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const std::string& r = records[i];
    // Short records are padded only in fixed files, so a variable one below the minimum ends the
    // load. Records and input lines run in step, which makes i + 1 the line number.
    if (variable && r.size() < min) {
      progress.finish();
      say(io, "line " + std::to_string(i + 1) + ": shorter than --min");
      f.op(fh::kOpCloseAndDelete);
      return kExitDamaged;
    }
    // In a fixed file a short record is filled up with spaces, in hexadecimal input too: "4142"
    // with --length 5 is written as 41 42 20 20 20.
    f.set_record(reinterpret_cast<const uint8_t*>(r.data()), static_cast<uint32_t>(r.size()));
    std::string st = f.op(fh::kOpWrite);
    if (st[0] != '0') {
      progress.finish();
      say(io, "line " + std::to_string(i + 1) + " was refused (status " + st + (st == "22" ? ": a duplicate key" : "") +
                  "); nothing was kept");
      f.op(fh::kOpCloseAndDelete);
      return kExitDamaged;
    }
    // Progress counts records here, matching the total it was given, whereas dump measures bytes.
    progress.update(i + 1, i + 1);
  }
  progress.finish();
  // Closed explicitly so that a failing close is reported; the destructor would discard the
  // status.
  std::string st = f.op(fh::kOpClose);
  if (st[0] != '0') {
    say(io, "closing " + name + " gave status " + st);
    return kExitDamaged;
  }
  io.err("qxfile: " + std::to_string(records.size()) + " records loaded into " + name + "\n");
  return kExitOk;
}

}  // namespace qx::qxfile
