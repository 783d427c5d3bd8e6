/*
 * Builds the text of an error report from its parts and puts the error number in the two bytes
 * behind the terminator, where report_number reads it back. The builder is used in one order:
 * ready, then add for each piece, then finish, which gives the buffer away. Code text and number
 * of an I/O error come from io_error_code, the words and formats from the message table.
 */
#include "runtime/error_report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "runtime/error_hooks.h"
#include "runtime/error_messages.h"

namespace qx::rt {

namespace {

// The report buffer with its formatting buffer; pieces that do not fit
// are cut.
class ReportBuilder {
 public:
  bool ready() {
    report_.reset(new (std::nothrow) char[kReportBufferSize]);
    format_.reset(new (std::nothrow) char[kFormatBufferSize]);
    if (!report_ || !format_) return false;
    report_[0] = '\0';
    return true;
  }

  void add(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(format_.get(), kFormatBufferSize, format, ap);
    va_end(ap);
    // The length stays at 323 or below, which keeps three bytes free for the NUL and the number.
    size_t room = kReportTextLimit - length_;
    size_t n = std::strlen(format_.get());
    if (n > room) n = room;
    std::memcpy(report_.get() + length_, format_.get(), n);
    length_ += n;
    report_[length_] = '\0';
  }

  void drop_final_newline() {
    if (length_ > 0 && report_[length_ - 1] == '\n') report_[--length_] = '\0';
  }

  std::unique_ptr<char[]> finish(int32_t number) {
    // Only the low 16 bits are kept: 521 is 0x0209, stored as bytes 2 and 9 and read back as 2 *
    // 256 + 9.
    report_[length_ + 1] = static_cast<char>((number >> 8) & 0xFF);
    report_[length_ + 2] = static_cast<char>(number & 0xFF);
    format_.reset();
    return std::move(report_);
  }

 private:
  std::unique_ptr<char[]> report_;
  std::unique_ptr<char[]> format_;
  size_t length_ = 0;
};

}  // namespace

const char* error_kind_word(int kind, bool segment_given) {
  switch (kind) {
    case kErrorKindLoad: return message_text(kMsgLoad);
    case kErrorKindRuntime: return message_text(kMsgRuntime);
    case kErrorKindExecution: return message_text(kMsgExecution);
    case kErrorKindIo: return message_text(kMsgIo);
    case kErrorKindObjectCode: return message_text(segment_given ? kMsgObjectCode : kMsgExecution);
    default: return message_text(kMsgUnknown);
  }
}

IoErrorCode io_error_code(uint8_t key1, uint8_t key2, bool extended, bool ans85,
                          uint32_t extended_status) {
  IoErrorCode code;
  char buf[64];
  // Here the second status byte is a binary number: 13 gives 9/013 with the built-in text. In the
  // other branch both bytes print as characters, so '3' and '5' give 3/5.
  if (key1 == '9' && !extended) {
    std::snprintf(buf, sizeof buf, message_text(kMsgCodeAns74), key2);
    code.number = key2;
  } else {
    std::snprintf(buf, sizeof buf, message_text(ans85 ? kMsgCodeAns85 : kMsgCodeAlternate), key1,
                  key2);
    code.number = static_cast<int32_t>(extended_status);
  }
  code.text = buf;
  return code;
}

std::unique_ptr<char[]> compose_report(const ReportParts& parts) {
  ReportBuilder report;
  if (!report.ready()) return nullptr;
  report.add(message_text(kMsgReportHead), error_kind_word(parts.kind, parts.segment_given),
             parts.file.c_str(), parts.code.c_str(), parts.offset, 1, parts.segment);
  bool text_added = false;
  if (parts.number != 0) {
    if (ErrorTextSource source = error_text_source()) {
      if (const char* text = source(parts.number))
        report.add(message_text(kMsgErrorText), text);
      else
        report.add(message_text(kMsgNoErrorText), parts.number);
      text_added = true;
    }
  }
  if (!text_added && parts.extra.empty()) report.drop_final_newline();
  // Passed as a value, so a percent sign in the extra text is not taken as a conversion.
  if (!parts.extra.empty()) report.add("%s", parts.extra.c_str());
  return report.finish(parts.number);
}

int32_t report_number(const char* report) {
  size_t n = std::strlen(report);
  // The unsigned cast keeps a byte of 128 or more from turning negative.
  auto hi = static_cast<uint8_t>(report[n + 1]);
  auto lo = static_cast<uint8_t>(report[n + 2]);
  return static_cast<int32_t>((hi << 8) | lo);
}

}  // namespace qx::rt
