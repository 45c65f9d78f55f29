/*
 * Answers path questions for a file system with the single root "/" and creates directories. The
 * volume check takes its root from u_path_root, so what follows the first separator has no
 * influence on it. The relative form is worked out on text: components splits the current
 * directory and the path, and copy_out delivers the result whole or, when it does not fit, as an
 * empty string. Nothing is kept between calls, but the relative form depends on the process's
 * current directory.
 */
#include "core/fs/volume_path.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool is_sep(char c) { return c == '/' || c == '\\'; }

bool copy_out(const std::string& s, char* out, size_t size) {
  if (!out || size == 0) return false;
  if (s.size() >= size) {
    out[0] = 0;
    return false;
  }
  std::memcpy(out, s.c_str(), s.size() + 1);
  return true;
}

// The components of an absolute path with "." dropped and ".." applied.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && is_sep(path[i])) ++i;
    size_t j = i;
    while (j < path.size() && !is_sep(path[j])) ++j;
    std::string c = path.substr(i, j - i);
    if (c == "..") {
      // A ".." at the root drops nothing, so "/../a" gives the one component "a".
      if (!parts.empty()) parts.pop_back();
    } else if (!c.empty() && c != ".") {
      parts.push_back(c);
    }
    i = j;
  }
  return parts;
}

}  // namespace

int u_logical_drives(int buffer_length, char* buffer) {
  if (!buffer || buffer_length < 3) return 0;
  // Three bytes are copied, "/" and two zeros (the string's end and the list's end), hence the
  // minimum length of 3 and the answer 2.
  std::memcpy(buffer, "/\0", 3);
  return 2;
}

int u_path_root(const char* path, char* root, size_t size) {
  if (root && size) root[0] = 0;
  if (!path || !root || size < 2) return 0;
  while (*path == ' ' || *path == '\t') ++path;
  if (!is_sep(*path)) return 0;
  std::memcpy(root, "/", 2);
  return 1;
}

int u_check_volume(const char* path) {
  char root[8];
  if (!u_path_root(path, root, sizeof root)) return 2;
  struct statvfs st;
  if (statvfs(root, &st) == 0) return 0;
  switch (errno) {
    case EMFILE: case ENFILE: return 23;
    case EACCES: case EPERM: return 13;
    case ENODEV: case ENXIO: return 19;
    case EIO: case EAGAIN: return 1112;
    default: return 2;
  }
}

int u_relative_path(const char* path, char* text, size_t size) {
  if (text && size) text[0] = 0;
  if (!path || !text || size == 0) return 0;
  std::string p = path;
  size_t sep = p.find_last_of("/\\");
  std::string name = sep == std::string::npos ? p : p.substr(sep + 1);
  if (name.empty()) return 0;
  if (sep == std::string::npos) return copy_out(name, text, size) ? 1 : 0;

  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return copy_out(p, text, size) ? 1 : 0;
  std::string dir = p.substr(0, sep + 1);
  std::string here = std::string(cwd) + (std::strcmp(cwd, "/") == 0 ? "" : "/");
  if (dir == here) return copy_out(name, text, size) ? 1 : 0;

  std::string best = p;
  if (is_sep(p[0])) {
    std::vector<std::string> from = components(cwd), to = components(p);
    // The path's last component stays out of the common part, so that rel ends in a name. From
    // /home/u/data, /home/u/maps/a.dat shares 2 components and becomes ../maps/a.dat, which wins
    // with 13 characters against 18.
    size_t common = 0;
    while (common < from.size() && common + 1 < to.size() && from[common] == to[common]) ++common;
    std::string rel;
    for (size_t i = common; i < from.size(); ++i) rel += "../";
    for (size_t i = common; i < to.size(); ++i) rel += to[i] + (i + 1 < to.size() ? "/" : "");
    if (rel.size() < p.size()) best = rel;
  }
  return copy_out(best, text, size) ? 1 : 0;
}

// Makes one level only: a missing parent gives -1.
int u_create_directory(const char* path) {
  if (!path || !*path) return -1;
  if (mkdir(path, 0777) == 0) return 0;
  return errno == EEXIST ? 17 : -1;
}
