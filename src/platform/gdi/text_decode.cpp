/*
 * Turns 8-bit and UTF-16 text into code points and code points into UTF-8, replacing what cannot
 * be represented instead of failing.
 */
#include "platform/gdi/text_decode.h"

#include "core/text/wide_text.h"

namespace gdi {

uint32_t cp1252_to_unicode(uint8_t c) { return u_cp1252_to_unicode(c); }

int32_t decode_cp1252(const char* text, int32_t n, uint32_t* out) {
  // The cast keeps bytes from 0x80 up from turning negative where char is signed.
  for (int32_t i = 0; i < n; ++i) out[i] = cp1252_to_unicode(uint8_t(text[i]));
  return n;
}

int32_t decode_utf16(const char16_t* text, int32_t n, uint32_t* out, int32_t* first_unit) {
  int32_t k = 0;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t u = text[i];
    // Recorded before i skips a low surrogate, so a pair is indexed by its first unit.
    if (first_unit) first_unit[k] = i;
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      u = 0x10000 + ((u - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u < 0xE000) {
      u = 0xFFFD;
    }
    out[k++] = u;
  }
  return k;
}

int32_t utf8_encode(uint32_t cp, char* out) {
  // Surrogates and values past Unicode cannot be encoded; they print as the replacement mark.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) cp = 0xFFFD;
  return u_utf8_encode(cp, out);
}

}  // namespace gdi
