#include "tools/cvthdr/include_search.h"

#include "tools/cvthdr/console_io.h"
#include "tools/cvthdr/file_names.h"
#include "tools/cvthdr/include_list.h"
#include "tools/cvthdr/messages.h"
#include "tools/cvthdr/name_map.h"
#include "tools/cvthdr/reader.h"
#include "tools/cvthdr/state.h"
#include "tools/cvthdr/tokenizer.h"

namespace qx::cvthdr {

namespace {

bool unix_family() { return g.options.os_type == 128 || g.options.os_type == 129; }

// The file each include name was found as, by form and name.
NameMap<std::string> searched;

void note_opened(const std::string& path, int depth) {
  set_field(g.names.input, path);
  if (g.options.banner) display_line(std::string(2 * depth, ' ') + path);
}

bool try_open(const std::string& path) {
  if (!open_source_file(path.c_str())) return false;
  // The token is an end of line and the first character is read, so that
  // the main loop's next token is the file's first.
  start_tokenizer();
  note_opened(path, include_depth());
  return true;
}

bool search_along(const std::string& written, NameForm form, std::string* found);

bool search(const std::string& written, NameForm form) {
  std::string found;
  if (!search_along(written, form, &found)) return false;
  searched[searched_include_key(written, form)] = found;
  return true;
}

bool search_along(const std::string& written, NameForm form, std::string* found) {
  std::string directory, base, extension;
  split_name(written, &directory, &base, &extension);
  std::string name = written;
  if (extension.empty()) {
    extension = "h";
    name = join_name(directory, base, extension);
  }
  if (form != NameForm::kAngle && try_open(name)) {
    *found = name;
    return true;
  }
  std::string prefix;
  bool absolute = !directory.empty() && directory[0] == g.options.separator;
  bool drive = !unix_family() && directory.size() >= 2 && directory[1] == ':';
  if (!directory.empty() && !absolute && !drive) prefix = std::string(1, g.options.separator) + directory;
  for (int i = 0; i < g.includes.count; ++i) {
    if (stopping()) return false;
    std::string entry = include_entry(i) + prefix;
    char last = entry.empty() ? g.options.separator : entry.back();
    if (last != '/' && last != '\\' && last != ':') entry.push_back(g.options.separator);
    std::string path = join_name(entry, base, extension);
    if (try_open(path)) {
      *found = path;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string searched_include_key(const std::string& name, NameForm form) {
  return std::string(1, static_cast<char>('0' + static_cast<int>(form))) + name;
}

std::string searched_include_by_key(const std::string& key) {
  const std::string* path = searched.find(key);
  return path ? *path : std::string();
}

std::string searched_include_path(const std::string& name, NameForm form) {
  return searched_include_by_key(searched_include_key(name, form));
}

void note_include_not_reopened(const std::string& path, int depth) { note_opened(path, depth); }

void forget_searched_includes() { searched.clear(); }

OpenResult open_with_search(const std::string& original, NameForm form) {
  std::string name = original;
  for (;;) {
    if (search(name, form)) return OpenResult::kOpened;
    if (stopping()) return OpenResult::kStopped;
    bool top = form == NameForm::kTopLevel;
    if (g.options.quiet) {
      request_stop(top ? 1 : 2);
      return OpenResult::kStopped;
    }
    std::string shown = field_text(name.c_str());
    std::string insert = form == NameForm::kAngle ? "<" + shown + ">" : "\"" + shown + "\"";
    display_message_piece(top ? 14 : 15, &insert);
    bool retry = false;
    while (!retry) {
      if (stopping()) return OpenResult::kStopped;
      int key = read_key();
      if (key < 0) {
        // No console input left: nobody can answer, so this is a stop.
        display_line("");
        request_stop(top ? 1 : 2);
        return OpenResult::kStopped;
      }
      switch (key) {
        case 'I': case 'i':
          if (top) {
            ring_bell();
            break;
          }
          display_line(std::string(1, static_cast<char>(key)));
          display_message(1);
          return OpenResult::kIgnored;
        case 'R': case 'r':
          display_line(std::string(1, static_cast<char>(key)));
          retry = true;
          break;
        case 'S': case 's':
          display_line(std::string(1, static_cast<char>(key)));
          request_stop(top ? 1 : 2);
          return OpenResult::kStopped;
        case 'E': case 'e': {
          display_line(std::string(1, static_cast<char>(key)));
          display_message_piece(16);
          std::string entered;
          if (!read_console_line(kNameLength, &entered)) {
            display_line("");
            request_stop(top ? 1 : 2);
            return OpenResult::kStopped;
          }
          name = entered;
          form = NameForm::kTopLevel;
          retry = true;
          break;
        }
        default:
          ring_bell();
          break;
      }
    }
  }
}

}  // namespace qx::cvthdr
