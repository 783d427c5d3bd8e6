/*
 * Deletes the file an FCD names without opening it: the name is checked, cut of its suffix and
 * mapped before the platform is asked to delete.
 */
#include "filehandler/frontend/builtin_files/file_delete.h"

#include <string>

#include "filehandler/frontend/builtin_files/open_file.h"
#include "platform/file_system.h"
#include "runtime/file_name_map.h"

namespace qx::fh::builtin {

Outcome delete_named_file(const Fcd& fcd, bool record_sequential) {
  std::string name = fcd_file_name(fcd);
  if (name.empty()) return error(104);
  if (name.size() > kMaxFcdFileName) return error(188);
  Suffix suffix;
  if (!take_suffix(&name, record_sequential, &suffix)) return error(4);
  rt::MappedFileName mapped;
  // The `true` is what open_named passes for an output open.
  int kind = rt::map_file_name(name, (fcd.file_options & kFileMapFlag128) != 0, true, &mapped);
  // The mapper's other kinds, such as standard streams and commands, give no file to delete.
  if (kind != rt::kMapUnchanged && kind != rt::kMapName && kind != rt::kMapDataDirectory)
    return error(29);
  std::string target = kind == rt::kMapUnchanged ? name : mapped.names[0];
  if (!target.empty() && (target[0] == '$' || target[0] == '-')) target.erase(0, 1);
  platform::OsError e = platform::delete_file(target);
  return e == platform::kOk ? ok() : os_failure(e);
}

}  // namespace qx::fh::builtin
