/*
 * Starts child processes through posix_spawnp and turns their end into a single int. The public
 * calls share start for launching and differ in how they wait: blocking, polling, or leaving the
 * child to a detached thread that runs wait_status. Start errors and exit statuses come back
 * through the same return value, so a caller cannot tell errno 2 from exit status 2. The
 * command-line splitter is independent and produces an argv these calls accept.
 */
#include "core/system/spawn.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

// A child ended by signal 9 answers 137. If waitpid itself fails, for instance because the child
// was already reaped, the answer is 0.
int wait_status(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

// Starts the program with the signal dispositions and mask of a fresh process.
int start(const char* const* argv, bool close_others, pid_t* pid) {
  if (!argv || !argv[0] || !argv[0][0]) return EINVAL;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  if (posix_spawnattr_init(&attr) != 0) return ENOMEM;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    posix_spawnattr_destroy(&attr);
    return ENOMEM;
  }
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // Ignored signals and a blocked mask would otherwise be inherited across exec, leaving a child
  // deaf to SIGTERM, for example.
  for (int s : {SIGINT, SIGTERM, SIGQUIT, SIGPIPE, SIGCHLD, SIGHUP}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (close_others) posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  int e = posix_spawnp(pid, argv[0], &actions, &attr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return e;
}

}  // namespace

// The argv entries point into words->text, so a plain copy of the structure would still point into
// the original.
bool u_split_command_line(const char* line, u_command_words* words) {
  if (!words) return false;
  words->count = 0;
  words->argv[0] = nullptr;
  if (!line) return false;
  auto refuse = [words] {
    words->count = 0;
    words->argv[0] = nullptr;
    return false;
  };
  size_t out = 0;
  const char* p = line;
  while (true) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    if (words->count == kCommandWords) return refuse();
    words->argv[words->count] = words->text + out;
    bool quoted = false;
    while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
      // A quote only toggles the mode and is not stored, so it may start or end inside a word: a
      // "b c"d gives the words a and b cd, and "" gives an empty word.
      if (*p == '"') {
        quoted = !quoted;
      } else {
        // One byte is held back for the word's terminating zero.
        if (out + 1 >= sizeof words->text) return refuse();
        words->text[out++] = *p;
      }
      ++p;
    }
    if (quoted || out + 1 >= sizeof words->text) return refuse();
    words->text[out++] = 0;
    words->argv[++words->count] = nullptr;
  }
  words->argv[words->count] = nullptr;
  return words->count > 0;
}

int u_spawn_wait(const char* const* argv, int show_mode) {
  (void)show_mode;
  pid_t pid;
  int e = start(argv, false, &pid);
  return e != 0 ? e : wait_status(pid);
}

int u_spawn(const char* const* argv, int show_mode, int wait) {
  (void)show_mode;
  pid_t pid;
  int e = start(argv, true, &pid);
  if (e != 0) return e;
  if (wait) return wait_status(pid);
  // Without a wait by someone, the ended child would remain as a zombie.
  std::thread([pid] { wait_status(pid); }).detach();
  return 0;
}

int u_spawn_watched(const char* const* argv, int watch_ms) {
  pid_t pid;
  int e = start(argv, true, &pid);
  if (e != 0) return e;
  // Counts sleeps, not measured time: a watch_ms of 50 polls at about 0, 20 and 40 ms.
  for (int waited = 0; waited < watch_ms; waited += 20) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (r < 0 && errno != EINTR) return 0;
    usleep(20000);
  }
  std::thread([pid] { wait_status(pid); }).detach();
  return 0;
}

int u_run_shell_command(const char* line, void (*between)()) {
  if (!line) return EINVAL;
  const char* argv[] = {"/bin/sh", "-c", line, nullptr};
  pid_t pid;
  int e = start(argv, true, &pid);
  if (e != 0) return e;
  for (;;) {
    int status = 0;
    // Without between the call blocks; WNOHANG is what makes r == 0 possible, so between is never
    // null where it is called.
    pid_t r = waitpid(pid, &status, between ? WNOHANG : 0);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (r < 0 && errno != EINTR) return 0;
    if (r == 0) {
      between();
      usleep(20000);
    }
  }
}
