/*
 * Turns a path into UTF-8 before it is opened, and measures what is left in a stream. u_fopen
 * looks up the calling thread's confinement by the converted spelling, because the scopes store
 * paths in that form.
 */
#include "core/fs/native_path.h"

#include <sys/stat.h>

#include <cstring>

#include "core/fs/open_beneath.h"
#include "core/text/wide_mark.h"
#include "core/text/wide_text.h"

namespace {

// Copies the bytes because a char pointer need not be aligned for a 16-bit read.
char16_t unit_at(const char* p) {
  char16_t u;
  std::memcpy(&u, p, sizeof u);
  return u;
}

}  // namespace

bool u_native_path(const char* path, char* out, int out_size) {
  if (!path || out_size < 1) return false;
  if (!u_text_is_wide(path)) {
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
      uint32_t lo = unit_at(p + 2);
      if (lo < 0xDC00 || lo >= 0xE000) return false;
      // The pair D83D DE00 gives 10000 + F400 + 200 = 1F600, all in hex. A high half at the end of
      // the text meets the zero unit as its partner and is refused above.
      u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
      p += 2;
    } else if (u >= 0xDC00 && u < 0xE000) {
      return false;
    }
    char bytes[4];
    int n = u_utf8_encode(u, bytes);
    // Equality fails too, which keeps one byte for the terminator.
    if (at + n >= out_size) return false;
    std::memcpy(out + at, bytes, size_t(n));
    at += n;
  }
  out[at] = 0;
  return true;
}

FILE* u_fopen(const char* path, const char* mode) {
  char native[kNativePathMax];
  if (!u_native_path(path, native, sizeof native)) return nullptr;
  const bool writes = mode && std::strpbrk(mode, "wa+");
  const char* roots = writes ? u_beneath_write_roots_for(native) : u_beneath_roots_for(native);
  if (!roots) return std::fopen(native, mode);
  // A confined path: opened below its roots, only for reading, writing or appending.
  return u_fopen_beneath_any(roots, native, mode);
}

int64_t u_stream_remaining(FILE* f) {
  long at = std::ftell(f);
  if (at < 0) return -1;
  struct stat st;
  int fd = fileno(f);
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return int64_t(st.st_size) - at;
  // Streams without a regular file behind them, such as memory streams, are measured by seeking to
  // the end and back.
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(f);
  std::fseek(f, at, SEEK_SET);
  return end < 0 ? -1 : int64_t(end) - at;
}
