/*
 * Splits path strings at their separator, with a narrow and a wide function for each half. The
 * templates find the split and trim the suffix for both widths. The directory functions answer
 * from fixed thread-local buffers and ask for the current directory when nothing separates the
 * path; the name functions allocate each answer and leave it with a thread-local LastResult.
 */
#include "core/fs/path_util.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/hooks.h"
#include "core/text/wide_mark.h"
#include "core/text/wide_text.h"

namespace {

constexpr size_t kMaxDir = 260;

// Index of the separator, or -1.
template <typename Ch>
long separator(const Ch* path, size_t n) {
  // Both kinds are tracked because a slash wins wherever it stands: a\b/c\d splits at index 3, not
  // at the later backslash.
  long slash = -1, back = -1;
  for (size_t i = 0; i < n; ++i) {
    if (path[i] == Ch('/')) slash = long(i);
    else if (path[i] == Ch('\\')) back = long(i);
  }
  return slash >= 0 ? slash : back;
}

// The current directory as UTF-8 bytes; false when it cannot be read.
bool current_dir(char (&buf)[PATH_MAX + 1]) { return getcwd(buf, sizeof buf) != nullptr; }

// UTF-8 to UTF-16; a byte that does not start a valid sequence stands for itself.
size_t utf8_to_utf16(const char* in, char16_t* out, size_t cap) {
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  size_t n = 0;
  while (*p) {
    unsigned c = *p, len = 0;
    if (c >= 0xC2 && c <= 0xDF) c &= 0x1F, len = 1;
    else if (c >= 0xE0 && c <= 0xEF) c &= 0x0F, len = 2;
    else if (c >= 0xF0 && c <= 0xF4) c &= 0x07, len = 3;
    // The loop stops at the first byte that is no continuation, the terminating zero included, so
    // a sequence cut short is not read past the end.
    unsigned k = 0;
    while (k < len && (p[1 + k] & 0xC0) == 0x80) c = (c << 6) | (p[1 + k++] & 0x3F);
    if (k < len) c = *p, len = 0;
    p += 1 + len;
    // Above 0xFFFF a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, giving 0xD83D and
    // 0xDE00.
    if (c >= 0x10000) {
      if (n + 2 > cap) return cap + 1;
      c -= 0x10000;
      out[n++] = char16_t(0xD800 + (c >> 10));
      out[n++] = char16_t(0xDC00 + (c & 0x3FF));
    } else {
      if (n + 1 > cap) return cap + 1;
      out[n++] = char16_t(c);
    }
  }
  return n;
}

// Owns the last answer of a per-thread "released at the next call" result.
template <typename Ch>
struct LastResult {
  Ch* text = nullptr;
  // Takes ownership of t, which must come from malloc or be null.
  void reset(Ch* t) {
    std::free(text);
    text = t;
  }
  ~LastResult() { std::free(text); }
};

template <typename Ch>
size_t name_length_without_suffix(const Ch* name, size_t n, const Ch* suffix) {
  if (!suffix) return n;
  size_t s = std::char_traits<Ch>::length(suffix);
  // The length test comes first, or name + n - s would point before the name. For scan.txt and
  // .txt the result is 8 - 4 = 4.
  if (s > n || std::memcmp(name + n - s, suffix, s * sizeof(Ch)) != 0) return n;
  return n - s;
}

}  // namespace

const char* getdirname(const char* path) {
  thread_local char buffer[kMaxDir + 1];
  buffer[0] = 0;
  if (!path) return buffer;
  size_t n = std::strlen(path);
  long sep = separator(path, n);
  if (sep < 0) {
    char cwd[PATH_MAX + 1];
    if (!current_dir(cwd)) {
      tb_printf("getdirname: getcwd failed\n");
      return buffer;
    }
    if (std::strlen(cwd) <= kMaxDir) std::strcpy(buffer, cwd);
    return buffer;
  }
  if (size_t(sep) <= kMaxDir) {
    std::memcpy(buffer, path, size_t(sep));
    buffer[sep] = 0;
  }
  return buffer;
}

const char16_t* getdirnameW(const char16_t* path) {
  // Room for a marker in front of 260 characters.
  thread_local char16_t buffer[kMaxDir + 2];
  buffer[0] = 0;
  if (!path) return buffer;
  size_t mark = u_is_wide_mark(path[0]) ? 1 : 0;
  const char16_t* text = path + mark;
  size_t n = u_wcslen(text);
  long sep = separator(text, n);
  if (sep < 0) {
    char cwd[PATH_MAX + 1];
    if (!current_dir(cwd)) {
      tb_printf("getdirnameW: _wgetcwd failed\n");
      return buffer;
    }
    size_t m = utf8_to_utf16(cwd, buffer + mark, kMaxDir);
    // A count of cap + 1 means overflow; part of the text is already in the buffer by then, so the
    // answer is emptied again.
    if (m > kMaxDir) {
      buffer[0] = 0;
      return buffer;
    }
    if (mark) buffer[0] = path[0];
    buffer[mark + m] = 0;
    return buffer;
  }
  if (size_t(sep) <= kMaxDir) {
    std::memcpy(buffer, path, (mark + size_t(sep)) * sizeof(char16_t));
    buffer[mark + size_t(sep)] = 0;
  }
  return buffer;
}

char* getbasename(const char* path, const char* suffix) {
  thread_local LastResult<char> last;
  // The previous answer is freed before path is read, so neither path nor suffix may point into
  // it.
  last.reset(nullptr);
  if (!path) return nullptr;
  size_t n = std::strlen(path);
  const char* name = path + (separator(path, n) + 1);
  size_t len = name_length_without_suffix(name, std::strlen(name), suffix);
  char* out = static_cast<char*>(std::malloc(len + 1));
  if (!out) return nullptr;
  std::memcpy(out, name, len);
  out[len] = 0;
  last.reset(out);
  return out;
}

char16_t* getbasenameW(const char16_t* path, const char16_t* suffix) {
  thread_local LastResult<char16_t> last;
  last.reset(nullptr);
  if (!path) return nullptr;
  size_t n = u_wcslen(path);
  const char16_t* name = path + (separator(path, n) + 1);
  // When the path has a separator, a marker at its front stays with the directory part, so the
  // name is tested for one of its own.
  size_t name_len = u_wcslen(name);
  // The suffix test looks at the text after any marker on either side.
  size_t name_mark = name_len > 0 && u_is_wide_mark(name[0]) ? 1 : 0;
  if (suffix && u_is_wide_mark(suffix[0])) ++suffix;
  size_t len = name_mark + name_length_without_suffix(name + name_mark, name_len - name_mark,
                                                      suffix);
  size_t lead = name_mark ? 0 : 1;
  // For a/b.txt and .txt, len is 1 and lead is 1, so three units are allocated: marker, b and
  // terminator.
  auto* out = static_cast<char16_t*>(std::malloc((lead + len + 1) * sizeof(char16_t)));
  if (!out) return nullptr;
  if (lead) out[0] = kWideMark;
  std::memcpy(out + lead, name, len * sizeof(char16_t));
  out[lead + len] = 0;
  last.reset(out);
  return out;
}
