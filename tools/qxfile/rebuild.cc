// rebuild: a new data file and index from the records of the data file,
// written beside the old ones and put in their place only once the new
// index verifies clean. The old files are untouched on every failure.
#include "filehandler/module/file_header.h"
#include "filehandler/module/indexed/format.h"
#include "filehandler/module/indexed/verifier.h"
#include "platform/file_system.h"
#include "runtime/big_endian.h"
#include "tools/qxfile/commands.h"
#include "tools/qxfile/files.h"
#include "tools/qxfile/progress.h"

namespace qx::qxfile {

namespace fi = qx::fh::indexed;

namespace {

// "dir/cust.dat" + "~new" -> "dir/cust~new.dat".
std::string beside(const std::string& name, const std::string& tag) {
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.find_last_of('.');
  // The tag goes before the extension so that index_name_for gives the tagged file its own index:
  // "cust~new.dat" pairs with "cust~new.idx". A name without an extension takes the tag at its
  // end.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + tag;
  return name.substr(0, dot) + tag + name.substr(dot);
}

void remove_quietly(const std::string& name) {
  uint64_t size = 0;
  if (file_size(name, &size)) platform::delete_file(name);
}

// The records of a data file in file order, read slot by slot without the
// index. Slots that cannot hold a record of the file are reported; the
// result is how many slots were dropped or guessed at.
uint32_t collect_records(const std::vector<uint8_t>& data, const fh::module::FileHeader& h,
                     bool variable, std::vector<std::string>* records, Io& io,
                     const std::string& name) {
  // Slots lie one after another, so the walk depends on each slot's size being worked out from its
  // header. The header's width follows from the maximum record length in the file header.
  const uint32_t width = fi::header_width(h.max_length);
  const uint64_t end = data.size();
  uint64_t at = fi::kDataStart;
  uint32_t doubtful = 0;
  Progress progress(io, "rebuild: reading", end);
  while (at + width <= end) {
    fi::SlotHeader sh = fi::load_slot_header(data.data() + at, width);
    uint32_t slot = fi::slot_size(width, sh.length);
    // Written as a subtraction because the loop condition has already shown that `at` is within
    // the data. Past this point the whole slot can be read.
    if (slot > end - at) {
      // Clears the progress line so that the message does not land on top of it.
      progress.finish();
      say(io, name + " at " + std::to_string(at) + ": a slot runs past the end of the file; the " +
                  std::to_string(end - at) + " bytes from there hold no whole record and are dropped");
      ++doubtful;
      break;
    }
    uint32_t length = sh.length;
    bool record = false;
    switch (sh.type) {
      case fi::kSlotNormal:
      case fi::kSlotMovedNormal: record = true; break;
      case fi::kSlotShorter:
      case fi::kSlotMovedShorter: {
        // A shorter record leaves part of its slot unused, and the slot's last two bytes say how
        // much. With a slot length of 100 and an unused count of 20, the record is the first 80
        // bytes.
        uint32_t unused = load_be16(data.data() + at + slot - 2);
        // The first test keeps the subtraction from wrapping below 0; the second makes sure that
        // the record and its two count bytes fit behind the slot header.
        if (unused > length || length - unused + 2 > slot - width) {
          say(io, name + " at " + std::to_string(at) + ": a shorter record with an impossible "
                      "unused count is dropped");
          ++doubtful;
        } else {
          length -= unused;
          record = true;
        }
        break;
      }
      // These slots hold no record of the file, so they are passed over without counting as
      // doubtful.
      case fi::kSlotOccurrences:
      case fi::kSlotFree:
      case fi::kSlotSystem:
      case fi::kSlotForward: break;
      default:
        say(io, name + " at " + std::to_string(at) + ": a slot of unknown type " +
                    std::to_string(sh.type) + " is taken as a record");
        // Keeping the bytes is a guess, and the count makes the caller keep the old files beside
        // the new ones.
        ++doubtful;
        record = true;
        break;
    }
    if (record) {
      // Every candidate passes through here, guesses included: a variable file takes lengths from
      // minimum to maximum, a fixed one only the exact maximum.
      bool fits = variable ? (length >= h.min_length && length <= h.max_length)
                                        : length == h.max_length;
      if (fits) {
        records->emplace_back(reinterpret_cast<const char*>(data.data() + at + width), length);
      } else {
        say(io, name + " at " + std::to_string(at) + ": a record of " + std::to_string(length) +
                    " bytes does not fit the file's record lengths and is dropped");
        ++doubtful;
      }
    }
    at += slot;
    progress.update(records->size(), at);
  }
  return doubtful;
}

// Puts `from` in the place of `to` (both data and index); on failure
// every rename done is undone. With `keep_old` the old files stay as
// NAME~old.
bool replace_files(const std::string& from, const std::string& to, bool keep_old, Io& io) {
  // Four renames in order: old data away, old index away, new data in, new index in. Each failure
  // undoes the earlier ones in reverse, so the names again point to the old pair.
  const std::string from_index = index_name_for(from), to_index = index_name_for(to);
  const std::string old = beside(to, "~old"), old_index = index_name_for(old);
  // Clears the ~old names for the renames below; a pair kept there by an earlier rebuild is
  // deleted.
  remove_quietly(old);
  remove_quietly(old_index);
  uint64_t size = 0;
  // The index may be missing, which is one reason to rebuild, so each step on the old index
  // depends on this.
  bool had_index = file_size(to_index, &size);
  if (platform::rename_file(to, old) != 0) {
    say(io, "cannot rename " + to + " (is it open elsewhere?); the old files are unchanged");
    return false;
  }
  if (had_index && platform::rename_file(to_index, old_index) != 0) {
    platform::rename_file(old, to);
    say(io, "cannot rename " + to_index + "; the old files are unchanged");
    return false;
  }
  if (platform::rename_file(from, to) != 0) {
    if (had_index) platform::rename_file(old_index, to_index);
    platform::rename_file(old, to);
    say(io, "cannot rename " + from + " to " + to + "; the old files are unchanged");
    return false;
  }
  if (platform::rename_file(from_index, to_index) != 0) {
    platform::rename_file(to, from);
    if (had_index) platform::rename_file(old_index, to_index);
    platform::rename_file(old, to);
    say(io, "cannot rename " + from_index + " to " + to_index + "; the old files are unchanged");
    return false;
  }
  // The new pair is already in place here, so keeping the old files is still a success.
  if (keep_old) {
    say(io, "slots were dropped or guessed at: the old files are kept as " + old +
                (had_index ? " and " + old_index : std::string()));
    return true;
  }
  platform::delete_file(old);
  if (had_index) platform::delete_file(old_index);
  return true;
}

}  // namespace

// Verifies first and stops if the file is clean, then works out the record shape, collects the
// records, writes them to a ~new pair, verifies that pair and swaps it in. The kExitUsage returns
// all come before anything is written; later failures return kExitDamaged, as does --check when
// problems are found.
int rebuild_command(const std::vector<std::string>& args, Io& io) {
  std::string name, keys;
  bool check = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--check") {
      check = true;
    } else if (args[i] == "--keys" && i + 1 < args.size()) {
      keys = args[++i];
    } else if (name.empty() && !args[i].empty() && args[i][0] != '-') {
      name = args[i];
    } else {
      say(io, "rebuild: unexpected or incomplete '" + args[i] + "' (qxfile --help)");
      return kExitUsage;
    }
  }
  if (name.empty()) {
    say(io, "rebuild takes a FILE (qxfile --help)");
    return kExitUsage;
  }
  std::vector<uint8_t> data;
  if (!read_file(name, &data)) {
    say(io, "cannot open " + name + ": check the name");
    return kExitUsage;
  }
  fh::module::FileHeader h;
  // The records are found through this header's lengths, so without it there is nothing to rebuild
  // from, whatever the index says.
  if (data.size() < fh::module::kFileHeaderSize ||
      !fh::module::parse_file_header(data.data(), fh::module::kFileHeaderSize, &h) ||
      h.organisation != fh::kIndexed) {
    say(io, name + " has no header of an indexed data file: it cannot be rebuilt");
    return kExitUsage;
  }
  const std::string index = index_name_for(name);
  std::vector<fi::Problem> problems = fi::verify_indexed_file(name, index);
  if (check) {
    if (problems.empty()) {
      io.out(name + ": clean, no rebuild needed\n");
      return kExitOk;
    }
    io.out(name + ": a rebuild is needed (" + std::to_string(problems.size()) + " problems)\n");
    return kExitDamaged;
  }
  if (problems.empty()) {
    io.out(name + ": clean, nothing to rebuild\n");
    return kExitOk;
  }

  RecordShape shape;
  shape.organisation = fh::kIndexed;
  shape.max_length = h.max_length;
  shape.min_length = h.min_length;
  // The data file's slots are always variable; the recording mode is kept
  // in node 0, and without it a file whose lengths differ is variable.
  shape.variable = h.min_length < h.max_length;
  IndexedLayout layout;
  std::string why;
  bool have_layout = read_index_layout(index, &layout, &why);
  // A readable index knows the real recording mode and format, so it overrides the guess made from
  // the lengths.
  if (have_layout) {
    shape.variable = layout.header.recording_mode == 1;
    shape.format = layout.header.format;
  }
  if (!keys.empty()) {
    // Keys given by hand win over those in the index. In a variable file they must end within the
    // minimum length, so that even the shortest record holds every key in full: with lengths 20 to
    // 80, 18:4 is refused.
    if (!parse_keys(keys, shape.variable ? h.min_length : h.max_length, &shape.key_block, &why)) {
      say(io, why);
      return kExitUsage;
    }
  } else if (have_layout) {
    shape.key_block = fi::build_key_block(layout.keys);
  } else {
    say(io, why + ": give the keys with --keys (qxfile --help)");
    return kExitUsage;
  }

  std::vector<std::string> records;
  const uint32_t doubtful = collect_records(data, h, shape.variable, &records, io, name);

  const std::string fresh = beside(name, "~new");
  // Removes what an interrupted run may have left under these names.
  remove_quietly(fresh);
  remove_quietly(index_name_for(fresh));
  {
    // The inner block ends the life of `f` before the new pair is opened for verification and
    // renamed.
    RecordFile f(fresh, shape);
    // A status that begins with '0' counts as success here and below.
    if (f.op(fh::kOpOpenOutput)[0] != '0') {
      say(io, "cannot create " + fresh + " (status " + f.status() + "); the old files are unchanged");
      return kExitDamaged;
    }
    Progress progress(io, "rebuild: writing", records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      f.set_record(reinterpret_cast<const uint8_t*>(records[i].data()),
                   static_cast<uint32_t>(records[i].size()));
      std::string st = f.op(fh::kOpWrite);
      if (st[0] != '0') {
        progress.finish();
        say(io, "record " + std::to_string(i + 1) + " of the data file was refused (status " + st +
                    (st == "22" ? ": two records share a key without duplicates" : "") +
                    "); the old files are unchanged");
        // Closes and removes the half-written pair, so a refused record leaves no ~new files
        // behind.
        f.op(fh::kOpCloseAndDelete);
        return kExitDamaged;
      }
      progress.update(i + 1, i + 1);
    }
    progress.finish();
    if (f.op(fh::kOpClose)[0] != '0') {
      say(io, "closing " + fresh + " gave status " + f.status() + "; the old files are unchanged");
      remove_quietly(fresh);
      remove_quietly(index_name_for(fresh));
      return kExitDamaged;
    }
  }
  fi::VerifyCounts counts;
  std::vector<fi::Problem> left = fi::verify_indexed_file(fresh, index_name_for(fresh), &counts);
  // The count is compared as well, because an index can be consistent in itself and still hold
  // fewer records than were collected.
  if (!left.empty() || counts.records != records.size()) {
    say(io, "the new index does not verify clean (" + fi::describe(left) +
                "); the old files are unchanged");
    remove_quietly(fresh);
    remove_quietly(index_name_for(fresh));
    return kExitDamaged;
  }
  // Any dropped or guessed slot makes replace_files keep the old pair, since the new one may lack
  // data that the old one still has.
  if (!replace_files(fresh, name, doubtful > 0, io)) {
    remove_quietly(fresh);
    remove_quietly(index_name_for(fresh));
    return kExitDamaged;
  }
  io.out(name + ": rebuilt, " + std::to_string(records.size()) + " records, verifies clean\n");
  return kExitOk;
}

}  // namespace qx::qxfile
