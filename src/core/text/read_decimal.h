// Reading decimal numbers only from texts people type or files carry: leading white space, a
// sign, digits and, for reals, a fraction and an exponent. Unlike strtod and strtol, "nan", "inf",
// "infinity" and hexadecimal forms are not numbers here, so they can never slip past a limit
// check as a value. Parsing does not depend on the locale.
#pragma once
#include <cstddef>
#include <cstdint>

// Each answers how many characters were read (0 when the text holds no number; *out is then
// left alone). Integers saturate at the 32-bit limits; a real beyond the double range is an
// infinity of its sign.
size_t u_read_decimal_long(const char* text, int32_t* out);
size_t u_read_decimal_double(const char* text, double* out);
// The same over UTF-16 units (the text after its byte-order mark).
size_t u_read_decimal_long16(const char16_t* text, int32_t* out);
size_t u_read_decimal_double16(const char16_t* text, double* out);

// A text object's conversions: narrow or marked wide text read as above. No
// number gives 2147483647 for integers and positive infinity for reals, so a
// text without digits never reads as zero. u_text_as_int also maps -2147483648
// to 2147483647.
int32_t u_text_as_long(const char* text);
int32_t u_text_as_int(const char* text);
double u_text_as_double(const char* text);
