// Opening a line-sequential file: name mapping, devices, commands, the
// standard streams, optional files and sharing.
#include <cctype>
#include <cstring>
#include <string>

#include "filehandler/frontend/line_sequential/ls_file.h"
#include "library/os_handle_table.h"
#include "library/resname.h"
#include "platform/file.h"
#include "runtime/big_endian.h"
#include "runtime/file_name_map.h"
#include "runtime/rt_error.h"
#include "runtime/switches.h"

namespace qx::fh::ls {

namespace {

enum DeviceModes : uint8_t { kAnyMode, kInputOnly, kOutputOnly };

// A device name, the name opened in its place, the open modes it accepts and the sharing used,
// which replaces whatever the FCD's lock mode would ask for.
struct Device {
  const char* name;
  const char* opens;
  DeviceModes modes;
  uint32_t share;
};

constexpr uint32_t kShareBoth = platform::kShareRead | platform::kShareWrite;

const Device kDevices[] = {
    {":BB", "nul", kAnyMode, kShareBoth},    {":CI", "con", kInputOnly, kShareBoth},
    {":CO", "con", kOutputOnly, kShareBoth}, {"RDR", "com1", kInputOnly, 0},
    {":LP", "lpt1", kOutputOnly, platform::kShareWrite},
    {"CON", "con", kAnyMode, kShareBoth},    {"LPT", "lpt1", kOutputOnly, platform::kShareWrite},
    {"ERR", "err", kOutputOnly, kShareBoth}, {"PRN", "lpt1", kOutputOnly, platform::kShareWrite},
    {"LST", "lpt1", kOutputOnly, platform::kShareWrite},
    {"NUL", "nul", kAnyMode, kShareBoth},    {"PUN", "com1", kOutputOnly, 0},
    {"LPT1", "lpt1", kOutputOnly, platform::kShareWrite},
    {"LPT2", "lpt2", kOutputOnly, platform::kShareWrite},
    {"LPT3", "lpt3", kOutputOnly, platform::kShareWrite},
};

// The whole name must match, in either case and with an optional trailing colon: "lpt1:" loses its
// colon and matches "LPT1", while ":CI" keeps its leading one. The length limit of 4 is that of
// the longest table name.
const Device* device_named(const std::string& name) {
  std::string n = name;
  if (!n.empty() && n.back() == ':') n.pop_back();
  if (n.empty() || n.size() > 4) return nullptr;
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Device& d : kDevices)
    if (n == d.name) return &d;
  return nullptr;
}

bool has_bracketed_suffix(const std::string& name) {
  return name.find_first_of("[(") != std::string::npos;
}

// Enters the file's handle in the OsHandleTable (a standard stream keeps
// its own slot) and sets what the FCD shows of an open file.
Outcome attach(Fcd* fcd, LsFile& file, uint8_t mode) {
  file.slot = file.standard >= 0 ? file.standard : lib::acquire_slot(file.handle);
  // The FCD is still untouched here, so its open mode stays closed; the caller has to release the
  // handle.
  if (file.slot == lib::kNoSlot) return error(14);
  file.mode = mode;
  platform::FileType type = platform::file_type(file.handle);
  // A standard stream is written in order, never at an offset, even when
  // it was sent to a disk file.
  file.positioned = type == platform::FileType::kDisk && !file.piped && file.standard < 0;
  if (file.piped) {
    file.flags |= kFlagPipe;
  } else if (type != platform::FileType::kDisk) {
    file.flags |= platform::is_terminal(file.handle) ? kFlagConsole : kFlagCharacterDevice;
  }
  // The identity lets drop_other_read_ahead find other open FCDs on the same file; without one,
  // the file takes no part in that.
  if (file.positioned && platform::file_identity(file.handle, &file.identity) == platform::kOk)
    file.has_identity = true;
  // Console files other than standard error, and standard output sent to a
  // disk file, show their lines as the console display does.
  bool console = (file.flags & kFlagConsole) && file.standard != 2;
  bool output_to_disk = file.standard == 1 && type == platform::FileType::kDisk;
  file.display_lines = console || output_to_disk;
  fcd->handler_flags = file.flags;
  fcd->os_slot = static_cast<uint8_t>(file.slot);
  // The switches only add these bits; a setting the program made itself is not cleared.
  if (rt::switch_bit('N', 0)) fcd->status_type |= kStatusNullInsertion;
  if (rt::switch_bit('T', 0)) fcd->status_type |= kStatusTabCompression;
  set_line_number(fcd, 1);
  store_be32(fcd->ls_read_position, 0);
  // ls_open judges by the open mode whether to keep the LsFile, so any later failure must set it
  // back to closed.
  fcd->open_mode = mode;
  return ok();
}

Outcome open_standard(Fcd* fcd, LsFile& file, int kind, uint8_t mode) {
  bool input = kind == rt::kMapStdin;
  // Standard input accepts only an input open, and standard output and error accept every mode but
  // input; a mismatch gives 9/186.
  if (input != (mode == kOpenInput)) return error(186);
  platform::StdStream which = kind == rt::kMapStdin    ? platform::StdStream::kInput
                              : kind == rt::kMapStdout ? platform::StdStream::kOutput
                                                       : platform::StdStream::kError;
  file.handle = platform::std_handle(which);
  if (file.handle == platform::kNoHandle) return error(186);
  // The stream belongs to the process, so ls_close must not close it.
  file.owns_handle = false;
  file.standard = static_cast<int>(which);
  return attach(fcd, file, mode);
}

Outcome open_command(Fcd* fcd, LsFile& file, const rt::MappedFileName& mapped, uint8_t mode) {
  // The mapping supplies one command per use: the first for input, the second for output, the
  // third for the other modes. An empty one gives 9/034.
  const std::string& command = mapped.names[mode == kOpenInput ? 0 : mode == kOpenOutput ? 1 : 2];
  if (command.empty()) return error(34);
  platform::PipeDirection dir = mode == kOpenInput ? platform::PipeDirection::kFromCommand
                                : mode == kOpenIo  ? platform::PipeDirection::kBoth
                                                   : platform::PipeDirection::kToCommand;
  if (platform::start_command(command, dir, &file.pipe) != platform::kOk) return error(199);
  // Set before attach, which relies on it to mark the file as a pipe and to keep it from being
  // treated as positioned.
  file.piped = true;
  file.handle = file.pipe.ours;
  file.read_handle = file.pipe.ours_read;
  file.owns_handle = false;
  Outcome o = attach(fcd, file, mode);
  // Only a pipe with a separate read end needs a second slot; otherwise the slot from attach
  // serves the single direction.
  if (o.state == kStateOk && file.read_handle != platform::kNoHandle) {
    file.read_slot = lib::acquire_slot(file.read_handle);
    if (file.read_slot == lib::kNoSlot) {
      // Undoes what attach did, so that ls_open sees a closed FCD and drops the state.
      lib::release_slot(file.slot);
      fcd->open_mode = kClosed;
      o = error(14);
    }
  }
  if (o.state != kStateOk) {
    int code = 0;
    // The caller discards the LsFile on failure without touching the pipe, so the command has to
    // be finished here.
    platform::finish_command(&file.pipe, &code);
    return o;
  }
  // The slots of the pipe ends: the one read, the one written (0 for none).
  int32_t read_slot = file.read_slot != -1 ? file.read_slot : mode == kOpenInput ? file.slot : 0;
  int32_t write_slot = mode == kOpenInput ? 0 : file.slot;
  // This overwrites the last byte of the read position that attach zeroed. It survives because
  // show_read_position skips piped files.
  pipe_read_slot(fcd) = static_cast<uint8_t>(read_slot);
  fcd->ls_pipe_write_slot = static_cast<uint8_t>(write_slot);
  store_be16(fcd->ls_process_id, static_cast<uint16_t>(file.pipe.process));
  return o;
}

}  // namespace

