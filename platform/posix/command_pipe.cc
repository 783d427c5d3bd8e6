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
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return error_from_errno(errno);
  bool from = direction == PipeDirection::kFromCommand;
  int child_end = from ? fds[1] : fds[0];
  int our_end = from ? fds[0] : fds[1];
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, child_end, from ? 1 : 0);
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(child_end);
  if (rc != 0) {
    ::close(our_end);
    return error_from_errno(rc);
  }
  // A command that stops reading must not kill us when we write: the write
  // fails with a broken pipe instead.
  if (!from) ::signal(SIGPIPE, SIG_IGN);
  pipe->ours = static_cast<Handle>(our_end);
  pipe->process = static_cast<uint32_t>(pid);
  pipe->waiter = static_cast<uintptr_t>(pid);
  return kOk;
}

OsError finish_command(CommandPipe* pipe, int* exit_code) {
  if (pipe->ours != kNoHandle) ::close(static_cast<int>(pipe->ours));
  pipe->ours = kNoHandle;
  int status = 0;
  pid_t pid = static_cast<pid_t>(pipe->waiter);
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return error_from_errno(errno);
  }
  *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return kOk;
}

}  // namespace platform
