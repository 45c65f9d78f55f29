// The read-only registry: string values kept in an initialisation file under the user's
// configuration directory ($XDG_CONFIG_HOME/tessaray/registry.ini, else
// $HOME/.config/tessaray/registry.ini). A key is a section named by its root and sub-key, for
// example "[HKEY_CURRENT_USER\Software\Quor Corporation\Tessaray]", and each value a line
// "Name=text" in it; names compare without regard to case, as registry names do.
#pragma once
#include <cstddef>

enum reg_root : int {
  REG_HKEY_CLASSES_ROOT = 0,
  REG_HKEY_CURRENT_USER = 1,
  REG_HKEY_LOCAL_MACHINE = 2,
  REG_HKEY_USERS = 3,
};

// The file's path into out; false when no home directory is known or the path does not fit.
bool reg_file_path(char* out, size_t size);

// True and the value copied when the key has the value and it fits size - 1 characters; false
// otherwise (out is then emptied; a value that does not fit is not cut).
bool reg_read_string(reg_root root, const char* sub_key, const char* name, char* out, size_t size);
