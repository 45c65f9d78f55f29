/*
 * Looks up string values in one per-user file, with the root's name and the sub-key joined into a
 * section name. The path is worked out afresh for each read, so a change of environment takes
 * effect at the next call. Every failure leaves the output an empty string, provided there is a
 * buffer to write to.
 */
#include "core/system/registry.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/fs/user_dirs.h"
#include "core/system/ini_profile.h"

namespace {

const char* root_name(reg_root root) {
  switch (root) {
    case REG_HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case REG_HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case REG_HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case REG_HKEY_USERS: return "HKEY_USERS";
  }
  // Reached by a number cast to reg_root that is none of the four; the reader then refuses the
  // request.
  return nullptr;
}

}  // namespace

bool reg_file_path(char* out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  std::string dir;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute path counts; an empty or relative one is ignored in favour of the home
  // directory.
  if (xdg && xdg[0] == '/') {
    dir = xdg;
  } else {
    std::string home = u_home_dir();
    if (home.empty()) return false;
    dir = home + "/.config";
  }
  int n = std::snprintf(out, size, "%s/tessaray/registry.ini", dir.c_str());
  // snprintf answers the length it needed, so n equal to size already means the last character was
  // cut.
  if (n < 0 || size_t(n) >= size) {
    out[0] = 0;
    return false;
  }
  return true;
}

bool reg_read_string(reg_root root, const char* sub_key, const char* name, char* out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  const char* rn = root_name(root);
  if (!rn || !sub_key || !name) return false;
  char path[4096];
  if (!reg_file_path(path, sizeof path)) return false;
  std::string section = std::string(rn) + "\\" + sub_key;
  if (ini_lookup(path, section.c_str(), name, out, size) == INI_FOUND) return true;
  // Drops whatever the failed lookup may have left.
  out[0] = 0;
  return false;
}
