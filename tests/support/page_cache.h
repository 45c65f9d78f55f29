// How a test file's pages sit in the system's cache.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <string>

// Leaves the file at path cached as single pages, the way a file read a little at a time comes to
// be held: written out, dropped from the cache, then read back one page at a time with the
// system's read-ahead off. False when a step fails.
inline bool cache_as_single_pages(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bool ok = fdatasync(fd) == 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0 &&
            posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM) == 0;
  char page[4096];
  for (off_t at = 0; ok; at += off_t(sizeof page)) {
    const ssize_t n = pread(fd, page, sizeof page, at);
    if (n <= 0) {
      ok = n == 0;
      break;
    }
  }
  close(fd);
  return ok;
}
