#include "core/fs/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

#include "core/errors.h"
#include "core/fs/open_beneath.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"

namespace {

// From this size on, the old file's release is taken off the saving thread.
constexpr off_t kReleaseAwayBytes = off_t(8) << 20;

// The rename drops the old file's last name, and the system then frees its cached pages and its
// blocks before the rename returns: for a scan file of 80 MB that took longer than writing the
// new one. A handle to the old file, taken before the rename, keeps it alive past the rename
// (with no name, so a crash leaves nothing behind: the file system reclaims such a file when it
// is mounted again); closing that handle on a thread of its own frees the file there, while the
// caller goes on. The handle asks for no access to the file, so any file can be held. -1 for a
// small file, one with other names (which the rename does not free) or where no handle is had.
int hold_large_old_file(int dir, const char* name, const struct stat& st) {
#if defined(O_PATH)
  if (st.st_size < kReleaseAwayBytes || st.st_nlink != 1) return -1;
  return openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
#else
  (void)dir, (void)name, (void)st;
  return -1;
#endif
}

void release_in_background(int fd) {
  if (fd < 0) return;
  try {
    std::thread([fd] { close(fd); }).detach();
  } catch (const std::system_error&) {
    close(fd);  // no thread to be had: released here
  }
}

int close_file(FILE* f) { return std::fclose(f); }

// The directory that holds path, opened for looking at and syncing; -1 when it cannot be.
int open_parent(const char* path) {
  const char* slash = std::strrchr(path, '/');
  char dir[kNativePathMax];
  if (!slash) {
    std::strcpy(dir, ".");
  } else if (slash == path) {
    std::strcpy(dir, "/");
  } else {
    std::snprintf(dir, sizeof dir, "%.*s", int(slash - path), path);
  }
  return ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

ReplacingFile::DiskCalls ReplacingFile::disk_calls = {::fsync, close_file, ::renameat};

unsigned ReplacingFile::new_file_mode() {
  // 0666 less the process's umask as it is now, read without changing it (changing it would race
  // with other threads).
  mode_t mask = 022;
  if (FILE* s = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, s))
      if (std::strncmp(line, "Umask:", 6) == 0) {
        mask = mode_t(std::strtoul(line + 6, nullptr, 8));
        break;
      }
    std::fclose(s);
  }
  return unsigned(0666 & ~mask);
}

int ReplacingFile::fail(int error, int result) {
  error_ = error ? error : EIO;
  return result;
}

// Only a regular file is ever replaced: a rename over a device, a FIFO or a socket would put a
// text file in its place (a link to a device in the user's configuration, saved over by a program
// run as root, replaced the device itself).
int ReplacingFile::refuse_special(unsigned mode, int result) {
  special_ = u_file_kind(mode);
  tb_printf("Cannot replace %s: it is %s, not a regular file\n", target_, special_);
  return fail(S_ISDIR(mode) ? EISDIR : EINVAL, result);
}

std::string ReplacingFile::why() const {
  if (error_ == 0) return {};
  if (special_) return std::string(special_) + ", not a regular file";
  return std::strerror(error_);
}

