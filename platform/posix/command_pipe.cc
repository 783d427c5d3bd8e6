/*
 * Runs a command line through /bin/sh with its standard input, its standard output or both joined
 * to pipes, and later collects its exit code. start_command leaves the parent's pipe ends and the
 * child's pid in the CommandPipe, and finish_command closes those ends and waits for that pid.
 * Each successful start needs one finish, or the ended child stays a zombie.
 */
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/command_pipe.h"
#include "platform/posix/posix_error.h"

extern char** environ;

namespace platform {

OsError start_command(const std::string& command, PipeDirection direction, CommandPipe* pipe) {
  bool reads = direction != PipeDirection::kToCommand;
  bool writes = direction != PipeDirection::kFromCommand;
  int from[2] = {-1, -1}, to[2] = {-1, -1};  // read end, write end
  if (reads && ::pipe2(from, O_CLOEXEC) != 0) return error_from_errno(errno);
  if (writes && ::pipe2(to, O_CLOEXEC) != 0) {
    int e = errno;
    if (reads) {
      ::close(from[0]);
      ::close(from[1]);
    }
    return error_from_errno(e);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (writes) posix_spawn_file_actions_adddup2(&actions, to[0], 0);
  if (reads) posix_spawn_file_actions_adddup2(&actions, from[1], 1);
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its copies of the child's ends: while it held from[1], reading from[0] would
  // never reach end of file.
  if (writes) ::close(to[0]);
  if (reads) ::close(from[1]);
  // posix_spawn returns the error number instead of setting errno.
  if (rc != 0) {
    if (writes) ::close(to[1]);
    if (reads) ::close(from[0]);
    return error_from_errno(rc);
  }
  // A command that stops reading must not kill us when we write: the write
  // fails with a broken pipe instead.
  if (writes) ::signal(SIGPIPE, SIG_IGN);
  if (direction == PipeDirection::kBoth) {
    pipe->ours = static_cast<Handle>(to[1]);
    pipe->ours_read = static_cast<Handle>(from[0]);
  } else {
    pipe->ours = static_cast<Handle>(writes ? to[1] : from[0]);
    pipe->ours_read = kNoHandle;
  }
  pipe->process = static_cast<uint32_t>(pid);
  pipe->waiter = static_cast<uintptr_t>(pid);
  return kOk;
}

OsError finish_command(CommandPipe* pipe, int* exit_code) {
  // Closing comes before the wait so that a command still reading its input sees end of file and
  // can end.
  if (pipe->ours != kNoHandle) ::close(static_cast<int>(pipe->ours));
  if (pipe->ours_read != kNoHandle) ::close(static_cast<int>(pipe->ours_read));
  pipe->ours = pipe->ours_read = kNoHandle;
  int status = 0;
  pid_t pid = static_cast<pid_t>(pipe->waiter);
  // A wait interrupted by a signal is repeated. A command killed by signal 9 gives 128 + 9 = 137.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return error_from_errno(errno);
  }
  *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return kOk;
}

}  // namespace platform
