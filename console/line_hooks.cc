/*
 * Moves whole lines between the program and its standard streams through two replaceable function
 * pointers. The default pair goes to the console when the session owns the stream and otherwise
 * through buffered stdio; the CR LF pair works on the raw handles. choose_line_hooks decides for
 * output and input separately. CrlfLineReader holds bytes read ahead between calls, so the CR LF
 * input hook shares one reader.
 */
#include "console/line_hooks.h"

#include <string>

#include "console/console_session.h"
#include "platform/file.h"

namespace qx::con {

namespace {

using platform::Handle;
using platform::StdStream;

int32_t default_output(const char* text, size_t length) {
  if (console_owns_stream(StdStream::kOutput)) return console_write_text(text, length);
  if (length && std::fwrite(text, 1, length, stdout) != length) return -1;
  return std::fflush(stdout) == 0 ? 0 : -1;
}

int32_t default_input(char* area, size_t length) {
  if (console_owns_stream(StdStream::kInput)) return console_read_line(area, length);
  return read_stream_line(stdin, area, length);
}

CrlfLineReader& stdin_reader() {
  static CrlfLineReader reader(platform::std_handle(StdStream::kInput));
  return reader;
}

int32_t crlf_output(const char* text, size_t length) {
  std::fflush(stdout);  // text that went the default way stays in order
  return write_crlf_text(platform::std_handle(StdStream::kOutput), text, length) == platform::kOk
             ? 0
             : -1;
}

int32_t crlf_input(char* area, size_t length) { return stdin_reader().read_line(area, length); }

LineOutputHook g_output = default_output;
LineInputHook g_input = default_input;

bool is_file_or_pipe(Handle h) {
  if (h == platform::kNoHandle) return false;
  platform::FileType t = platform::file_type(h);
  return t == platform::FileType::kDisk || t == platform::FileType::kPipe;
}

}  // namespace

LineOutputHook line_output_hook() { return g_output; }
LineInputHook line_input_hook() { return g_input; }
void set_line_output_hook(LineOutputHook hook) { g_output = hook ? hook : default_output; }
void set_line_input_hook(LineInputHook hook) { g_input = hook ? hook : default_input; }

void choose_line_hooks(bool crlf_switch) {
  g_output = default_output;
  g_input = default_input;
  if (!crlf_switch) return;
  if (is_file_or_pipe(platform::std_handle(StdStream::kOutput))) g_output = crlf_output;
  Handle in = platform::std_handle(StdStream::kInput);
  if (is_file_or_pipe(in)) {
    // The reader is a static that outlives a choice of hooks; this drops its buffered bytes and
    // end mark before it serves the handle.
    stdin_reader().reset(in);
    g_input = crlf_input;
  }
}

int32_t read_stream_line(std::FILE* in, char* area, size_t length) {
  size_t kept = 0;
  bool any = false;
  for (;;) {
    int c = std::fgetc(in);
    if (c == EOF) {
      if (std::ferror(in)) {
        // The error flag is sticky: left set, it would make a later plain end of file return -2.
        std::clearerr(in);
        return -2;
      }
      std::clearerr(in);  // a terminal may give more after its end-of-file key
      // A last line without a line feed still counts: "AB" then the end gives 2, and the next call
      // gives -1.
      return any ? static_cast<int32_t>(kept) : -1;
    }
    any = true;
    if (c == '\n') return static_cast<int32_t>(kept);
    // Reading goes on when the area is full, or the tail would become the next line: "abcdef" with
    // length 4 stores "abcd" and returns 4.
    if (kept < length) area[kept++] = static_cast<char>(c);
  }
}

platform::OsError write_crlf_text(Handle h, const char* text, size_t length) {
  if (length == 0 || text[length - 1] != '\n') return platform::write_all(h, text, length);
  size_t body = length - 1;
  // "AB\r\n" has body 3, then 2, so CR is not doubled. For a lone line feed body is 0, and the
  // test avoids reading before the text.
  if (body && text[body - 1] == '\r') --body;
  std::string out(text, body);
  out += "\r\n";
  return platform::write_all(h, out.data(), out.size());
}

void CrlfLineReader::reset(Handle h) {
  handle_ = h;
  pos_ = size_ = 0;
  ended_ = false;
}

int CrlfLineReader::peek() {
  if (pos_ == size_) {
    if (ended_) return -1;
    size_t got = 0;
    // On an error pos_ and size_ stay equal, so the next call tries the read again.
    if (platform::read_some(handle_, buffer_, kBufferSize, &got) != platform::kOk) return -2;
    pos_ = 0;
    size_ = got;
    if (got == 0) {
      ended_ = true;
      return -1;
    }
  }
  // Emptying the buffer discards what follows the 0x1A and sends later calls to the ended_ test,
  // so the end lasts until reset.
  if (buffer_[pos_] == 0x1A) {
    ended_ = true;
    pos_ = size_ = 0;
    return -1;
  }
  return buffer_[pos_];
}

int CrlfLineReader::next() {
  int c = peek();
  if (c >= 0) ++pos_;
  return c;
}

int32_t CrlfLineReader::read_line(char* area, size_t length) {
  size_t kept = 0;
  bool any = false;
  for (;;) {
    int c = next();
    if (c == -2) return -2;
    if (c == -1) return any ? static_cast<int32_t>(kept) : -1;
    any = true;
    if (c == '\r') {
      // peek refills the buffer if needed, so a CR LF split across two reads still ends one line.
      // An end or error met here does not spoil this line; the next call meets it.
      if (peek() == '\n') next();
      return static_cast<int32_t>(kept);
    }
    if (c == '\n') return static_cast<int32_t>(kept);
    if (kept < length) area[kept++] = static_cast<char>(c);
  }
}

}  // namespace qx::con