// Checks the FCD and its name, maps the name, then opens a command, a standard stream, a device or
// a disk file according to the kind of mapping. The new LsFile is kept only if the FCD ends up
// open.
Outcome ls_open(uint8_t mode, Fcd* fcd) {
  if (fcd->close_options & kCloseWithLockDone) return state(kStateClosedWithLock);
  if (fcd->open_mode != kClosed) return state(kStateAlreadyOpen);
  std::string name = fcd_file_name(*fcd);
  if (name.empty()) return error(104);
  // A name over 260 characters raises a run-time error rather than returning a status; one that is
  // merely over kMaxFcdFileName gives 9/188.
  if (name.size() > 260) rt::raise_error(rt::kErrorNameTooLong);
  if (name.size() > kMaxFcdFileName) return error(188);

  rt::MappedFileName mapped;
  int kind = rt::map_file_name(name, (fcd->file_options & kFileMapFlag128) != 0,
                               mode == kOpenOutput, &mapped);
  std::string target = name;
  if (kind == rt::kMapName || kind == rt::kMapDataDirectory) target = mapped.names[0];
  // One leading character goes, even from a mapped name: "$abc" becomes "abc", but "$$abc" becomes
  // "$abc".
  if (!target.empty() && (target[0] == '$' || target[0] == '-')) target.erase(0, 1);

  // Created before the outcome is known because the helpers fill it in; the end of the function
  // removes it again if nothing was opened.
  LsFile& file = new_file(fcd);
  Outcome result;
  switch (kind) {
    case rt::kMapUnresolvable:
      result = state(kStateFileMissing);
      break;
    case rt::kMapThreeNames:
      result = open_command(fcd, file, mapped, mode);
      break;
    case rt::kMapStdin:
    case rt::kMapStdout:
    case rt::kMapStderr:
      result = open_standard(fcd, file, kind, mode);
      break;
    case rt::kMapUnchanged:
    case rt::kMapName:
    case rt::kMapDataDirectory: {
      if (has_bracketed_suffix(target)) {
        result = error(4);
        break;
      }
      if (lib::breaks_component_rule(target)) {
        result = error(188);
        break;
      }
      platform::OpenOptions opt;
      // For I-O and extend, lock mode 0 counts as exclusive. An input open below tests only the
      // explicit exclusive bit, so lock mode 0 still shares there.
      bool exclusive_io = fcd->lock_mode == 0 || (fcd->lock_mode & kLockExclusive);
      const Device* device = device_named(target);
      if (device) {
        // An output-only device also accepts extend, but not I-O; a mode the device cannot serve
        // gives 9/037.
        if ((device->modes == kInputOnly && mode != kOpenInput) ||
            (device->modes == kOutputOnly && mode != kOpenOutput && mode != kOpenExtend)) {
          result = error(37);
          break;
        }
        target = device->opens;
        opt.share = device->share;
        opt.access = mode == kOpenInput ? platform::kAccessRead
                     : mode == kOpenIo  ? platform::kAccessRead | platform::kAccessWrite
                                        : platform::kAccessWrite;
        opt.disposition = platform::Disposition::kOpenExisting;
      } else if (mode == kOpenInput) {
        opt.access = platform::kAccessRead;
        opt.share = (fcd->lock_mode & kLockExclusive) ? 0 : kShareBoth;
        // A multiple-unit input file is opened with write access and no sharing, whatever the lock
        // mode says.
        if (fcd->file_options & kFileMultipleUnit) {
          opt.access |= platform::kAccessWrite;
          opt.share = 0;
        }
        opt.disposition = platform::Disposition::kOpenExisting;
      } else if (mode == kOpenOutput) {
        opt.access = platform::kAccessWrite;
        // Output never shares the file, even when the lock mode would allow it.
        opt.share = 0;
        opt.disposition = platform::Disposition::kCreateAlways;
      } else {
        opt.access = platform::kAccessRead | platform::kAccessWrite;
        opt.share = exclusive_io ? 0 : kShareBoth;
        // Only I-O with option bit 0x20 insists on an existing file; extend and other I-O opens
        // create a missing one.
        opt.disposition = (mode == kOpenIo && (fcd->file_options & 0x20))
                              ? platform::Disposition::kOpenExisting
                              : platform::Disposition::kOpenAlways;
      }
      // The probe has to run before the real open, which may create the file and so hide that it
      // was missing. Devices, input and output keep the initial true.
      bool existed = true;
      if (!device && mode != kOpenInput && mode != kOpenOutput) {
        platform::UniqueFile probe;
        platform::OpenOptions look;
        look.access = 0;
        existed = probe.open(target, look) == platform::kOk;
      }
      platform::Handle h = platform::kNoHandle;
      platform::OsError err = platform::open_file(target, opt, &h);
      if (err != platform::kOk) {
        if (mode == kOpenInput && (fcd->file_options & kFileOptional) &&
            (err == platform::kErrorFileNotFound || err == platform::kErrorPathNotFound)) {
          // A missing optional file counts as open although it has no handle. Setting the open
          // mode keeps the LsFile, and ls_close later finds no handle or slot to release.
          file.not_present = true;
          fcd->file_options |= 0x40;
          fcd->open_mode = mode;
          file.mode = mode;
          result = state(kStateOptionalMissing);
          break;
        }
        // For input and I-O a missing file or path is the state for status 35; for extend and
        // output it is reported as the operating system's error.
        if (err == platform::kErrorFileNotFound || err == platform::kErrorPathNotFound)
          result = mode == kOpenInput || mode == kOpenIo ? state(kStateFileMissing)
                                                         : os_failure(err);
        else
          result = os_failure(err);
        break;
      }
      file.handle = h;
      file.owns_handle = true;
      result = attach(fcd, file, mode);
      if (result.state != kStateOk) {
        // The LsFile is about to be dropped, so this is the last place that can close the handle.
        platform::close_file(h);
        break;
      }
      // Extending starts at the current end: in a 500-byte file the first new byte goes to offset
      // 500. If the size cannot be had, the slot, handle and open mode set so far are undone.
      if (mode == kOpenExtend && file.positioned) {
        uint64_t size = 0;
        if (platform::OsError e = platform::file_size(h, &size)) {
          lib::release_slot(file.slot);
          platform::close_file(h);
          result = os_failure(e);
          fcd->open_mode = kClosed;
          break;
        }
        file.write_offset = size;
      }
      // The file was created by this open, which is reported but still leaves it open.
      if (!existed && mode == kOpenIo) result = state(kStateOptionalMissing);
      break;
    }
    default:
      result = error(34);
      break;
  }
  // The result cannot decide this, because kStateOptionalMissing accompanies a successful open;
  // the open mode can.
  bool opened = fcd->open_mode != kClosed;
  if (!opened) forget_file(fcd);
  return result;
}

}  // namespace qx::fh::ls
