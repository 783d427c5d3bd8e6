/*
 * Fetches numbered texts into the shared buffer cx.message and sends them to the console or also
 * to the output. Each fetch replaces the previous text, so message_text must be read before the
 * next one. After one failed access the message_file_failed flag makes later fetches return false
 * at once, and the issuing functions then print nothing.
 */
#include <algorithm>
#include <cstring>

#include "library/nls_message.h"
#include "runtime/big_endian.h"
#include "tools/cvthdr/console_io.h"
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/output_line.h"

namespace qx::cvthdr {

bool fetch_message(Context& cx, int number, const std::string* insert) {
  MessageBlock& m = cx.message;
  if (cx.message_file_failed) return false;
  m.number = static_cast<uint16_t>(number);
  m.insert_count = insert ? 1 : 0;
  std::memset(m.insert, 0, sizeof m.insert);
  if (insert) std::memcpy(m.insert, insert->data(), std::min<size_t>(insert->size(), kMessageLength));
  std::memset(m.text, ' ', sizeof m.text);
  lib::NlsMessageControl control;
  // The control block holds its numbers in big-endian order whatever the host, hence the store and
  // load helpers.
  store_be16(control.set, 1);
  store_be16(control.number, m.number);
  store_be16(control.buffer_length, kMessageLength);
  store_be16(control.returned_length, 0);
  store_be16(control.insert_count, m.insert_count);
  char base[9], extension[5];
  std::memcpy(base, m.base, 8);
  base[8] = '\0';
  std::memcpy(extension, m.extension, 3);
  extension[3] = ' ';
  extension[4] = '\0';
  const char* inserts[1] = {m.insert};
  int32_t result = CBL_NLS_GET_MSG(base, extension, &control, m.text, inserts);
  // This also happens on success, so an earlier return code is overwritten by every completed
  // call.
  cx.return_code = result;
  if (result != lib::kNlsFound && result != lib::kNlsTruncated) {
    display_line(cx, "FATAL ERROR -- Cannot access message file");
    request_stop(cx, result);
    cx.message_file_failed = 1;  // no further message is tried
    return false;
  }
  m.returned_length = load_be16(control.returned_length);
  // Blanks the byte just after the text so that trimming and copying see only spaces there. A text
  // that fills the buffer has no such byte.
  if (m.returned_length < kMessageLength) m.text[m.returned_length] = ' ';
  return true;
}

std::string message_text(Context& cx) {
  std::string text(cx.message.text, kMessageLength);
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

void display_message(Context& cx, int number, const std::string* insert) {
  if (fetch_message(cx, number, insert)) display_line(cx, message_text(cx));
}

void display_message_piece(Context& cx, int number, const std::string* insert) {
  // Trimming removes the padding, and one space is put back to separate the prompt from the
  // answer.
  if (fetch_message(cx, number, insert)) display_piece(cx, message_text(cx) + " ");
}

void report_message(Context& cx, int number, const std::string* insert) {
  if (!fetch_message(cx, number, insert)) return;
  // The pending line must go out first, because the message is built in the same line buffer.
  write_line(cx);
  std::memset(cx.output.line, ' ', kOutputLineLength);
  std::memcpy(cx.output.line, cx.message.text, kMessageLength);
  // In trace mode the write_line below shows the line, so displaying it here would show it twice.
  if (!cx.options.trace) display_line(cx, message_text(cx));
  write_line(cx);
}

}  // namespace qx::cvthdr
