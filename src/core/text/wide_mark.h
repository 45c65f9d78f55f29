// Wide text travels through narrow interfaces as a buffer whose first 16-bit unit is a marker,
// followed by UTF-16. The program writes kWideMark; text from elsewhere may carry the other order.
#pragma once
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
