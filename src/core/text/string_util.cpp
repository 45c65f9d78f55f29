/*
 * Edits, compares, tests and formats text, working in place where text is changed. The editing
 * functions read ahead of or at the place they write, so they need no second buffer, and those
 * that remove characters answer how many went. The comparison pulls bytes through two readers
 * instead of preparing copies. The two name checks share one routine, which hands everything after
 * the first character to strallof.
 */
#include "core/text/string_util.h"

#include <cstdarg>
#include <cstdio>

#include <cstring>
#include <string>

#include "core/text/wide_mark.h"

namespace {

bool is_space(unsigned c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Narrower than is_space: a carriage return, vertical tab or form feed at either end survives
// trimming.
bool is_trim_char(unsigned c) { return c == ' ' || c == '\t' || c == '\n'; }
unsigned to_upper(unsigned c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }
unsigned to_lower(unsigned c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Measures first, then moves the kept part once. For " ab " n is 4, start is 1 and end is 3, so
// two characters move to the front and the answer is 4 - 2 = 2. A text made of trim characters
// alone ends with start equal to end and becomes empty.
template <typename Ch>
int trim(Ch* s) {
  size_t n = std::char_traits<Ch>::length(s);
  size_t start = 0;
  while (start < n && is_trim_char(unsigned(s[start]))) ++start;
  size_t end = n;
  while (end > start && is_trim_char(unsigned(s[end - 1]))) --end;
  if (start > 0) std::memmove(s, s + start, (end - start) * sizeof(Ch));
  s[end - start] = 0;
  return int(n - (end - start));
}

// Walks a text as strxcmp sees it: squeezed outside quotes, upper-cased, and with colons read
// as blanks when asked. Answers the next byte, 0 at the end.
struct SqueezedReader {
  const unsigned char* p;
  bool colons_are_blanks;
  bool quoted = false;
  unsigned next() {
    for (;;) {
      unsigned c = *p;
      if (c == 0) return 0;
      ++p;
      // Done before the blank test, so a colon outside quotes vanishes and one inside quotes
      // compares as a blank.
      if (c == ':' && colons_are_blanks) c = ' ';
      if (c == '"') {
        quoted = !quoted;
        return c;
      }
      if (!quoted && is_space(c)) continue;
      return to_upper(c);
    }
  }
};

// strchr also finds the terminator of the set, so a zero byte has to be turned away first.
bool in_set(unsigned char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }

// The first failed check decides the position. For "ab?d" with "?" missing from other_set,
// strallof sees "b?d" and answers 2.
bool is_name(const char* text, const char* first_set, const char* other_set, int32_t limit,
             int32_t* pos) {
  int32_t p = -1;
  bool ok = true;
  size_t n = text ? std::strlen(text) : 0;
  if (n == 0) {
    ok = false, p = 0;
  } else if (n > size_t(limit)) {
    ok = false, p = limit;
  } else if (!in_set(static_cast<unsigned char>(text[0]), first_set ? first_set : "")) {
    ok = false, p = 1;
  } else if (n > 1) {
    // A one-character name must not get here: strallof rejects an empty text against a non-empty
    // set.
    ok = strallof(text + 1, other_set, &p);
  }
  if (pos) *pos = p;
  return ok;
}

}  // namespace

void strtoupper(char* text) {
  if (!text) return;
  for (; *text; ++text) *text = char(to_upper(static_cast<unsigned char>(*text)));
}

void strtolower(char* text) {
  if (!text) return;
  for (; *text; ++text) *text = char(to_lower(static_cast<unsigned char>(*text)));
}

int strtrim(char* text) { return text ? trim(text) : 0; }

int strtrimW(char16_t* text) {
  if (!text) return 0;
  // trim measures from the moved pointer, so neither the move nor the count touches the marker.
  if (u_is_wide_mark(text[0])) ++text;
  return trim(text);
}

// An opening quote without a partner protects all blanks up to the end of the text.
int strsqueeze(char* text) {
  if (!text) return 0;
  char* out = text;
  bool quoted = false;
  const char* in = text;
  for (; *in; ++in) {
    unsigned char c = static_cast<unsigned char>(*in);
    if (c == '"') quoted = !quoted;
    else if (!quoted && is_space(c)) continue;
    *out++ = char(c);
  }
  *out = 0;
  return int(in - out);
}

int strsqueeze_bslash(char* path) {
  if (!path) return 0;
  char* out = path;
  const char* in = path;
  // The leading run keeps up to two; past it, a backslash after a backslash goes.
  for (int lead = 0; *in == '\\'; ++in, ++lead)
    if (lead < 2) *out++ = '\\';
  for (; *in; ++in) {
    // out[-1] exists whenever it is read: a text that starts with a backslash has already written
    // one above, and any other text fails the first half of the test on its first character.
    if (*in == '\\' && out[-1] == '\\') continue;
    *out++ = *in;
  }
  *out = 0;
  return int(in - out);
}

// Only a has its colons turned, so the arguments cannot be swapped: "a:b" equals "AB", but a colon
// in b is compared as it stands.
int strxcmp(const char* a, const char* b) {
  SqueezedReader ra{reinterpret_cast<const unsigned char*>(a ? a : ""), true};
  SqueezedReader rb{reinterpret_cast<const unsigned char*>(b ? b : ""), false};
  for (;;) {
    unsigned ca = ra.next(), cb = rb.next();
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

bool strisblank(const char* text) {
  if (!text) return true;
  for (; *text; ++text)
    if (!is_space(static_cast<unsigned char>(*text))) return false;
  return true;
}

bool strwildmatch(const char* pattern, const char* text, bool nocase) {
  if (!pattern || !text) return false;
  auto fold = [nocase](char c) {
    unsigned u = static_cast<unsigned char>(c);
    return nocase ? to_lower(u) : u;
  };
  // Greedy scan that returns to the most recent star on a mismatch: linear in practice and
  // never exponential, however many stars the pattern holds.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*text) {
    if (*pattern == '*') {
      star = pattern++;
      resume = text;
    } else if (*pattern && (*pattern == '?' || fold(*pattern) == fold(*text))) {
      ++pattern, ++text;
    } else if (star) {
      // Lets the last star take one more character and tries again. With "*ab" against "aab" the
      // first a matches, b fails on the second a, and the retry from there succeeds.
      pattern = star + 1;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

bool strallof(const char* text, const char* allowed, int32_t* pos) {
  if (!text) text = "";
  if (!allowed) allowed = "";
  int32_t p = -1;
  bool ok = true;
  if (*text == 0) {
    if (*allowed != 0) ok = false, p = 0;
  } else {
    for (int32_t i = 0; text[i]; ++i) {
      if (!in_set(static_cast<unsigned char>(text[i]), allowed)) {
        ok = false, p = i + 1;
        break;
      }
    }
  }
  if (pos) *pos = p;
  return ok;
}

bool strisname(const char* text, const char* first_set, const char* other_set, int32_t* pos) {
  return is_name(text, first_set, other_set, 20, pos);
}

bool strisname_long(const char* text, const char* first_set, const char* other_set,
                    int32_t* pos) {
  return is_name(text, first_set, other_set, 276, pos);
}

const char* strrepeat(char c, int32_t n) {
  // 256 characters, the upper clip of n, and the zero.
  thread_local char buffer[257];
  if (n < 0) n = 0;
  if (n > 256) n = 256;
  std::memset(buffer, c, size_t(n));
  buffer[n] = 0;
  return buffer;
}

size_t u_strftime(char* buffer, size_t size, const char* format, const struct tm* time) {
  if (!buffer || size == 0 || !format || !time) return 0;
  size_t n = std::strftime(buffer, size, format, time);
  // strftime leaves the contents unspecified when it answers 0, so the buffer is made an empty
  // text.
  if (n == 0) buffer[0] = 0;
  return n;
}

char* u_strchr(const char* text, int c) { return const_cast<char*>(std::strchr(text, c)); }
char* u_strrchr(const char* text, int c) { return const_cast<char*>(std::strrchr(text, c)); }
char* u_strstr(const char* text, const char* pattern) {
  return const_cast<char*>(std::strstr(text, pattern));
}

std::string strprintf(const char* format, ...) {
  va_list a, b;
  va_start(a, format);
  // The measuring pass uses up a, so the writing pass needs a copy taken before it.
  va_copy(b, a);
  const int n = std::vsnprintf(nullptr, 0, format, a);
  va_end(a);
  std::string s(n > 0 ? size_t(n) : 0, '\0');
  // The extra byte is the string's own terminator, which vsnprintf overwrites with another zero. A
  // format error gives a negative n and so an empty string.
  if (n > 0) std::vsnprintf(s.data(), s.size() + 1, format, b);
  va_end(b);
  return s;
}
