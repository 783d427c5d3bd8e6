// Opening a source file: the name as written, then along the include list,
// and when nothing is found the prompt (or, with -q, the stop).
#pragma once

#include <string>

namespace qx::cvthdr {

struct Context;

enum class OpenResult {
  kOpened,   // the file is the current source file
  kIgnored,  // an include the user chose to ignore ("I"; message 1 shown)
  kStopped,  // the run stops (-q, "S", or the end of the console input)
};

// How an include named its file.
enum class NameForm { kTopLevel, kQuoted, kAngle };

// Opens `name`: "h" is added to a name without extension; a top-level or
// double-quoted name is tried as written first; then, for each include
// entry in order, entry + relative prefix (the separator and the name's own
// directory, when that is relative) + base name + extension. When all
// fail: with -q the return code becomes 1 (top level) or 2 (include) and
// the run stops; otherwise message 14 or 15 and a key: I ignore (includes
// only; the bell for a top-level file), R retry, S stop, E message 16 and a
// new name read from the console (tried as a top-level name); any other key
// rings the bell. The accepted key is echoed. With the banner flag on, the
// opened name is displayed, indented by two spaces per include level.
// The opened name becomes the current input name; the current token is an
// end of line and the tokenizer stands on the file's first character.
OpenResult open_with_search(Context& cx, const std::string& name, NameForm form);

// The file that the search found for `name` in `form` before (not a name
// entered at the prompt), or empty; the same by the key of name and form.
std::string searched_include_key(const std::string& name, NameForm form);
std::string searched_include_path(Context& cx, const std::string& name, NameForm form);
std::string searched_include_by_key(Context& cx, const std::string& key);

// An include that is not opened again, at include level `depth`: the
// input name and the banner line are as opening it would give.
void note_include_not_reopened(Context& cx, const std::string& path, int depth);

}  // namespace qx::cvthdr
