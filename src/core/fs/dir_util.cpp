/*
 * Tests, creates and empties directories. Creation walks the path from its root or the current
 * directory and makes each level that is missing. Removal is a mutual recursion: remove_contents
 * lists the matching names and passes each to remove_entry, which calls it back for a
 * sub-directory before removing that. Both bring the separators to single "/" characters first,
 * and errno values are turned into the library's error numbers.
 */
#include "core/fs/dir_util.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fs/volume_path.h"
#include "core/hooks.h"
#include "core/text/wide_mark.h"
#include "core/text/wide_text.h"

namespace {

// The narrow form of a narrow or marked wide path; false when it does not fit.
bool narrow_path(const char* path, std::string& out) {
  if (!path || !*path) return false;
  if (!u_text_is_wide(path)) {
    out = path;
    return true;
  }
  std::u16string w;
  // The text starts after the two-byte mark. Units are copied out with memcpy because the bytes
  // may not be aligned for char16_t.
  for (const char* p = path + 2;; p += 2) {
    char16_t u;
    std::memcpy(&u, p, sizeof u);
    if (!u || w.size() > 4096) break;
    w.push_back(u);
  }
  char buf[4096 * 3 + 1];
  if (u_wide_to_utf8(w.c_str(), buf, sizeof buf) == 0) return false;
  out = buf;
  return !out.empty();
}

// "a\\b//c/" becomes "a/b/c/": a run of separators shrinks to one, and a trailing one stays.
std::string normalise(const char* path) {
  std::string s;
  for (const char* p = path; *p; ++p) {
    char c = *p == '\\' ? '/' : *p;
    if (c == '/' && !s.empty() && s.back() == '/') continue;
    s.push_back(c);
  }
  return s;
}

int remove_contents(const std::string& dir, const char* pattern);

int remove_entry(const std::string& path) {
  struct stat st;
  // lstat, not stat: a link to a directory must be unlinked as an entry, or the recursion would
  // empty the directory it points to.
  if (lstat(path.c_str(), &st) != 0) return ERR_INVALID_PARAM;
  if (S_ISDIR(st.st_mode)) {
    // The caller's pattern picks entries at the top level only; a sub-directory that matches loses
    // all its contents, names with a leading dot included.
    if (int e = remove_contents(path, "*")) return e;
    if (rmdir(path.c_str()) == 0) return 0;
    switch (errno) {
      case ENOENT: return ERR_INVALID_PARAM;
      case EACCES: case EPERM: case EBUSY: case EROFS: return ERR_DIR_IN_USE;
      case ENOTEMPTY: case EEXIST: return ERR_DIR_NOT_EMPTY;
      default: return ERR_UNKNOWN;
    }
  }
  if (unlink(path.c_str()) == 0) return 0;
  switch (errno) {
    case ENOENT: return ERR_INVALID_PARAM;
    case EACCES: case EPERM: case EROFS: return ERR_FILE_READ_ONLY;
    default: return ERR_UNKNOWN;
  }
}

int remove_contents(const std::string& dir, const char* pattern) {
  DIR* d = opendir(dir.c_str());
  if (!d) return errno == ENOENT || errno == ENOTDIR ? 0 : errno == EINVAL ? ERR_INVALID_PARAM
                                                                          : ERR_UNKNOWN;
  // The names are collected and the directory closed before anything is deleted, so deletions do
  // not disturb the reading and a deep tree does not pile up open directories.
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (fnmatch(pattern, e->d_name, 0) == 0) names.push_back(e->d_name);
  }
  closedir(d);
  for (const std::string& n : names)
    if (int e = remove_entry(dir + "/" + n)) return e;
  return 0;
}

}  // namespace

bool u_file_status(const char* path) {
  std::string p;
  struct stat st;
  return narrow_path(path, p) && stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool u_dir_status(const char* path) {
  struct stat st;
  return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int u_make_dir_path(const char* path) {
  if (!path || !*path) return ERR_CANT_CREATE_DIR;
  if (std::strlen(path) > size_t(kMakeDirPathMax)) {
    tb_printf("u_make_dir_path: path longer than %d characters: %s\n", kMakeDirPathMax, path);
    return ERR_CANT_CREATE_DIR;
  }
  std::string p = normalise(path);
  std::string built;
  size_t i = 0;
  char root[8];
  if (u_path_root(p.c_str(), root, sizeof root)) {
    if (u_check_volume(p.c_str()) != 0) return ERR_CANT_CREATE_DIR;
    built.push_back('/');
    i = p.find('/') + 1;
  }
  bool creating = false;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string component = p.substr(i, j - i);
    i = j + 1;
    if (component.empty()) continue;
    if (!built.empty() && built.back() != '/') built += '/';
    built += component;
    // Once one level is missing, those below it are too, so the test is skipped from there on. For
    // "/data/run/7" with only /data present, /data is passed over and the other two are created.
    // Levels already made stay when a later one fails.
    if (!creating && u_dir_status(built.c_str())) continue;
    creating = true;
    if (u_create_directory(built.c_str()) != 0) return ERR_CANT_CREATE_DIR;
  }
  return 0;
}

int u_remove_dir_contents(const char* directory, const char* pattern) {
  if (!directory || !*directory || !pattern || !*pattern) return ERR_INVALID_PARAM;
  if (std::strlen(directory) > size_t(kRemoveDirPathMax)) return ERR_INVALID_PARAM;
  std::string dir = normalise(directory);
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // fnmatch would ask for a real dot in "*.*" and pass over a name such as "readme".
  return remove_contents(dir, std::strcmp(pattern, "*.*") == 0 ? "*" : pattern);
}
