// Internal: the character sets of text calls. 8-bit text is code page 1252 (the Western
// Windows set: ASCII, the printer's quotes, dashes and the euro sign in 0x80..0x9F, Latin-1
// above); wide text is UTF-16 in the machine's byte order.
#pragma once
#include <cstdint>

namespace gdi {

uint32_t cp1252_to_unicode(uint8_t c);
// Decode n characters or units into code points (out holds n); answers how many were written.
// A UTF-16 surrogate pair gives one code point, a lone surrogate U+FFFD. first_unit, when
// given, receives the index of the first unit of each code point.
int32_t decode_cp1252(const char* text, int32_t n, uint32_t* out);
int32_t decode_utf16(const char16_t* text, int32_t n, uint32_t* out, int32_t* first_unit);
// The UTF-8 form of a code point (1 to 4 bytes into out); answers its length.
int32_t utf8_encode(uint32_t cp, char* out);

}  // namespace gdi
