#include "core/fs/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/fs/native_path.h"
#include "core/fs/open_beneath.h"
#include "core/hooks.h"

namespace {

WholeFile finish(WholeFile r, WholeFile::Status status, int error = 0) {
  r.status = status;
  r.error = error;
  return r;
}

}  // namespace

const char* u_file_kind(unsigned mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a special file";
}

std::string WholeFile::why() const {
  char text[96];
  switch (status) {
    case kRead:
      return {};
    case kNotRegular:
      return std::string(kind) + ", not a regular file";
    case kTooLarge:
      if (limit >= (size_t{1} << 20) && limit % (size_t{1} << 20) == 0)
        std::snprintf(text, sizeof text, "larger than %zu MiB", limit >> 20);
      else if (limit >= 1024 && limit % 1024 == 0)
        std::snprintf(text, sizeof text, "larger than %zu KiB", limit >> 10);
      else
        std::snprintf(text, sizeof text, "larger than %zu bytes", limit);
      return text;
    case kCannotOpen:
    case kFailed:
      break;
  }
  return std::strerror(error ? error : EIO);
}

namespace {

// Opens the file at path for reading if it is a regular file of at most limit bytes: its
// descriptor (without O_NONBLOCK's effect on a regular file), its size in *size; -1 with *r
// saying why not.
int open_regular(const char* path, size_t limit, WholeFile* out, uint64_t* size) {
  WholeFile& r = *out;
  r.limit = limit;
  char native[kNativePathMax];
  if (!path || !u_native_path(path, native, sizeof native) || !native[0]) {
    r = finish(r, WholeFile::kCannotOpen, path && *path ? ENAMETOOLONG : ENOENT);
    return -1;
  }

  // A look first, so that a device is not even opened (opening one can act on it); then the open
  // without blocking, which a FIFO without a writer would otherwise do, and a second look at what
  // was opened, in case the name was swapped between the two.
  struct stat st;
  int fd = -1;
  if (const char* roots = u_beneath_roots_for(native)) {
    // A confined path makes the same looks on its way below its roots.
    fd = u_open_beneath_any(roots, native, U_BENEATH_READ);
  } else {
    if (stat(native, &st) != 0) {
      r = finish(r, WholeFile::kCannotOpen, errno);
      return -1;
    }
    if (!S_ISREG(st.st_mode)) {
      r.kind = u_file_kind(st.st_mode);
      r = finish(r, WholeFile::kNotRegular);
      return -1;
    }
    fd = open(native, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  if (fd < 0) {
    r = finish(r, WholeFile::kCannotOpen, errno);
    return -1;
  }
  WholeFile::Status status = WholeFile::kRead;
  int error = 0;
  if (fstat(fd, &st) != 0) {
    status = WholeFile::kFailed;
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    r.kind = u_file_kind(st.st_mode);
    status = WholeFile::kNotRegular;
  } else if (uint64_t(st.st_size) > limit) {
    status = WholeFile::kTooLarge;
  }
  r = finish(r, status, error);
  if (status != WholeFile::kRead) {
    close(fd);
    return -1;
  }
  *size = uint64_t(st.st_size);
  return fd;
}

}  // namespace

WholeFile u_read_whole_file(const char* path, size_t limit, std::string* bytes) {
  WholeFile r;
  bytes->clear();
  uint64_t size = 0;
  const int fd = open_regular(path, limit, &r, &size);
  if (fd < 0) return r;
  bytes->reserve(size_t(size));
  WholeFile::Status status = WholeFile::kRead;
  int error = 0;
  char buf[65536];
  while (status == WholeFile::kRead) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      status = WholeFile::kFailed;
      error = errno;
    }
    if (n <= 0) break;
    if (size_t(n) > limit - bytes->size()) {
      status = WholeFile::kTooLarge;  // grew while read
      break;
    }
    bytes->append(buf, size_t(n));
  }
  close(fd);
  if (status != WholeFile::kRead) {
    bytes->clear();
    bytes->shrink_to_fit();
  }
  return finish(r, status, error);
}

