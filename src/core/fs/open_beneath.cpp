#include "core/fs/open_beneath.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/fs/native_path.h"

namespace {

using Parts = std::vector<std::string>;

// The components of a path made absolute, "." dropped; false when one is "..".
bool Components(const char* path, Parts* out) {
  std::string full = path;
  if (full.empty()) return false;
  if (full[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return false;
    full = std::string(cwd) + "/" + full;
  }
  out->clear();
  size_t at = 0;
  while (at <= full.size()) {
    size_t end = full.find('/', at);
    if (end == std::string::npos) end = full.size();
    std::string part = full.substr(at, end - at);
    if (part == "..") return false;
    if (!part.empty() && part != ".") out->push_back(part);
    at = end + 1;
  }
  return true;
}

bool StartsWith(const Parts& path, const Parts& root) {
  if (path.size() <= root.size()) return false;
  for (size_t i = 0; i < root.size(); ++i)
    if (path[i] != root[i]) return false;
  return true;
}

void KeepErrno(int fd) {
  int saved = errno;
  close(fd);
  errno = saved;
}

// The directory that holds the file, opened component by component below root, and the file's
// name in it; -1 with errno when the path lies elsewhere or passes through a link.
int OpenParent(const char* root, const char* path, std::string* name) {
  Parts wanted;
  if (!root || !*root || !path || !Components(path, &wanted)) {
    errno = EXDEV;
    return -1;
  }
  // The root as written and as the system resolves it (a configured root may be reached through a
  // link of its own; that link is the configuration's, not the client's).
  Parts written, resolved;
  char real[PATH_MAX];
  const bool hasWritten = Components(root, &written);
  const bool hasResolved = realpath(root, real) && Components(real, &resolved);
  size_t depth = 0;
  if (hasWritten && StartsWith(wanted, written))
    depth = written.size();
  else if (hasResolved && StartsWith(wanted, resolved))
    depth = resolved.size();
  else {
    errno = EXDEV;
    return -1;
  }
  int dir = open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  for (size_t i = depth; i + 1 < wanted.size(); ++i) {
    int next = openat(dir, wanted[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      // A link where a directory should be reads as ENOTDIR with O_DIRECTORY: name it a link.
      struct stat st;
      if (errno == ENOTDIR && fstatat(dir, wanted[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        errno = ELOOP;
      KeepErrno(dir);
      return -1;
    }
    close(dir);
    dir = next;
  }
  *name = wanted.back();
  return dir;
}

bool Acceptable(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1; }

}  // namespace

int u_open_beneath(const char* root, const char* path, u_beneath_mode mode) {
  std::string name;
  int dir = OpenParent(root, path, &name);
  if (dir < 0) return -1;
  // A look first, so that a device is not even opened (opening one can act on it); what is opened
  // is looked at again below.
  struct stat seen;
  if (fstatat(dir, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(seen.st_mode)) {
    close(dir);
    errno = S_ISLNK(seen.st_mode) ? ELOOP : EPERM;
    return -1;
  }
  // Never blocks on a FIFO or a device; nothing is emptied before the checks.
  int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  flags |= mode == U_BENEATH_READ ? O_RDONLY : O_WRONLY | O_CREAT;
  if (mode == U_BENEATH_APPEND) flags |= O_APPEND;
  int fd = openat(dir, name.c_str(), flags, 0666);
  KeepErrno(dir);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    KeepErrno(fd);
    return -1;
  }
  if (!Acceptable(st)) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
      (mode == U_BENEATH_WRITE && ftruncate(fd, 0) != 0)) {
    KeepErrno(fd);
    return -1;
  }
  return fd;
}

int u_check_beneath(const char* root, const char* path) {
  std::string name;
  int dir = OpenParent(root, path, &name);
  if (dir < 0) return -1;
  struct stat st;
  int r = fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
  KeepErrno(dir);
  if (r != 0) return errno == ENOENT ? 0 : -1;
  if (S_ISLNK(st.st_mode)) {
    errno = ELOOP;
    return -1;
  }
  if (!Acceptable(st)) {
    errno = EPERM;
    return -1;
  }
  return 0;
}

namespace {

// Tries each root of a ':' list in turn: the first answer that is not "elsewhere" (EXDEV) stands.
template <class Try>
int OnAnyRoot(const char* roots, Try attempt) {
  const std::string list = roots ? roots : "";
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string root = list.substr(start, end - start);
    start = end + 1;
    if (root.empty()) continue;
    int r = attempt(root.c_str());
    if (r >= 0 || errno != EXDEV) return r;
  }
  errno = EXDEV;
  return -1;
}

thread_local u_beneath_scope* t_innermost = nullptr;

}  // namespace

int u_open_beneath_any(const char* roots, const char* path, u_beneath_mode mode) {
  return OnAnyRoot(roots, [&](const char* root) { return u_open_beneath(root, path, mode); });
}

int u_check_beneath_any(const char* roots, const char* path) {
  return OnAnyRoot(roots, [&](const char* root) { return u_check_beneath(root, path); });
}

FILE* u_fopen_beneath_any(const char* roots, const char* path, const char* mode) {
  if (!mode || std::strchr(mode, '+') || !*mode || !std::strchr("rwa", mode[0])) {
    errno = EPERM;
    return nullptr;
  }
  const u_beneath_mode how = mode[0] == 'w' ? U_BENEATH_WRITE : mode[0] == 'a' ? U_BENEATH_APPEND : U_BENEATH_READ;
  int fd = u_open_beneath_any(roots, path, how);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, mode);
  if (!f) KeepErrno(fd);
  return f;
}

int u_open_parent_beneath_any(const char* roots, const char* path, std::string* name) {
  return OnAnyRoot(roots, [&](const char* root) { return OpenParent(root, path, name); });
}

u_beneath_scope::u_beneath_scope(const char* roots, const char* path) : outer_(t_innermost) {
  char native[kNativePathMax];
  active_ = roots && path && u_native_path(path, native, sizeof native);
  if (!active_) return;
  roots_ = roots;
  path_ = native;
  t_innermost = this;
}

u_beneath_scope::~u_beneath_scope() {
  if (active_) t_innermost = outer_;
}

const char* u_beneath_roots_for(const char* path) {
  if (!t_innermost || !path) return nullptr;
  for (const u_beneath_scope* s = t_innermost; s; s = s->outer_)
    if (s->path_ == path) return s->roots_.c_str();
  return nullptr;
}

namespace {
thread_local u_beneath_writes_scope* t_writes = nullptr;
}  // namespace

u_beneath_writes_scope::u_beneath_writes_scope(const char* roots) : outer_(t_writes), active_(roots != nullptr) {
  if (!active_) return;
  roots_ = roots;
  t_writes = this;
}

u_beneath_writes_scope::~u_beneath_writes_scope() {
  if (active_) t_writes = outer_;
}

const char* u_beneath_write_roots_for(const char* path) {
  if (const char* roots = u_beneath_roots_for(path)) return roots;
  return t_writes && path ? t_writes->roots_.c_str() : nullptr;
}
