// The run-time's numbered messages: a built-in table of 34 texts (0-33)
// that an installed message-file reader may override, with a cache of
// the texts it read.
#pragma once

#include <cstddef>

namespace qx::rt {

constexpr int kMessageCount = 34;

// Message numbers used by error reporting.
constexpr int kMsgUnknown = 5;
constexpr int kMsgLoad = 6;
constexpr int kMsgIo = 7;
constexpr int kMsgRuntime = 8;
constexpr int kMsgExecution = 9;
constexpr int kMsgCodeAns74 = 10;
constexpr int kMsgCodeAlternate = 11;
constexpr int kMsgCodeNumber = 12;
constexpr int kMsgReportHead = 13;
constexpr int kMsgErrorText = 14;
constexpr int kMsgNoErrorText = 15;
constexpr int kMsgObjectCode = 16;
constexpr int kMsgCodeAns85 = 22;
constexpr int kMsgSignal = 23;
constexpr int kMsgSymbol = 24;
constexpr int kMsgConfigFileLine = 25;
constexpr int kMsgPressAnyKey = 28;
constexpr int kMsgSourcePosition = 29;
constexpr int kMsgLoadName = 30;
constexpr int kMsgMissingModule = 31;
constexpr int kMsgErrorBoxHelp = 32;
constexpr int kMsgApiError = 33;

// The built-in text of message `number`, or null outside 0-33.
const char* builtin_message(int number);

// Message lookup: the text from the message file when the message-file
// flag is on and a reader is installed (cached per message), else the
// built-in text. A file text is used only when its conversions match the
// built-in text's (it is a format for the same values). "" outside 0-33.
const char* message_text(int number);

// Formats message `number` with the values and writes it to standard error.
void print_message(int number, ...);

// A message-file reader copies message `number` (counted from 1) of
// `file` into `buffer` of `size` bytes, NUL-terminated: 0 when it did, 105
// when memory ran out, anything else when the message is not there.
using MessageFileReader = int (*)(const char* file, int number, char* buffer, size_t size);

// Installs a reader (null removes it) and empties the cache. None is
// installed by default.
void set_message_file_reader(MessageFileReader reader);

// The message-file flag, on by default.
void set_message_file_flag(bool on);

// Whether `candidate` is a format for the same values as `reference`:
// the same conversions in the same order, and no %n.
bool same_conversions(const char* candidate, const char* reference);

}  // namespace qx::rt