FILE* u_open_whole_file(const char* path, size_t limit, std::string* bytes, WholeFile* result) {
  *result = u_read_whole_file(path, limit, bytes);
  if (!*result) return nullptr;
  // An empty file is an empty stream; fmemopen wants a buffer even for none.
  static char none[1];
  FILE* f = fmemopen(bytes->empty() ? none : bytes->data(), bytes->size(), "r");
  if (!f) *result = finish(*result, WholeFile::kFailed, errno);
  return f;
}

FILE* u_fopen_regular(const char* path, size_t limit, WholeFile* result) {
  *result = WholeFile{};
  uint64_t size = 0;
  const int fd = open_regular(path, limit, result, &size);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "rb");
  if (!f) {
    *result = finish(*result, WholeFile::kFailed, errno);
    close(fd);
  }
  return f;
}

FILE* u_fopen_reading(const char* path, size_t limit) {
  WholeFile result;
  FILE* f = u_fopen_regular(path, limit, &result);
  if (!f && (result.status == WholeFile::kNotRegular || result.status == WholeFile::kTooLarge))
    tb_printf("Cannot read \"%s\": %s\n", path, result.why().c_str());
  return f;
}

FILE* u_fopen_regular_writing(const char* path, const char* mode, WholeFile* result) {
  WholeFile& r = *result;
  r = WholeFile{};
  const bool append = mode && mode[0] == 'a';
  if (!mode || (mode[0] != 'w' && !append) || std::strspn(mode + 1, "b") != std::strlen(mode + 1)) {
    r = finish(r, WholeFile::kCannotOpen, EINVAL);
    return nullptr;
  }
  char native[kNativePathMax];
  if (!path || !u_native_path(path, native, sizeof native) || !native[0]) {
    r = finish(r, WholeFile::kCannotOpen, path && *path ? ENAMETOOLONG : ENOENT);
    return nullptr;
  }
  struct stat st;
  int fd = -1;
  if (const char* roots = u_beneath_write_roots_for(native)) {
    // Below its roots the open makes the same looks, and refuses a special file as not allowed:
    // what the name is tells the user why.
    fd = u_open_beneath_any(roots, native, append ? U_BENEATH_APPEND : U_BENEATH_WRITE);
    if (fd < 0) {
      const int error = errno;
      if (error == EPERM && lstat(native, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        r.kind = u_file_kind(st.st_mode);
        r = finish(r, WholeFile::kNotRegular);
      } else {
        r = finish(r, WholeFile::kCannotOpen, error);
      }
      return nullptr;
    }
  } else {
    // A look first, so that a device is not even opened; a missing name is made as a new file.
    if (stat(native, &st) == 0 && !S_ISREG(st.st_mode)) {
      r.kind = u_file_kind(st.st_mode);
      r = finish(r, WholeFile::kNotRegular);
      return nullptr;
    }
    fd = open(native, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (append ? O_APPEND : 0), 0666);
    if (fd < 0) {
      r = finish(r, WholeFile::kCannotOpen, errno);
      return nullptr;
    }
    // What was opened may have replaced what was looked at.
    if (fstat(fd, &st) != 0) {
      r = finish(r, WholeFile::kFailed, errno);
      close(fd);
      return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
      r.kind = u_file_kind(st.st_mode);
      r = finish(r, WholeFile::kNotRegular);
      close(fd);
      return nullptr;
    }
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || (!append && ftruncate(fd, 0) != 0)) {
      r = finish(r, WholeFile::kFailed, errno);
      close(fd);
      return nullptr;
    }
  }
  FILE* f = fdopen(fd, append ? "ab" : "wb");
  if (!f) {
    r = finish(r, WholeFile::kFailed, errno);
    close(fd);
  }
  return f;
}

FILE* u_fopen_writing(const char* path, const char* mode) {
  WholeFile result;
  FILE* f = u_fopen_regular_writing(path, mode, &result);
  if (!f && result.status == WholeFile::kNotRegular) tb_printf("Cannot write \"%s\": %s\n", path, result.why().c_str());
  return f;
}
