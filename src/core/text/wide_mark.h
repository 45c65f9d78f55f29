// Wide text travels through narrow interfaces as a buffer whose first 16-bit unit is a marker,
// followed by UTF-16. The program writes kWideMark; text from elsewhere may carry the other order.
#pragma once
#include <cstddef>
#include <cstring>

constexpr char16_t kWideMark = 0xFFFE;
constexpr char16_t kWideMarkAlt = 0xFEFF;

inline bool u_is_wide_mark(char16_t unit) { return unit == kWideMark || unit == kWideMarkAlt; }

// True when a buffer handed over as narrow text carries wide text. Only a text whose first byte
// is not zero is looked at, so reading the second byte stays inside the buffer.
inline bool u_text_is_wide(const void* text) {
  if (!text || *static_cast<const unsigned char*>(text) == 0) return false;
  char16_t unit;
  std::memcpy(&unit, text, sizeof unit);
  return u_is_wide_mark(unit);
}

// The characters of a text handed over as narrow text: the 16-bit units after the mark of a wide
// text, up to its zero unit; else the bytes up to the zero byte.
inline size_t u_text_length(const char* text) {
  if (!text) return 0;
  if (!u_text_is_wide(text)) return std::strlen(text);
  const auto* u = reinterpret_cast<const unsigned char*>(text) + 2;
  size_t n = 0;
  while (u[0] || u[1]) {
    u += 2;
    ++n;
  }
  return n;
}

// Its bytes without the terminator: the mark and the units of a wide text, else its characters.
inline size_t u_text_bytes(const char* text) {
  return u_text_is_wide(text) ? 2 + 2 * u_text_length(text) : u_text_length(text);
}

// The same measure of a text that lies in the first cap bytes of its buffer (a text read from
// outside, whose buffer need hold only one zero byte after it): a text that only looks wide is
// never followed past its buffer, and a narrow one stops at its first zero byte as before.
inline size_t u_text_bytes_within(const char* text, size_t cap) {
  if (!text || cap == 0) return 0;
  if (cap < 2 || !u_text_is_wide(text)) return strnlen(text, cap);
  const auto* u = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 2; i + 1 < cap; i += 2)
    if (!u[i] && !u[i + 1]) return i;
  return cap;
}
