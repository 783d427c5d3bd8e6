// The other end of a pipe: pipe_peer copy FILE copies its standard input
// into FILE; pipe_peer emit WORD... writes each word on a line; pipe_peer
// upper writes back what it reads, in capitals, as it reads it.
#include <cctype>
#include <string>

#include "platform/file.h"
#include "platform/handle.h"
#include "runtime/main_program.h"

int32_t pipe_peer(int32_t count, void** params) {
  if (count < 1) return 1;
  std::string mode = static_cast<const char*>(params[0]);
  if (mode == "copy" && count > 1) {
    std::string data;
    char buf[4096];
    size_t got = 0;
    platform::Handle in = platform::std_handle(platform::StdStream::kInput);
    while (platform::read_some(in, buf, sizeof buf, &got) == platform::kOk && got > 0)
      data.append(buf, got);
    platform::UniqueFile out;
    platform::OpenOptions opt;
    opt.access = platform::kAccessWrite;
    opt.disposition = platform::Disposition::kCreateAlways;
    if (out.open(static_cast<const char*>(params[1]), opt) != platform::kOk) return 2;
    size_t written = 0;
    platform::write_file(out.get(), data.data(), data.size(), &written);
    return 0;
  }
  if (mode == "upper") {
    char buf[4096];
    size_t got = 0;
    platform::Handle in = platform::std_handle(platform::StdStream::kInput);
    platform::Handle out = platform::std_handle(platform::StdStream::kOutput);
    while (platform::read_some(in, buf, sizeof buf, &got) == platform::kOk && got > 0) {
      for (size_t i = 0; i < got; ++i)
        buf[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(buf[i])));
      if (platform::write_all(out, buf, got) != platform::kOk) return 2;
    }
    return 0;
  }
  if (mode == "emit") {
    std::string text;
    for (int32_t i = 1; i < count; ++i) text += std::string(static_cast<const char*>(params[i])) + "\n";
    platform::write_all(platform::std_handle(platform::StdStream::kOutput), text.data(), text.size());
    return 0;
  }
  return 1;
}

QX_MAIN_PROGRAM(pipe_peer)
