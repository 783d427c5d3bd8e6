/*
 * Turns a file name into an open handle with a slot in the OS handle table. open_named maps the
 * name and, by the kind of result, opens a disk file, a device, a standard stream or a command;
 * open_path goes straight to the disk branch. Both finish in take_slot, unless the open failed or
 * an optional input file is absent. A bracketed suffix has to be cut with take_suffix before
 * open_named is called. close_opened undoes the open and resets the OpenedFile.
 */
#include "filehandler/frontend/builtin_files/open_file.h"

#include <cctype>

#include "filehandler/frontend/builtin_files/device_names.h"
#include "library/os_handle_table.h"
#include "library/record_locks.h"
#include "library/resname.h"
#include "platform/file.h"
#include "runtime/big_endian.h"
#include "runtime/file_name_map.h"
#include "runtime/tunable_settings.h"

namespace qx::fh::builtin {

namespace {

constexpr uint32_t kShareBoth = platform::kShareRead | platform::kShareWrite;

// An empty `word` matches as well, so "[]" selects the printer suffix, the first one take_suffix
// tries.
bool leading_part_of(const std::string& word, const char* full) {
  std::string f(full);
  return word.size() <= f.size() && f.compare(0, word.size(), word) == 0;
}

bool missing(platform::OsError e) {
  return e == platform::kErrorFileNotFound || e == platform::kErrorPathNotFound;
}

Outcome open_standard(int kind, uint8_t mode, OpenedFile* file) {
  bool input = kind == rt::kMapStdin;
  // Stdin goes only with input, and stdout and stderr only with the other modes; comparing the two
  // booleans catches both mismatches.
  if (input != (mode == kOpenInput)) return error(186);
  platform::StdStream which = kind == rt::kMapStdin    ? platform::StdStream::kInput
                              : kind == rt::kMapStdout ? platform::StdStream::kOutput
                                                       : platform::StdStream::kError;
  file->handle = platform::std_handle(which);
  if (file->handle == platform::kNoHandle) return error(186);
  // owns_handle stays false, so close_opened leaves the process's own stream open.
  file->standard_stream = true;
  return ok();
}

Outcome open_command(const rt::MappedFileName& mapped, uint8_t mode, OpenedFile* file) {
  // The mapper's three names are the commands for input, for output and for the remaining modes,
  // in that order. An empty one means there is no command for this mode.
  const std::string& command = mapped.names[mode == kOpenInput ? 0 : mode == kOpenOutput ? 1 : 2];
  if (command.empty()) return error(34);
  platform::PipeDirection dir = mode == kOpenInput ? platform::PipeDirection::kFromCommand
                                                   : platform::PipeDirection::kToCommand;
  if (platform::start_command(command, dir, &file->pipe) != platform::kOk) return state(kStateError);
  file->piped = true;
  // The pipe still owns this end: owns_handle stays false, and close_opened ends it through
  // finish_command instead of close_file.
  file->handle = file->pipe.ours;
  return ok();
}

// A name of the device table: the device, in the modes it allows.
Outcome open_device(const DeviceName& device, uint8_t mode, OpenedFile* file) {
  if (!device_allows(device, mode)) return error(37);
  platform::OpenOptions opt;
  opt.share = device.share;
  opt.access = mode == kOpenInput ? platform::kAccessRead
               : mode == kOpenIo  ? platform::kAccessRead | platform::kAccessWrite
                                  : platform::kAccessWrite;
  opt.disposition = platform::Disposition::kOpenExisting;
  platform::OsError err = platform::open_file(device.opens, opt, &file->handle);
  if (err != platform::kOk) return os_failure(err);
  file->owns_handle = true;
  return ok();
}

Outcome open_disk(const Fcd& fcd, const std::string& path, const OpenRequest& request,
                  OpenedFile* file) {
  // Device names count only for requests that also take streams and commands. For other files a
  // name such as "con" goes on as an ordinary path.
  if (request.streams_and_commands) {
    if (const DeviceName* device = device_named(path)) return open_device(*device, request.mode, file);
  }
  if (lib::breaks_component_rule(path)) return error(188);
  platform::OpenOptions opt;
  opt.share = request.exclusive ? 0 : kShareBoth;
  opt.write_through = (fcd.access_options & kAccessWriteThrough) != 0;
  switch (request.mode) {
    case kOpenInput:
      opt.access = platform::kAccessRead;
      opt.disposition = platform::Disposition::kOpenExisting;
      break;
    case kOpenOutput:
      opt.access = platform::kAccessWrite |
                   (request.read_write_output ? platform::kAccessRead : 0);
      opt.disposition = platform::Disposition::kCreateAlways;
      break;
    // I-O and extend create a missing file unless the FCD forbids it with kFileNoCreate.
    default:
      opt.access = platform::kAccessRead | platform::kAccessWrite;
      opt.disposition = (fcd.file_options & kFileNoCreate) ? platform::Disposition::kOpenExisting
                                                           : platform::Disposition::kOpenAlways;
      break;
  }
  // The open itself does not report here whether it created the file, so a probe without access
  // rights tries the path first. A failed probe counts as "created". The probe goes out of scope
  // before the real open.
  if (opt.disposition == platform::Disposition::kOpenAlways) {
    platform::UniqueFile probe;
    platform::OpenOptions look;
    look.access = 0;
    file->created = probe.open(path, look) != platform::kOk;
  }
  platform::OsError err = platform::open_file(path, opt, &file->handle);
  if (err == platform::kOk) {
    file->owns_handle = true;
    return ok();
  }
  // The probe's finding means nothing once the open itself has failed.
  file->created = false;
  if (missing(err)) {
    // An absent optional input file is a success without a handle, so callers must test
    // not_present before they use the file.
    if (request.mode == kOpenInput && (fcd.file_options & kFileOptional)) {
      file->not_present = true;
      return ok();
    }
    // An output open would have created the file, so a missing path is passed on as an OS error
    // there.
    if (request.mode != kOpenOutput) return state(kStateFileMissing);
  }
  return os_failure(err);
}

Outcome take_slot(OpenedFile* file, Outcome o) {
  file->disk = !file->piped && platform::file_type(file->handle) == platform::FileType::kDisk;
  file->slot = lib::acquire_slot(file->handle);
  // Without a slot the open cannot be used, so the handle or command just obtained is closed again
  // before the error is returned.
  if (file->slot == lib::kNoSlot) {
    close_opened(file);
    return error(14);
  }
  return o;
}

}  // namespace

bool take_suffix(std::string* name, bool record_sequential, Suffix* suffix) {
  *suffix = Suffix::kNone;
  // The suffix begins at the first bracket of either kind and everything from there on is cut:
  // "rep[p]x" becomes "rep" with the printer suffix.
  size_t open = name->find_first_of("[(");
  if (open == std::string::npos) return true;
  if (!record_sequential) return false;
  // The closing bracket may be of the other kind or absent; without one, the word runs to the end
  // of the name.
  size_t close = name->find_first_of("])", open + 1);
  std::string word = name->substr(open + 1, close == std::string::npos ? std::string::npos
                                                                       : close - open - 1);
  if (word.size() > 12) word.resize(12);
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (leading_part_of(word, "PRINTER"))
    *suffix = Suffix::kPrinter;
  else if (leading_part_of(word, "MULTI-REEL"))
    *suffix = Suffix::kMultiUnit;
  else
    return false;
  name->resize(open);
  return true;
}

bool retry_applies(const Fcd& fcd) {
  if (!(fcd.lock_mode & kLockRetry)) return false;
  return !(rt::noretry_on_decl() && (fcd.error_options & 0x01) && has_status_item(fcd));
}

uint8_t open_lock_flags(const Fcd& fcd, uint8_t mode) {
  // The mask is 0xC7, which keeps the program's retry bit (bit 3) out; retry comes in below as bit
  // 5. A lock mode of 0x0A on an I-O open gives 0x02, then 0x22 if retry applies.
  uint8_t flags = fcd.lock_mode & (kFlagExclusive | kFlagRecordLocks | kFlagLockWritten |
                                   kFlagKeepLocks);
  // This replaces the flags instead of adding to them, so any record-lock bits of the program are
  // dropped for output and extend.
  if (mode == kOpenOutput || mode == kOpenExtend || (mode == kOpenIo && fcd.lock_mode == 0))
    flags = kFlagExclusive;
  if (retry_applies(fcd)) flags |= kFlagRetry;
  return flags;
}

Outcome open_named(const Fcd& fcd, const std::string& name, const OpenRequest& request,
                   OpenedFile* file) {
  rt::MappedFileName mapped;
  int kind = rt::map_file_name(name, (fcd.file_options & kFileMapFlag128) != 0,
                               request.mode == kOpenOutput, &mapped);
  std::string target = name;
  if (kind == rt::kMapName || kind == rt::kMapDataDirectory) target = mapped.names[0];
  if (!target.empty() && (target[0] == '$' || target[0] == '-')) target.erase(0, 1);
  Outcome o;
  switch (kind) {
    case rt::kMapUnresolvable:
      return state(kStateFileMissing);
    case rt::kMapUnchanged:
    case rt::kMapName:
    case rt::kMapDataDirectory:
      o = open_disk(fcd, target, request, file);
      break;
    case rt::kMapThreeNames:
      if (!request.streams_and_commands) return error(34);
      o = open_command(mapped, request.mode, file);
      break;
    case rt::kMapStdin:
    case rt::kMapStdout:
    case rt::kMapStderr:
      if (!request.streams_and_commands) return error(34);
      o = open_standard(kind, request.mode, file);
      break;
    default:
      return error(34);
  }
  // A failed open has nothing to register, and an absent optional file has no handle to give a
  // slot.
  if (failed(o) || file->not_present) return o;
  return take_slot(file, o);
}

// The path is used as it stands, "$" or "-" included, but open_disk still recognises a device name
// if the request allows one.
Outcome open_path(const Fcd& fcd, const std::string& path, const OpenRequest& request,
                  OpenedFile* file) {
  Outcome o = open_disk(fcd, path, request, file);
  if (failed(o) || file->not_present) return o;
  return take_slot(file, o);
}

// Repeats the mapping steps of open_named and must stay in step with them, or the name given here
// would differ from the file opened. `mode` matters because the mapper is told whether the open is
// for output.
std::string mapped_name(const Fcd& fcd, const std::string& name, uint8_t mode) {
  rt::MappedFileName mapped;
  int kind = rt::map_file_name(name, (fcd.file_options & kFileMapFlag128) != 0,
                               mode == kOpenOutput, &mapped);
  std::string target = name;
  if (kind == rt::kMapName || kind == rt::kMapDataDirectory) target = mapped.names[0];
  if (!target.empty() && (target[0] == '$' || target[0] == '-')) target.erase(0, 1);
  return target;
}

Outcome close_opened(OpenedFile* file) {
  Outcome o;
  // Record locks are released while the handle is still open, the slot only after the close. Slots
  // 0 to 2 are left alone in both steps.
  if (file->slot > 2) lib::release_slot_record_locks(file->slot);
  if (file->piped) {
    int code = 0;
    platform::finish_command(&file->pipe, &code);
  } else if (file->owns_handle && file->handle != platform::kNoHandle) {
    platform::OsError e = platform::close_file(file->handle);
    if (e != platform::kOk) o = os_failure(e);
  }
  // This runs after a failed close too. With the slot released and the struct reset, a second call
  // finds nothing to do.
  if (file->slot > 2) lib::release_slot(file->slot);
  *file = OpenedFile();
  return o;
}

}  // namespace qx::fh::builtin
