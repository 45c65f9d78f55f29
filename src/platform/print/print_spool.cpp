/*
 * Builds the spooler's argument vector, spawns the program, waits for it and turns the way it
 * ended into 0 or ERR_CANT_WRITE_FILE.
 */
#include "platform/print/print_spool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"

extern char** environ;

int print_spool(const char* program, const char* queue, const char* title, const char* file) {
  if (!program || !*program || !file) return ERR_CANT_WRITE_FILE;
  // At most seven slots are used: program, -d and queue, -t and title, file, and the closing null.
  const char* argv[8];
  int n = 0;
  argv[n++] = program;
  if (queue && *queue) {
    argv[n++] = "-d";
    argv[n++] = queue;
  }
  if (title && *title) {
    argv[n++] = "-t";
    argv[n++] = title;
  }
  argv[n++] = file;
  argv[n] = nullptr;

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Standard error is not redirected, so the program's own messages still go where ours do.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  char* const* args = const_cast<char* const*>(argv);
  int err = std::strchr(program, '/') ? posix_spawn(&pid, program, &fa, nullptr, args, environ)
                                      : posix_spawnp(&pid, program, &fa, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&fa);
  if (err != 0) {
    tb_printf("print_spool: cannot run %s: %s\n", program, std::strerror(err));
    return ERR_CANT_WRITE_FILE;
  }
  int status = 0;
  // A signal may interrupt the wait; giving up then would leave the child unreaped and let the
  // caller delete the file while it is still being read.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      tb_printf("print_spool: lost %s: %s\n", program, std::strerror(errno));
      return ERR_CANT_WRITE_FILE;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
  if (WIFEXITED(status)) tb_printf("print_spool: %s failed with exit status %d\n", program, WEXITSTATUS(status));
  else tb_printf("print_spool: %s ended by signal %d\n", program, WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return ERR_CANT_WRITE_FILE;
}
