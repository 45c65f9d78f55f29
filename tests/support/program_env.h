// The folders and environment of a program a test starts: everything the program writes or locks
// (configuration, work, data, runtime and cache directories) lies inside the test's own folder, so
// parallel tests never share a file or a lock, and the caller's TB_, XDG_ and DISPLAY settings are
// left behind.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

// Makes cfg/, work/ and xdg/ in dir. The runtime directory (xdg/) must be private: the program
// refuses any other and falls back to the user's own cache, where parallel tests would share the
// acquisition lock. Answers false when a folder cannot be made.
inline bool make_program_dirs(const TempDir& dir) {
  for (const char* sub : {"cfg", "work", "xdg"})
    if (mkdir((dir / sub).c_str(), 0755) != 0 && errno != EEXIST) return false;
  return chmod((dir / "xdg").c_str(), 0700) == 0;
}

// The inherited environment without TB_, XDG_ and DISPLAY, after the entries of first (which win
// over anything inherited), with the user directories inside dir and leak checks off unless the
// inherited sanitizer options ask for them (they come first and win, as the test script's do: a
// program that ends normally is then checked for leaks). TB_CONFIG_DIR and TB_WORK_DIR only when
// asked for.
inline std::vector<std::string> program_env(const TempDir& dir, std::vector<std::string> first,
                                            bool config_dir = true, bool work_dir = true) {
  std::vector<std::string> e = std::move(first);
  for (char** p = environ; *p; ++p) {
    std::string s = *p;
    if (s.rfind("TB_", 0) == 0 || s.rfind("XDG_", 0) == 0 || s.rfind("DISPLAY=", 0) == 0) continue;
    e.push_back(s);
  }
  if (config_dir) e.push_back("TB_CONFIG_DIR=" + (dir / "cfg"));
  if (work_dir) e.push_back("TB_WORK_DIR=" + (dir / "work"));
  e.push_back("XDG_DATA_HOME=" + (dir / "data"));
  e.push_back("XDG_CONFIG_HOME=" + (dir / "xdg"));
  e.push_back("XDG_RUNTIME_DIR=" + (dir / "xdg"));
  e.push_back("XDG_CACHE_HOME=" + (dir / "cache"));
  e.push_back("ASAN_OPTIONS=detect_leaks=0:handle_sigill=1");
  return e;
}

// The signal state a started program begins with, whatever the test inherited: SIGINT and
// SIGTERM at their default handling and no signal blocked. A background job of a non-interactive
// shell starts with SIGINT ignored, and the program keeps a signal it inherits as ignored, so a
// test that asks the program to end by a signal sets both back in the child. For posix_spawn.
class ProgramSpawnAttr {
 public:
  ProgramSpawnAttr() {
    posix_spawnattr_init(&attr_);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~ProgramSpawnAttr() { posix_spawnattr_destroy(&attr_); }
  ProgramSpawnAttr(const ProgramSpawnAttr&) = delete;
  ProgramSpawnAttr& operator=(const ProgramSpawnAttr&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

// SIGINT ignored in the test process while it lives, as a background job of a non-interactive
// shell starts: what a program the test starts must not inherit.
class SigintIgnoredOnEntry {
 public:
  SigintIgnoredOnEntry() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_);
  }
  ~SigintIgnoredOnEntry() { sigaction(SIGINT, &old_, nullptr); }
  SigintIgnoredOnEntry(const SigintIgnoredOnEntry&) = delete;
  SigintIgnoredOnEntry& operator=(const SigintIgnoredOnEntry&) = delete;

 private:
  struct sigaction old_ {};
};
