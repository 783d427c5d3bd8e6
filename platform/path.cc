// Path splitting and composing, identical on both backends.
#include "platform/path.h"

namespace platform {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

PathParts split_path(const std::string& path) {
  PathParts parts;
  size_t start = 0;
  if (path.size() >= 2 && path[1] == ':') {
    parts.drive = path.substr(0, 2);
    start = 2;
  }
  size_t name_start = start;
  for (size_t i = start; i < path.size(); ++i)
    if (is_separator(path[i])) name_start = i + 1;
  parts.directory = path.substr(start, name_start - start);
  size_t dot = path.find_last_of('.');
  // A dot inside the directory starts no extension: in "C:\a.b\c" the last dot is at 4 but
  // name_start is 7, so dot moves to the end and the extension is empty. A leading dot does count,
  // so ".rc" has an empty name.
  if (dot == std::string::npos || dot < name_start) dot = path.size();
  parts.name = path.substr(name_start, dot - name_start);
  parts.extension = path.substr(dot);
  return parts;
}

std::string compose_path(const PathParts& parts) {
  std::string path;
  if (!parts.drive.empty()) {
    path += parts.drive[0];
    path += ':';
  }
  // Without a directory no separator is added, so "C:" and "x" give "C:x", not "C:\x".
  if (!parts.directory.empty()) {
    path += parts.directory;
    if (!is_separator(path.back())) path += '\\';
  }
  path += parts.name;
  if (!parts.extension.empty()) {
    if (parts.extension[0] != '.') path += '.';
    path += parts.extension;
  }
  return path;
}

}  // namespace platform
