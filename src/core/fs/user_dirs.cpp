/*
 * Works out a per-user directory from the environment or the home directory, makes it on request
 * and hands it out only after checking its owner and mode. The check comes after the making, so a
 * directory that already existed must pass it too.
 */
#include "core/fs/user_dirs.h"

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

std::string base_of(UserDir which) {
  const char* var = nullptr;
  const char* fallback = nullptr;
  switch (which) {
    case UserDir::Config: var = "XDG_CONFIG_HOME", fallback = "/.config"; break;
    case UserDir::Data: var = "XDG_DATA_HOME", fallback = "/.local/share"; break;
    case UserDir::State: var = "XDG_STATE_HOME", fallback = "/.local/state"; break;
    case UserDir::Cache: var = "XDG_CACHE_HOME", fallback = "/.cache"; break;
    case UserDir::Runtime: var = "XDG_RUNTIME_DIR"; break;
  }
  // Each case above must set var, since getenv needs a real name; fallback may stay null, and then
  // an unset variable gives an empty base.
  const char* v = std::getenv(var);
  if (v && v[0] == '/') return v;  // relative values are invalid and ignored
  if (!fallback) return {};
  std::string home = u_home_dir();
  return home.empty() ? std::string() : home + fallback;
}

// A directory of the user's own that no one else may write into (or, for the private ones, read).
bool owned_and_closed(const std::string& dir, mode_t forbidden) {
  // lstat does not follow a final link, so a link in place of the program's directory is refused.
  struct stat st;
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & forbidden) == 0;
}

bool make_path(const std::string& dir) {
  // Makes each prefix in turn, /a and then /a/b; starting at 1 skips the root's slash.
  for (size_t at = 1; at <= dir.size(); ++at) {
    if (at < dir.size() && dir[at] != '/') continue;
    std::string part = dir.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

std::string u_home_dir() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  passwd pw;
  passwd* found = nullptr;
  char buf[4096];
  // A missing entry also returns 0, with found left null, so both are tested.
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

bool u_user_dir(UserDir which, std::string* path, bool create) {
  std::string base = base_of(which);
  if (base.empty()) return false;
  // Checked before make_path, so nothing is created inside a refused base.
  if (which == UserDir::Runtime && !owned_and_closed(base, 077)) return false;
  std::string dir = base + "/tessaray";
  if (create && !make_path(dir)) return false;
  // A directory others can write into could be swapped under us: not ours to use.
  if (!owned_and_closed(dir, 022)) return false;
  *path = dir;
  return true;
}

bool u_private_dir(std::string* path) {
  return u_user_dir(UserDir::Runtime, path, true) || u_user_dir(UserDir::Cache, path, true);
}
