// Line output and input: the two hooks that DISPLAY and ACCEPT of whole
// lines go through, and the stream rules behind them.
//
// The default hooks use the process's buffered standard streams (or the
// console itself while it is open and the stream is the terminal). With
// run-time switch S bit 5 the hooks are replaced at start-up for a standard
// stream that is a disk file or a pipe (the CR LF forms below).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/handle.h"

namespace qx::con {

// Writes `length` bytes of text; 0 on success, -1 when the write failed.
using LineOutputHook = int32_t (*)(const char* text, size_t length);
// Reads one line into `area` of `length` bytes: the count kept, -1 at the
// end of input with nothing read, -2 on a read error.
using LineInputHook = int32_t (*)(char* area, size_t length);

LineOutputHook line_output_hook();
LineInputHook line_input_hook();
// Null puts the default hook back.
void set_line_output_hook(LineOutputHook hook);
void set_line_input_hook(LineInputHook hook);

// Chooses the hooks for the standard streams as start-up does: the CR LF
// hooks for each stream that is a disk file or a pipe when `crlf_switch`
// (switch S bit 5) is set, the defaults otherwise.
void choose_line_hooks(bool crlf_switch);

// The default rule for reading: characters up to a line feed, at most
// `length` of them kept (the rest of the line is dropped), the count
// returned; -1 at the end of input when nothing was read, -2 on an error.
int32_t read_stream_line(std::FILE* in, char* area, size_t length);

// The CR LF rule for writing: a text that ends with a line feed is written
// without it (and without a carriage return before it) and followed by
// CR LF; any other text as it is.
platform::OsError write_crlf_text(platform::Handle h, const char* text, size_t length);

// The CR LF rule for reading, over a 4096-byte buffer: a line ends at a
// carriage return or a line feed (a line feed after a carriage return is
// consumed with it); at most `length` characters are returned and the rest
// of the line is dropped; 0x1A ends the input. -1 for a read at the end,
// -2 on a read error.
class CrlfLineReader {
 public:
  static constexpr size_t kBufferSize = 4096;
  explicit CrlfLineReader(platform::Handle h) : handle_(h) {}
  int32_t read_line(char* area, size_t length);
  void reset(platform::Handle h);

 private:
  // The next byte, or -1 at the end, -2 on an error.
  int next();
  int peek();

  platform::Handle handle_;
  unsigned char buffer_[kBufferSize];
  size_t pos_ = 0;
  size_t size_ = 0;
  bool ended_ = false;  // end of file, or 0x1A seen
};

}  // namespace qx::con
