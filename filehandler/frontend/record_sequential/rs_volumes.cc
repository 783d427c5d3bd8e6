// Multiple-unit files: volumes with a 256-byte header, the volume prompt,
// and moving from one volume to the next when one is full, read to its
// end, or closed with a reel or unit close.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "filehandler/frontend/record_sequential/rs_file.h"
#include "platform/file.h"
#include "platform/handle.h"
#include "platform/time.h"
#include "runtime/error_messages.h"
#include "runtime/rt_error.h"

namespace qx::fh::rs {

using namespace builtin;

namespace {

constexpr size_t kHeaderSize = 256;
// This is 8388607 bytes of records per volume; the header is not counted.
constexpr uint64_t kVolumeCapacity = 0x7FFFFF;
constexpr const char* kHeaderText = "QUANTRELLIX COBOL MULTIPLE UNIT FILE HEADER V2.0. ";
constexpr const char* kHeaderEnd = " END OF HEADER. ";
// These offsets must match the format in header_for: the fields before the volume number add up to
// 128, it takes 4 digits, then come two flag characters and the 12-digit end of data.
constexpr size_t kFlagAt = 132;
constexpr size_t kEndAt = 134;
constexpr size_t kVolumeAt = 128;

// Reads one byte at a time so that input after the line stays unread. Characters beyond 100 are
// dropped. End of input after at least one byte still counts as an answer; only end of input or an
// error before that gives false.
bool read_standard_input(std::string* line) {
  line->clear();
  platform::Handle in = platform::std_handle(platform::StdStream::kInput);
  if (in == platform::kNoHandle) return false;
  bool any = false;
  for (;;) {
    char c;
    size_t got = 0;
    if (platform::read_some(in, &c, 1, &got) != platform::kOk || got == 0) return any;
    any = true;
    if (c == '\n') return true;
    if (c != '\r' && line->size() < 100) *line += c;
  }
}

VolumeAnswer g_answer = read_standard_input;

void say(const std::string& text) {
  platform::Handle out = platform::std_handle(platform::StdStream::kOutput);
  if (out != platform::kNoHandle) platform::write_all(out, text.data(), text.size());
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The volume's path from the operator's answer.
std::string volume_path(const std::string& answer, const std::string& name) {
  if (answer.empty()) return name;
  // A single letter is taken as a drive: "D" with "X.DAT" gives "D:X.DAT". Longer answers are
  // directories placed before the name.
  if (answer.size() == 1 && std::isalpha(static_cast<unsigned char>(answer[0])))
    return answer + ":" + name;
  if (!name.empty() && is_separator(name[0])) {
    std::string dir = answer;
    if (is_separator(dir.back())) dir.pop_back();
    return dir + name;
  }
  return answer + "\\" + name;
}

// Builds the header of a new volume. The end of data starts as zero and the flag as 'N';
// finish_volume fills in the real values.
std::string header_for(const Volumes& v, uint32_t length) {
  char text[kHeaderSize + 1];
  std::snprintf(text, sizeof text,
                "%-50.50s%-20.20s%-6.6s%-8.8s%-44.44s%04dNN%012ld%06ld%06ld%-82.82s%-16.16s",
                kHeaderText, v.shown_name.c_str(), "", "", "", static_cast<int>(v.number), 0L,
                static_cast<long>(length), static_cast<long>(length), "", kHeaderEnd);
  platform::LocalTime t = platform::local_time();
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d%02d%02d", t.year % 100, t.month, t.day,
                t.hour, t.minute, t.second, t.hundredths);
  // The 14 digits of date and time fill the blank 6- and 8-character fields at offset 70, after
  // the 50-character title and the 20-character name.
  std::memcpy(text + 70, stamp, 14);
  return std::string(text, kHeaderSize);
}

Outcome write_at(RsFile& file, uint64_t offset, const std::string& bytes) {
  size_t written = 0;
  platform::OsError e =
      platform::write_file_at(file.os.handle, offset, bytes.data(), bytes.size(), &written);
  if (e == platform::kOk && written != bytes.size()) e = platform::kErrorDiskFull;
  return e == platform::kOk ? ok() : os_failure(e);
}

// Prompts for volume `number` and opens it.
Outcome open_volume(RsFile& file, Fcd* fcd) {
  // Expects the volume number to be set already. On success the file is attached, positioned just
  // after the header; on failure no volume is left open.
  Volumes& v = file.volumes;
  bool output = file.mode == kOpenOutput;
  char prompt[400];
  std::snprintf(prompt, sizeof prompt, rt::message_text(17), static_cast<int>(v.number),
                v.base_name.c_str(), rt::message_text(output ? 18 : 19));
  say(prompt);
  say(rt::message_text(20));
  std::string answer;
  if (!g_answer(&answer)) rt::raise_error(rt::kErrorOperatorInput);
  std::string path = volume_path(answer, v.base_name);

  OpenRequest request;
  request.mode = file.mode;
  request.exclusive = true;
  // Output volumes must be readable too, because finish_volume reads the header back before
  // updating it.
  request.read_write_output = true;
  Outcome o = open_path(*fcd, path, request, &file.os);
  if (failed(o)) return o;
  if (file.os.not_present) {
    // An absent volume is always an error, even where an optional file could be missing, so the
    // opened state is reset.
    file.os = OpenedFile();
    return state(kStateFileMissing);
  }
  if (output) {
    o = write_at(file, 0, header_for(v, file.length));
    if (failed(o)) {
      close_opened(&file.os);
      return o;
    }
    v.capacity = kVolumeCapacity;
  } else {
    char h[kHeaderSize];
    size_t got = 0;
    platform::OsError e = platform::read_file_at(file.os.handle, 0, h, kHeaderSize, &got);
    char expected[8];
    std::snprintf(expected, sizeof expected, "%04d", static_cast<int>(v.number));
    // The first 44 characters stop short of the version in the title, so that is not compared. The
    // number check catches volumes supplied in the wrong order.
    bool good = e == platform::kOk && got == kHeaderSize &&
                std::memcmp(h, kHeaderText, 44) == 0 && std::memcmp(h + 240, kHeaderEnd, 16) == 0 &&
                std::memcmp(h + kVolumeAt, expected, 4) == 0;
    if (!good) {
      close_opened(&file.os);
      return error(218);
    }
    v.flag = h[kFlagAt];
    // The limit is an offset in the volume and includes the header: 1256 with 100-byte records
    // means ten records, at 256 to 1156.
    v.data_limit = std::strtoull(std::string(h + kEndAt, 12).c_str(), nullptr, 10);
  }
  v.position = kHeaderSize;
  // Attached only after the header has been dealt with through the handle, so the window starts
  // empty.
  file.io.attach(file.os.handle, file.os.disk, buffer_size_for(file.length));
  return ok();
}

}  // namespace

void set_volume_answer_source(VolumeAnswer source) {
  // A null source restores standard input.
  g_answer = source ? source : read_standard_input;
}

Outcome open_first_volume(RsFile& file, Fcd* fcd, const std::string& name) {
  file.volumes = Volumes();
  file.volumes.base_name = mapped_name(*fcd, name, file.mode);
  file.volumes.shown_name = name;
  file.volumes.number = 1;
  return open_volume(file, fcd);
}

// Ends the current volume and, for flags other than 'N', prompts for the next. Input volumes are
// only closed; output volumes first get their flag and end of data.
Outcome finish_volume(RsFile& file, Fcd* fcd, char flag) {
  Volumes& v = file.volumes;
  Outcome result;
  // Collected records must be in the file before the header states where the data end.
  platform::OsError e = file.io.flush();
  if (e != platform::kOk) result = os_failure(e);
  file.io.detach();
  if (file.mode == kOpenOutput && !failed(result)) {
    char h[kHeaderSize];
    size_t got = 0;
    e = platform::read_file_at(file.os.handle, 0, h, kHeaderSize, &got);
    if (e != platform::kOk || got != kHeaderSize) {
      result = e != platform::kOk ? os_failure(e) : state(kStateShortRecord);
    } else {
      char end[16];
      std::snprintf(end, sizeof end, "%012ld", static_cast<long>(v.position));
      h[kFlagAt] = flag;
      std::memcpy(h + kEndAt, end, 12);
      result = write_at(file, 0, std::string(h, kHeaderSize));
    }
  }
  // The volume is closed even after an error, and the first error is the one returned.
  Outcome c = close_opened(&file.os);
  if (!failed(result)) result = c;
  if (failed(result) || flag == 'N') return result;
  // Raised before opening, since the prompt and the header check or new header use the new number.
  ++v.number;
  return open_volume(file, fcd);
}

Outcome volume_room(RsFile& file, Fcd* fcd, uint32_t n) {
  // Records are not split across volumes: with 50 bytes left, an 80-byte record ends this volume
  // with 'A' and leaves 8388527 bytes in the next.
  while (file.volumes.capacity < n) {
    Outcome o = finish_volume(file, fcd, 'A');
    if (failed(o)) return o;
  }
  file.volumes.capacity -= n;
  return ok();
}

Outcome volume_data(RsFile& file, Fcd* fcd, bool* at_end) {
  *at_end = false;
  // This loops because the next volume may itself hold no data. Only a volume flagged 'N' ends the
  // file; any other flag leads to another volume.
  while (file.volumes.position >= file.volumes.data_limit) {
    if (file.volumes.flag == 'N') {
      *at_end = true;
      return ok();
    }
    Outcome o = finish_volume(file, fcd, file.volumes.flag);
    if (failed(o)) return o;
  }
  return ok();
}

}  // namespace qx::fh::rs