int ReplacingFile::open(const char* path) {
  abandon();
  error_ = 0;
  special_ = nullptr;
  temp_[0] = 0;
  target_[0] = 0;
  char native[kNativePathMax];
  if (!u_native_path(path, native, sizeof native) || !native[0]) {
    if (path) std::snprintf(target_, sizeof target_, "%s", path);
    return fail(path && *path ? ENAMETOOLONG : ENOENT, ERR_CANT_CREATE_FILE);
  }
  // Until the real names are known, the error messages name the file as given and the temporary
  // file it would have had beside it.
  std::strcpy(target_, native);
  name_temp(nullptr);

  struct stat st;
  bool exists = false;
  const char* name = nullptr;  // the target's name in dir_, for a confined path
  if (const char* roots = u_beneath_write_roots_for(native)) {
    // A confined path: the directory is opened below its roots once, and the temporary file is
    // made, looked at and renamed within that very directory, so no link swapped in on the way
    // leads anywhere else. The target itself is never followed.
    std::strcpy(target_, native);
    std::string entry;
    dir_ = u_open_parent_beneath_any(roots, native, &entry);
    if (dir_ < 0) return fail(errno, ERR_CANT_CREATE_FILE);
    if (entry.size() >= sizeof name_) return fail(ENAMETOOLONG, ERR_CANT_CREATE_FILE);
    std::strcpy(name_, entry.c_str());
    name = name_;
    exists = fstatat(dir_, name_, &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(st.st_mode)) return fail(ELOOP, ERR_CANT_CREATE_FILE);
    if (exists && S_ISREG(st.st_mode) && st.st_nlink != 1) return fail(EPERM, ERR_CANT_CREATE_FILE);
  } else if (lstat(native, &st) == 0 && S_ISLNK(st.st_mode)) {
    // Writing through a symbolic link replaces the file it names, as a plain open would.
    char resolved[PATH_MAX];
    if (!realpath(native, resolved)) return fail(errno, ERR_CANT_CREATE_FILE);
    if (std::strlen(resolved) >= sizeof target_) return fail(ENAMETOOLONG, ERR_CANT_CREATE_FILE);
    std::strcpy(target_, resolved);
  } else {
    std::strcpy(target_, native);
  }
  if (!name) exists = stat(target_, &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return refuse_special(st.st_mode, ERR_CANT_CREATE_FILE);
  // A file nobody may write is one the user protected: refused even where the process could
  // override its permissions, since the rename would otherwise replace it silently.
  if (exists && (st.st_mode & 0222) == 0) return fail(EACCES, ERR_CANT_CREATE_FILE);
  if (exists && (name ? faccessat(dir_, name, W_OK, 0) : access(target_, W_OK)) != 0)
    return fail(errno, ERR_CANT_CREATE_FILE);
  mode_t mode = exists ? (st.st_mode & 07777) : new_file_mode();
  uid_ = exists ? long(st.st_uid) : -1;
  gid_ = exists ? long(st.st_gid) : -1;

  if (!name_temp(name)) return fail(ENAMETOOLONG, ERR_CANT_CREATE_FILE);
  if (name) {
    remove_stale_temps(dir_, name);
  } else {
    const char* slash = std::strrchr(target_, '/');
    int d = open_parent(target_);
    if (d >= 0) {
      remove_stale_temps(d, slash ? slash + 1 : target_);
      close(d);
    }
  }
  int fd = hold_temp(name ? make_temp_in_dir() : mkstemp(temp_));
  if (fd < 0) return fail(errno, ERR_CANT_CREATE_FILE);
  temp_made_ = true;
  // The owner first: changing it may clear set-id bits, which the mode then puts back. Neither is
  // possible everywhere (another user's file, a file system without owners); the file is then
  // written with the process's own.
  if (uid_ >= 0 && fchown(fd, uid_t(uid_), gid_t(gid_)) != 0) {
    (void)!fchown(fd, uid_t(-1), gid_t(gid_));
  }
  (void)fchmod(fd, mode);
  file_ = fdopen(fd, "wb");
  if (!file_) {
    int e = errno;
    close(fd);
    remove_temp();
    return fail(e, ERR_CANT_CREATE_FILE);
  }
  return 0;
}

// The temporary file's name: in dir_ for a confined target (name), else beside target_. False
// when it does not fit (temp_ then holds what fits of it, for the messages).
bool ReplacingFile::name_temp(const char* name) {
  int n = 0;
  if (name) {
    n = std::snprintf(temp_, sizeof temp_, ".%s.XXXXXX", name);
  } else {
    const char* slash = std::strrchr(target_, '/');
    int dir_len = slash ? int(slash - target_) + 1 : 0;
    n = std::snprintf(temp_, sizeof temp_, "%.*s.%s.XXXXXX", dir_len, target_, target_ + dir_len);
  }
  return n >= 0 && size_t(n) < sizeof temp_;
}

// mkstemp within dir_: the X's at the end of temp_ become random letters until a name is free.
int ReplacingFile::make_temp_in_dir() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local uint64_t state = uint64_t(getpid()) * 0x9E3779B97F4A7C15u ^ uint64_t(uintptr_t(&state));
  char* x = temp_ + std::strlen(temp_) - 6;
  for (int attempt = 0; attempt < 100; ++attempt) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    state ^= uint64_t(now.tv_nsec) + uint64_t(attempt);
    for (int i = 0; i < 6; ++i) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      x[i] = kLetters[(state >> 33) % (sizeof kLetters - 1)];
    }
    int fd = openat(dir_, temp_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Locks the new temporary file for the time of the save (fd is answered, or -1 as given).
int ReplacingFile::hold_temp(int fd) {
  if (fd < 0) return fd;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EINTR) {
  }
  lock_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  return fd;
}

namespace {

// Whether entry is a temporary file name of a save of name: ".<name>." and six letters or digits.
bool is_temp_name_of(const char* entry, const char* name) {
  const size_t n = std::strlen(name);
  if (entry[0] != '.' || std::strncmp(entry + 1, name, n) != 0 || entry[n + 1] != '.') return false;
  const char* x = entry + n + 2;
  for (int i = 0; i < 6; ++i)
    if (!((x[i] >= 'a' && x[i] <= 'z') || (x[i] >= 'A' && x[i] <= 'Z') || (x[i] >= '0' && x[i] <= '9'))) return false;
  return x[6] == 0;
}

}  // namespace

