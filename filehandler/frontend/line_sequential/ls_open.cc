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

Outcome attach(Fcd* fcd, LsFile& file, uint8_t mode) {
  file.slot = lib::acquire_slot(file.handle);
  if (file.slot == lib::kNoSlot) return error(14);
  file.mode = mode;
  platform::FileType type = platform::file_type(file.handle);
  file.positioned = type == platform::FileType::kDisk && !file.piped;
  if (file.piped) {
    file.flags |= kFlagPipe;
  } else if (type != platform::FileType::kDisk) {
    file.flags |= platform::is_terminal(file.handle) ? kFlagConsole : kFlagCharacterDevice;
  }
  fcd->handler_flags = file.flags;
  fcd->os_slot = static_cast<uint8_t>(file.slot);
  if (rt::switch_bit('N', 0)) fcd->status_type |= kStatusNullInsertion;
  if (rt::switch_bit('T', 0)) fcd->status_type |= kStatusTabCompression;
  set_line_number(fcd, 1);
  store_be32(fcd->ls_read_position, 0);
  fcd->open_mode = mode;
  return ok();
}

Outcome open_standard(Fcd* fcd, LsFile& file, int kind, uint8_t mode) {
  bool input = kind == rt::kMapStdin;
  if (input != (mode == kOpenInput)) return error(186);
  platform::StdStream which = kind == rt::kMapStdin    ? platform::StdStream::kInput
                              : kind == rt::kMapStdout ? platform::StdStream::kOutput
                                                       : platform::StdStream::kError;
  file.handle = platform::std_handle(which);
  if (file.handle == platform::kNoHandle) return error(186);
  file.owns_handle = false;
  Outcome o = attach(fcd, file, mode);
  // Standard output sent to a file shows its lines through the console
  // display, as DISPLAY does.
  if (kind == rt::kMapStdout && !(file.flags & (kFlagCharacterDevice | kFlagConsole)))
    file.standard_output_display = true;
  if (kind == rt::kMapStdout && (file.flags & kFlagConsole)) file.standard_output_display = true;
  return o;
}

Outcome open_command(Fcd* fcd, LsFile& file, const rt::MappedFileName& mapped, uint8_t mode) {
  const std::string& command = mapped.names[mode == kOpenInput ? 0 : mode == kOpenOutput ? 1 : 2];
  if (command.empty()) return error(34);
  platform::PipeDirection dir = mode == kOpenInput ? platform::PipeDirection::kFromCommand
                                                   : platform::PipeDirection::kToCommand;
  if (platform::start_command(command, dir, &file.pipe) != platform::kOk) return error(199);
  file.piped = true;
  file.handle = file.pipe.ours;
  file.owns_handle = false;
  store_be16(fcd->ls_process_id, static_cast<uint16_t>(file.pipe.process));
  return attach(fcd, file, mode);
}

}  // namespace

Outcome ls_open(uint8_t mode, Fcd* fcd) {
  if (fcd->close_options & kCloseWithLockDone) return state(kStateClosedWithLock);
  if (fcd->open_mode != kClosed) return state(kStateAlreadyOpen);
  std::string name = fcd_file_name(*fcd);
  if (name.empty()) return error(104);
  if (name.size() > 260) rt::raise_error(rt::kErrorNameTooLong);

  rt::MappedFileName mapped;
  int kind = rt::map_file_name(name, (fcd->file_options & kFileMapFlag128) != 0,
                               mode == kOpenOutput, &mapped);
  std::string target = name;
  if (kind == rt::kMapName || kind == rt::kMapDataDirectory) target = mapped.names[0];
  if (!target.empty() && (target[0] == '$' || target[0] == '-')) target.erase(0, 1);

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
      bool exclusive_io = fcd->lock_mode == 0 || (fcd->lock_mode & kLockExclusive);
      const Device* device = device_named(target);
      if (device) {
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
        if (fcd->file_options & kFileMultipleUnit) {
          opt.access |= platform::kAccessWrite;
          opt.share = 0;
        }
        opt.disposition = platform::Disposition::kOpenExisting;
      } else if (mode == kOpenOutput) {
        opt.access = platform::kAccessWrite;
        opt.share = 0;
        opt.disposition = platform::Disposition::kCreateAlways;
      } else {
        opt.access = platform::kAccessRead | platform::kAccessWrite;
        opt.share = exclusive_io ? 0 : kShareBoth;
        opt.disposition = (mode == kOpenIo && (fcd->file_options & 0x20))
                              ? platform::Disposition::kOpenExisting
                              : platform::Disposition::kOpenAlways;
      }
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
          file.not_present = true;
          fcd->file_options |= 0x40;
          fcd->open_mode = mode;
          file.mode = mode;
          result = state(kStateOptionalMissing);
          break;
        }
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
        platform::close_file(h);
        break;
      }
      if (mode == kOpenExtend && file.positioned) {
        uint64_t size = 0;
        platform::file_size(h, &size);
        file.write_offset = size;
      }
      if (!existed && mode == kOpenIo) result = state(kStateOptionalMissing);
      break;
    }
    default:
      result = error(34);
      break;
  }
  bool opened = fcd->open_mode != kClosed;
  if (!opened) forget_file(fcd);
  return result;
}

}  // namespace qx::fh::ls
