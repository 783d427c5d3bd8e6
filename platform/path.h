// Splitting a path into drive, directory, name and extension, and composing
// a path from those parts, as the Win32 C library's path splitter and
// composer do.
//
// The same rules hold on both backends: '\' and '/' are both separators, and
// a leading "X:" is a drive, kept as written (on the POSIX backend it means
// nothing to the OS; see spawn.h for how a backend hands a path to the OS).
// Pure string operations: no OS call, no check that anything exists.
#pragma once

#include <string>

namespace platform {

struct PathParts {
  std::string drive;      // "X:" when the path starts with a character and ':', else empty
  std::string directory;  // the rest up to and including the last separator, else empty
  std::string name;       // the last component without its extension
  std::string extension;  // from the last '.' of the last component on, else empty
};

// Splits `path`; the four parts joined in order give `path` back.
PathParts split_path(const std::string& path);

// Joins the parts: the drive (its first character and ':'), the directory
// (a '\' added when it does not end in a separator), the name and the
// extension (a '.' put in front when it does not start with one). Empty
// parts add nothing.
std::string compose_path(const PathParts& parts);

}  // namespace platform
