// The user's own directories for the program, after the XDG base-directory rules: each is the
// environment's directory (an absolute path) or its default under the home directory, followed by
// "/tessaray". The program never falls back to the current directory or a shared one.
#pragma once
#include <string>

enum class UserDir {
  Config,   // $XDG_CONFIG_HOME, else ~/.config: settings and the FFT configuration
  Data,     // $XDG_DATA_HOME, else ~/.local/share: the default working directory
  State,    // $XDG_STATE_HOME, else ~/.local/state: logs when nothing better is at hand
  Cache,    // $XDG_CACHE_HOME, else ~/.cache: the runtime files when there is no runtime directory
  Runtime,  // $XDG_RUNTIME_DIR only, and only when it is the user's own and closed to others
};

// The user's home directory: $HOME when absolute, else the password database's; empty when
// neither is known.
std::string u_home_dir();

// The directory into *path; with create set it is made (mode 0700, parents as needed) when
// missing. False when no such directory is known, it cannot be made, or it is not a directory
// owned by the user that others cannot write into (the runtime base must be closed to others).
bool u_user_dir(UserDir which, std::string* path, bool create);
// The user's private directory for short-lived files (locks, files printed and removed): the
// runtime directory, else the program's directory in the user's cache; made when missing.
bool u_private_dir(std::string* path);
