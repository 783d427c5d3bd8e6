/*
 * Starts a child with posix_spawn and blocks until it ends, turning its wait status into an exit
 * code. The child gets a copy of this process's environment with the caller's changes applied.
 * Redirections and the working directory are passed as file actions, so they take effect in the
 * child alone.
 */
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/posix_error.h"
#include "platform/spawn.h"

extern char** environ;

namespace platform {

namespace {

std::vector<std::string> child_environment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  for (const std::string& change : changes) {
    size_t eq = change.find('=');
    if (eq == std::string::npos) continue;
    // The prefix keeps its '=', so a change to "A=1" drops "A=0" but leaves "AB=0".
    std::string prefix = change.substr(0, eq + 1);
    for (auto it = env.begin(); it != env.end();) {
      if (it->compare(0, prefix.size(), prefix) == 0)
        it = env.erase(it);
      else
        ++it;
    }
    // A change of the form "NAME=" adds nothing back, which makes it a removal.
    if (eq + 1 < change.size()) env.push_back(change);
  }
  return env;
}

// A path as the OS takes it: a backslash is a separator, as '/' is.
std::string os_path(const std::string& path) {
  std::string out = path;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

}  // namespace

OsError spawn_and_wait(const char* program, const char* const* argv, bool search_path,
                       int* exit_code, const SpawnOptions& options) {
  std::string path = os_path(program);
  // posix_spawn does not write to the vector; its prototype predates const.
  char* const* args = const_cast<char* const*>(argv);
  std::vector<std::string> env_strings = child_environment(options.env);
  std::vector<char*> envp;
  // These pointers lead into env_strings, which must stay alive and unmodified until the spawn
  // call returns.
  for (std::string& e : env_strings) envp.push_back(&e[0]);
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order they are added: redirection files are opened before the
  // directory change, so their relative paths start from the parent's directory.
  if (!options.stdin_path.empty())
    posix_spawn_file_actions_addopen(&actions, 0, os_path(options.stdin_path).c_str(), O_RDONLY,
                                     0);
  if (!options.stdout_path.empty())
    posix_spawn_file_actions_addopen(&actions, 1, os_path(options.stdout_path).c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!options.stderr_path.empty())
    posix_spawn_file_actions_addopen(&actions, 2, os_path(options.stderr_path).c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!options.directory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, os_path(options.directory).c_str());

  pid_t pid = 0;
  int rc = search_path
               ? ::posix_spawnp(&pid, path.c_str(), &actions, nullptr, args, envp.data())
               : ::posix_spawn(&pid, path.c_str(), &actions, nullptr, args, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The spawn functions return the error number instead of setting errno; on failure there is no
  // child to wait for.
  if (rc != 0) return error_from_errno(rc);

  int status = 0;
  // A signal handled here can interrupt the wait; without the retry the child would be left
  // unreaped.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return error_from_errno(errno);
  }
  if (WIFEXITED(status))
    *exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    *exit_code = 128 + WTERMSIG(status);
  else
    *exit_code = -1;
  return kOk;
}

}  // namespace platform
