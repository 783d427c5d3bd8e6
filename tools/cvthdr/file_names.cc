/*
 * Keeps the queue of input names in one character buffer and builds file names through
 * space-padded fields. add_input_name advances a write position and take_input_name a read
 * position, so names come out in the order they went in. Splitting and joining are done by two
 * library services that work on character fields; the helpers here pad text on the way in and stop
 * at the first space on the way out, so a space ends a name wherever it stands.
 */
#include <algorithm>
#include <cstring>

#include "library/file_name_split.h"
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/file_names.h"
#include "tools/cvthdr/messages.h"

namespace qx::cvthdr {

namespace {

// Room for a part of a name and the space the services put after it.
constexpr int kPartLength = 300;

// The limit covers a field that holds neither a space nor a NUL. The caller's buffer must then
// have at least kPartLength readable characters.
std::string up_to_space(const char* text) {
  std::string s;
  for (int i = 0; i < kPartLength && text[i] != ' ' && text[i] != '\0'; ++i) s.push_back(text[i]);
  return s;
}

}  // namespace

void add_input_name(Context& cx, const std::string& name) {
  InputList& list = cx.inputs;
  int length = static_cast<int>(name.size());
  // The extra 1 is the space after the name. In a list of 1000 with write_position 990, a name of
  // 9 characters just fits (990 + 9 + 1 = 1000); one of 10 is refused and the list stays
  // unchanged.
  if (list.write_position + length + 1 > kInputListLength) {
    report_message(cx, 32);
    return;
  }
  std::memcpy(list.text + list.write_position, name.data(), length);
  list.text[list.write_position + length] = ' ';
  list.write_position += length + 1;
  ++list.remaining;
}

bool take_input_name(Context& cx) {
  InputList& list = cx.inputs;
  // With nothing left, the current input name keeps its old value.
  if (list.remaining == 0) return false;
  int start = list.read_position;
  int end = start;
  while (end < list.write_position && list.text[end] != ' ') ++end;
  set_field(cx.names.input, std::string(list.text + start, end - start));
  list.read_position = end + 1;
  --list.remaining;
  return true;
}

void split_name(const std::string& name, std::string* directory, std::string* base,
                std::string* extension) {
  char in[kPartLength + 1], d[kPartLength + 2], b[kPartLength + 2], e[kPartLength + 2];
  // The padding guarantees a space after the name, which also marks its end for the service.
  std::memset(in, ' ', sizeof in);
  std::memcpy(in, name.data(), std::min<size_t>(name.size(), kPartLength));
  in[kPartLength] = ' ';
  qX_split_filename(in, d, b, e);
  *directory = up_to_space(d);
  *base = up_to_space(b);
  *extension = up_to_space(e);
  // The service may fold the parts to upper case; the names are used on
  // file systems that tell case apart, so the parts keep the case they
  // were written in.
  size_t dot = extension->empty() || *extension == "." ? 0 : 1;
  if (*extension == ".") dot = 0;
  // If "inc/Foo.h" comes back as "INC/", "FOO" and "H", the total is 4 + 3 + 1 + 1 = 9, the length
  // of the written name, so the parts are cut from it as "inc/", "Foo" and "h". When the lengths
  // differ, the cut positions would be unreliable and the service's own spelling stays.
  size_t total = directory->size() + base->size() + dot + extension->size();
  std::string written = name.substr(0, name.find(' '));
  if (total == written.size()) {
    *directory = written.substr(0, directory->size());
    *base = written.substr(directory->size(), base->size());
    *extension = written.substr(directory->size() + base->size() + dot);
  }
}

std::string join_name(const std::string& directory, const std::string& base,
                      const std::string& extension) {
  char d[kPartLength + 1], b[kPartLength + 1], e[kPartLength + 1], out[kPartLength * 3 + 8];
  auto fill = [](char* field, const std::string& text) {
    std::memset(field, ' ', kPartLength + 1);
    std::memcpy(field, text.data(), std::min<size_t>(text.size(), kPartLength));
  };
  fill(d, directory);
  fill(b, base);
  fill(e, extension);
  // Spaces are laid down first so that up_to_space finds an end right after the joined name.
  std::memset(out, ' ', sizeof out);
  qX_join_filename(out, d, b, e);
  return up_to_space(out);
}

// Reads from the start of the buffer, not from read_position, so the result is the same after
// names have been taken: taking one leaves its text in place.
void name_output_from_first_input(Context& cx) {
  const InputList& list = cx.inputs;
  int end = 0;
  while (end < list.write_position && list.text[end] != ' ') ++end;
  std::string directory, base, extension;
  split_name(std::string(list.text, end), &directory, &base, &extension);
  set_field(cx.names.output, join_name("", base, "cpy"));
}

std::string with_extension(const std::string& name, const std::string& extension) {
  std::string directory, base, old;
  split_name(name, &directory, &base, &old);
  return join_name(directory, base, extension);
}

std::string field_text(const char* field) {
  std::string s;
  for (int i = 0; i < kNameLength && field[i] != ' ' && field[i] != '\0'; ++i) s.push_back(field[i]);
  return s;
}

// A text of kNameLength characters or more fills the field and leaves no terminator, which is why
// field_text also counts characters.
void set_field(char* field, const std::string& text) {
  std::memset(field, ' ', kNameLength);
  std::memcpy(field, text.data(), std::min<size_t>(text.size(), kNameLength));
}

}  // namespace qx::cvthdr
