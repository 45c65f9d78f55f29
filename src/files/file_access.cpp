/*
 * Turns narrow or wide paths into UTF-8, opens files by them, and replaces files through a
 * temporary one. df_native_path is the first step of both df_fopen and ReplacingFile::open. A
 * ReplacingFile is driven as open, writing to file(), then commit; abandon, which the destructor
 * calls, drops a save that was not committed.
 */
#include "files/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"

namespace {

bool put_utf8(uint32_t cp, char* out, int out_size, int* at) {
  char buf[4];
  int n;
  if (cp < 0x80) {
    buf[0] = char(cp);
    n = 1;
  } else if (cp < 0x800) {
    buf[0] = char(0xC0 | (cp >> 6));
    buf[1] = char(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    buf[0] = char(0xE0 | (cp >> 12));
    buf[1] = char(0x80 | ((cp >> 6) & 0x3F));
    buf[2] = char(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    buf[0] = char(0xF0 | (cp >> 18));
    buf[1] = char(0x80 | ((cp >> 12) & 0x3F));
    buf[2] = char(0x80 | ((cp >> 6) & 0x3F));
    buf[3] = char(0x80 | (cp & 0x3F));
    n = 4;
  }
  // The >= keeps one byte free for the terminator that df_native_path adds.
  if (*at + n >= out_size) return false;
  std::memcpy(out + *at, buf, size_t(n));
  *at += n;
  return true;
}

uint16_t unit_at(const char* p) {
  uint16_t u;
  // Copied because a char path need not be aligned for 16-bit access.
  std::memcpy(&u, p, 2);
  return u;
}

// The permission bits a plain fopen would give a new file: 0666 less the process's umask, read
// without changing it (changing it would race with other threads).
mode_t new_file_mode() {
  static const mode_t mode = [] {
    // Used when the status file gives no answer: 0666 & ~022 is 0644.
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
    return mode_t(0666 & ~mask);
  }();
  return mode;
}

}  // namespace

bool df_native_path(const char* path, char* out, int out_size) {
  if (!path || out_size < 1) return false;
  // An empty path may be a single byte long, so its second byte is not read.
  uint16_t first = path[0] ? unit_at(path) : 0;
  if (first != 0xFEFF && first != 0xFFFE) {
    size_t n = std::strlen(path);
    if (n >= size_t(out_size)) return false;
    std::memcpy(out, path, n + 1);
    return true;
  }
  int at = 0;
  for (const char* p = path + 2;; p += 2) {
    uint32_t u = unit_at(p);
    if (u == 0) break;
    if (u >= 0xD800 && u < 0xDC00) {
      // A high surrogate at the end pairs with the zero unit and fails the range test, so nothing
      // past the end is read. 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      uint32_t lo = unit_at(p + 2);
      if (lo < 0xDC00 || lo >= 0xE000) return false;
      u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
      p += 2;
    } else if (u >= 0xDC00 && u < 0xE000) {
      return false;
    }
    if (!put_utf8(u, out, out_size, &at)) return false;
  }
  out[at] = 0;
  return true;
}

FILE* df_fopen(const char* path, const char* mode) {
  char native[kDfPathMax];
  if (!df_native_path(path, native, sizeof native)) return nullptr;
  return std::fopen(native, mode);
}

int64_t df_stream_remaining(FILE* f) {
  long at = std::ftell(f);
  if (at < 0) return -1;
  struct stat st;
  int fd = fileno(f);
  // A regular file answers without moving the stream; anything else is sought to its end and back.
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return int64_t(st.st_size) - at;
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(f);
  std::fseek(f, at, SEEK_SET);
  return end < 0 ? -1 : int64_t(end) - at;
}

int ReplacingFile::open(const char* path) {
  abandon();
  char native[kDfPathMax];
  if (!df_native_path(path, native, sizeof native) || !native[0]) return ERR_CANT_CREATE_FILE;

  // Writing through a symbolic link replaces the file it names, as a plain open would.
  struct stat st;
  if (lstat(native, &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    // realpath needs an existing file, so a link to nothing is refused.
    if (!realpath(native, resolved) || std::strlen(resolved) >= sizeof target_)
      return ERR_CANT_CREATE_FILE;
    std::strcpy(target_, resolved);
  } else {
    std::strcpy(target_, native);
  }
  bool exists = stat(target_, &st) == 0;
  // rename asks only for rights on the directory, so a write-protected file has to be refused
  // here.
  if (exists && (S_ISDIR(st.st_mode) || access(target_, W_OK) != 0)) return ERR_CANT_CREATE_FILE;
  mode_t mode = exists ? (st.st_mode & 07777) : new_file_mode();

  const char* slash = std::strrchr(target_, '/');
  int dir_len = slash ? int(slash - target_) + 1 : 0;
  // The same directory, because rename cannot cross file systems: "/data/a.xyz" gives
  // "/data/.a.xyz.XXXXXX".
  int n = std::snprintf(temp_, sizeof temp_, "%.*s.%s.XXXXXX", dir_len, target_,
                        target_ + dir_len);
  if (n < 0 || size_t(n) >= sizeof temp_) return ERR_CANT_CREATE_FILE;
  int fd = mkstemp(temp_);
  if (fd < 0) return ERR_CANT_CREATE_FILE;
  // mkstemp gives the file mode 0600, so the intended bits are set before anything is written.
  fchmod(fd, mode);
  file_ = fdopen(fd, "wb");
  if (!file_) {
    close(fd);
    unlink(temp_);
    return ERR_CANT_CREATE_FILE;
  }
  return 0;
}

int ReplacingFile::commit() {
  if (!file_) return ERR_CANT_WRITE_FILE;
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  // fclose stands first so that it runs even after a failed flush.
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok && std::rename(temp_, target_) == 0) return 0;
  unlink(temp_);
  return ERR_CANT_WRITE_FILE;
}

void ReplacingFile::abandon() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  unlink(temp_);
}
