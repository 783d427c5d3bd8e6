// qxfile COMMAND FILE [options]: see usage_text() in qxfile.cc.
#include <string>
#include <vector>

#include "platform/handle.h"
#include "runtime/activation.h"
#include "runtime/command_line.h"
#include "runtime/main_program.h"
#include "tools/qxfile/qxfile.h"

namespace {

// Without a handle for the stream the text is dropped and the command goes on.
void write_to(platform::StdStream s, const std::string& text) {
  platform::Handle h = platform::std_handle(s);
  if (h != platform::kNoHandle) platform::write_all(h, text.data(), text.size());
}

// Appends until a read gives 0 bytes, which marks the end of input. On false, `text` may already
// hold the part read before the error.
bool read_standard_input(std::string* text) {
  platform::Handle h = platform::std_handle(platform::StdStream::kInput);
  if (h == platform::kNoHandle) return false;
  char buf[65536];
  for (;;) {
    size_t got = 0;
    if (platform::read_some(h, buf, sizeof buf, &got) != 0) return false;
    if (got == 0) return true;
    text->append(buf, got);
  }
}

}  // namespace

// The descriptor and the entry function refer to each other, so one must be declared first;
// `extern` also gives the const object external linkage.
extern const qx::rt::ProgramDescriptor kQxfile;

int32_t qxfile(int32_t, void**) {
  qx::rt::ProgramActivation self(kQxfile, 0, nullptr);
  const std::vector<char*>& words = qx::rt::argument_vector();
  std::vector<std::string> args;
  // Starts at 1 because run() takes the words after the program name.
  for (size_t i = 1; i < words.size(); ++i) args.emplace_back(words[i]);
  qx::qxfile::Io io;
  io.out = [](const std::string& t) { write_to(platform::StdStream::kOutput, t); };
  io.err = [](const std::string& t) { write_to(platform::StdStream::kError, t); };
  io.read_input = read_standard_input;
  platform::Handle e = platform::std_handle(platform::StdStream::kError);
  // Progress goes to standard error, so that stream decides, even when standard output is
  // redirected.
  io.progress_terminal = e != platform::kNoHandle && platform::is_terminal(e);
  return qx::qxfile::run(args, io);
}

const qx::rt::ProgramDescriptor kQxfile = [] {
  qx::rt::ProgramDescriptor d{};
  d.name = "QXFILE";
  d.entry = &qxfile;
  d.may_start_run_unit = true;
  return d;
}();
QX_PROGRAM_DESCRIPTOR(kQxfile);

QX_MAIN_PROGRAM(qxfile)
