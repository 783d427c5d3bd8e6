/*
 * Finds and opens source files, asking at the console when the search fails. open_with_search
 * loops over search, which tries the candidate paths through search_along and records a hit in
 * cx.searched under the name and its form. A successful try_open also restarts the tokenizer and
 * updates the current input name. Stop requests are checked between attempts and between keys, so
 * a stop raised elsewhere ends the loop.
 */
#include "tools/cvthdr/console_io.h"
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/file_names.h"
#include "tools/cvthdr/include_list.h"
#include "tools/cvthdr/include_search.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/name_map.h"
#include "tools/cvthdr/reader.h"
#include "tools/cvthdr/tokenizer.h"

namespace qx::cvthdr {

namespace {

bool unix_family(Context& cx) { return cx.options.os_type == 128 || cx.options.os_type == 129; }

void note_opened(Context& cx, const std::string& path, int depth) {
  set_field(cx.names.input, path);
  if (cx.options.banner) display_line(cx, std::string(2 * depth, ' ') + path);
}

bool try_open(Context& cx, const std::string& path) {
  if (!open_source_file(cx, path.c_str())) return false;
  // The token is an end of line and the first character is read, so that
  // the main loop's next token is the file's first.
  start_tokenizer(cx);
  note_opened(cx, path, include_depth(cx));
  return true;
}

bool search_along(Context& cx, const std::string& written, NameForm form, std::string* found);

// The key uses the name as written, before "h" is added, so a later lookup must pass the same
// spelling and form.
bool search(Context& cx, const std::string& written, NameForm form) {
  std::string found;
  if (!search_along(cx, written, form, &found)) return false;
  cx.searched[searched_include_key(written, form)] = found;
  return true;
}

bool search_along(Context& cx, const std::string& written, NameForm form, std::string* found) {
  std::string directory, base, extension;
  split_name(written, &directory, &base, &extension);
  std::string name = written;
  // After this, base and extension serve the list search and name serves the direct attempt, so
  // both must carry the added "h".
  if (extension.empty()) {
    extension = "h";
    name = join_name(directory, base, extension);
  }
  if (form != NameForm::kAngle && try_open(cx, name)) {
    *found = name;
    return true;
  }
  std::string prefix;
  bool absolute = !directory.empty() && directory[0] == cx.options.separator;
  bool drive = !unix_family(cx) && directory.size() >= 2 && directory[1] == ':';
  // For "sys/types.h" and the entry "/usr/include" with separator "/", a directory part of "sys/"
  // gives "/usr/include/sys/" and then "/usr/include/sys/types.h". An absolute or drive directory
  // adds no prefix, so only the base name and extension are looked up along the list.
  if (!directory.empty() && !absolute && !drive)
    prefix = std::string(1, cx.options.separator) + directory;
  for (int i = 0; i < cx.includes.count; ++i) {
    if (stopping(cx)) return false;
    std::string entry = include_entry(cx, i) + prefix;
    // An empty entry counts as already ending in a separator. Adding one would turn a relative
    // name into one at the root.
    char last = entry.empty() ? cx.options.separator : entry.back();
    if (last != '/' && last != '\\' && last != ':') entry.push_back(cx.options.separator);
    std::string path = join_name(entry, base, extension);
    if (try_open(cx, path)) {
      *found = path;
      return true;
    }
  }
  return false;
}

}  // namespace

// The form becomes a leading digit, so "stdio.h" is stored as "1stdio.h" when quoted and
// "2stdio.h" in angle brackets. The two may resolve to different files.
std::string searched_include_key(const std::string& name, NameForm form) {
  return std::string(1, static_cast<char>('0' + static_cast<int>(form))) + name;
}

std::string searched_include_by_key(Context& cx, const std::string& key) {
  const std::string* path = cx.searched.find(key);
  return path ? *path : std::string();
}

std::string searched_include_path(Context& cx, const std::string& name, NameForm form) {
  return searched_include_by_key(cx, searched_include_key(name, form));
}

void note_include_not_reopened(Context& cx, const std::string& path, int depth) {
  note_opened(cx, path, depth);
}

OpenResult open_with_search(Context& cx, const std::string& original, NameForm form) {
  std::string name = original;
  for (;;) {
    if (search(cx, name, form)) return OpenResult::kOpened;
    // Tested before the quiet branch so that a stop already requested is not requested again with
    // another code.
    if (stopping(cx)) return OpenResult::kStopped;
    // Worked out anew each round, because entering a name at the prompt changes form.
    bool top = form == NameForm::kTopLevel;
    if (cx.options.quiet) {
      request_stop(cx, top ? 1 : 2);
      return OpenResult::kStopped;
    }
    std::string shown = field_text(name.c_str());
    std::string insert = form == NameForm::kAngle ? "<" + shown + ">" : "\"" + shown + "\"";
    // Fetching a message also sets the return code, so the request_stop calls below have to come
    // after it.
    display_message_piece(cx, top ? 14 : 15, &insert);
    bool retry = false;
    while (!retry) {
      if (stopping(cx)) return OpenResult::kStopped;
      int key = read_key(cx);
      if (key < 0) {
        // No console input left: nobody can answer, so this is a stop.
        display_line(cx, "");
        request_stop(cx, top ? 1 : 2);
        return OpenResult::kStopped;
      }
      switch (key) {
        case 'I': case 'i':
          // The break leaves only the switch; retry is still false, so another key is read under
          // the same prompt.
          if (top) {
            ring_bell(cx);
            break;
          }
          display_line(cx, std::string(1, static_cast<char>(key)));
          display_message(cx, 1);
          return OpenResult::kIgnored;
        case 'R': case 'r':
          display_line(cx, std::string(1, static_cast<char>(key)));
          retry = true;
          break;
        case 'S': case 's':
          display_line(cx, std::string(1, static_cast<char>(key)));
          request_stop(cx, top ? 1 : 2);
          return OpenResult::kStopped;
        case 'E': case 'e': {
          display_line(cx, std::string(1, static_cast<char>(key)));
          display_message_piece(cx, 16);
          std::string entered;
          if (!read_console_line(cx, kNameLength, &entered)) {
            display_line(cx, "");
            request_stop(cx, top ? 1 : 2);
            return OpenResult::kStopped;
          }
          name = entered;
          // From here on the include counts as top level: a further failure shows message 14, "I"
          // only rings the bell, and a stop gives return code 1.
          form = NameForm::kTopLevel;
          retry = true;
          break;
        }
        default:
          ring_bell(cx);
          break;
      }
    }
  }
}

}  // namespace qx::cvthdr