// The leftovers of earlier saves of name in the directory dir, as the class comment says. Each
// is looked at through a descriptor of its own: its lock tells a save under way, and it is
// removed only while its name still leads to the file looked at.
void ReplacingFile::remove_stale_temps(int dir, const char* name) const {
  int scan = fcntl(dir, F_DUPFD_CLOEXEC, 0);
  DIR* d = scan >= 0 ? fdopendir(scan) : nullptr;
  if (!d) {
    if (scan >= 0) close(scan);
    return;
  }
  const time_t now = std::time(nullptr);
  while (const dirent* e = readdir(d)) {
    if (!is_temp_name_of(e->d_name, name)) continue;
    int fd = openat(dir, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st, again;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1 &&
        now - st.st_mtime >= kStaleSeconds && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dir, e->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_dev == st.st_dev &&
        again.st_ino == st.st_ino && unlinkat(dir, e->d_name, 0) == 0)
      tb_printf("Removed %s, left by an earlier save of %s that did not end\n", e->d_name, name);
    close(fd);
  }
  closedir(d);
}

void ReplacingFile::remove_temp() {
  if (temp_made_) {
    if (dir_ >= 0)
      unlinkat(dir_, temp_, 0);
    else
      unlink(temp_);
    temp_made_ = false;
  }
  release_lock();
}

void ReplacingFile::release_lock() {
  if (lock_ >= 0) close(lock_);
  lock_ = -1;
}

void ReplacingFile::close_dir() {
  if (dir_ >= 0) close(dir_);
  dir_ = -1;
}

bool ReplacingFile::set_mode(unsigned mode) {
  if (!file_) return false;
  if (fchmod(fileno(file_), mode_t(mode)) == 0) return true;
  error_ = errno;
  return false;
}

int ReplacingFile::commit(bool sync) {
  if (!file_) return fail(EBADF, ERR_CANT_WRITE_FILE);
  int e = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_))
    e = errno ? errno : EIO;
  else if (sync && disk_calls.fsync(fileno(file_)) != 0)
    e = errno;
  errno = 0;
  if (disk_calls.fclose(file_) != 0 && e == 0) e = errno ? errno : EIO;
  file_ = nullptr;
  // The target may have been replaced by a special file since it was looked at.
  struct stat st;
  const bool in_dir = dir_ >= 0;
  const int dir = in_dir ? dir_ : AT_FDCWD;
  const char* name = in_dir ? name_ : target_;
  const bool old_exists =
      e == 0 && fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (old_exists && !S_ISREG(st.st_mode)) {
    remove_temp();
    close_dir();
    return refuse_special(st.st_mode, ERR_CANT_WRITE_FILE);
  }
  const int old_file = old_exists ? hold_large_old_file(dir, name, st) : -1;
  if (e == 0 && disk_calls.renameat(dir, temp_, dir, name) == 0) {
    release_in_background(old_file);
    temp_made_ = false;
    release_lock();
    if (sync) sync_directory();
    close_dir();
    return 0;
  }
  if (e == 0) e = errno;
  if (old_file >= 0) close(old_file);
  remove_temp();
  close_dir();
  return fail(e, ERR_CANT_WRITE_FILE);
}

// The rename itself reaches the disk only with the directory; a failure here loses nothing that
// was not already safe, so it is not reported.
void ReplacingFile::sync_directory() const {
  if (dir_ >= 0) {
    (void)fsync(dir_);
    return;
  }
  int fd = open_parent(target_);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
}

void ReplacingFile::abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
    remove_temp();
  }
  release_lock();
  close_dir();
}

int u_replace_file_bytes(const char* path, const void* data, size_t size, int* error, size_t* written) {
  ReplacingFile out;
  int err = out.open(path);
  int why = out.error();
  if (written) *written = 0;
  if (err == 0) {
    const bool whole = (size == 0 || std::fwrite(data, 1, size, out.file()) == size) && std::fflush(out.file()) == 0;
    if (!whole) why = errno ? errno : EIO;
    // What the file took: a write cut short by the disk or a size limit leaves part of it there.
    struct stat st;
    if (written && fstat(fileno(out.file()), &st) == 0) *written = size_t(st.st_size);
    err = whole ? out.commit() : ERR_CANT_WRITE_FILE;
    if (whole && err) why = out.error();
  }
  if (error) *error = err ? why : 0;
  return err;
}
