/*
 * Reads decimal numbers in two stages: a scanner copies the accepted characters into a narrow
 * string, then an integer or real converter works on that copy. The templates serve narrow and
 * UTF-16 text alike. The text conversions at the end preset a fallback value and rely on the
 * readers leaving it alone when no number is found.
 */
#include "core/text/read_decimal.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "core/text/wide_mark.h"

namespace {

// Compares values directly, so the locale plays no part and both character types work.
template <class C>
bool is_space(C c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
template <class C>
bool is_digit(C c) {
  return c >= '0' && c <= '9';
}

// The accepted characters as narrow text; the count read, 0 without a digit in the mantissa.
template <class C>
size_t scan(const C* text, bool real, std::string& number) {
  if (!text) return 0;
  size_t i = 0;
  while (is_space(text[i])) ++i;
  if (text[i] == '+' || text[i] == '-') number += char(text[i++]);
  // Counts digits on both sides of the point, so "5." and ".5" are numbers but "." is not.
  size_t digits = 0;
  for (; is_digit(text[i]); ++i, ++digits) number += char(text[i]);
  if (real && text[i] == '.') {
    number += '.';
    for (++i; is_digit(text[i]); ++i, ++digits) number += char(text[i]);
  }
  if (digits == 0) return 0;
  if (real && (text[i] == 'e' || text[i] == 'E')) {
    // Looks ahead with j and commits only when a digit follows: "12e+" reads as 12 with 2
    // characters used.
    size_t j = i + 1;
    // Either case of the mark is stored as 'e', which read_double later searches for.
    std::string exp = "e";
    if (text[j] == '+' || text[j] == '-') exp += char(text[j++]);
    if (is_digit(text[j])) {
      for (; is_digit(text[j]); ++j) exp += char(text[j]);
      number += exp;
      i = j;
    }
  }
  return i;
}

template <class C>
size_t read_long(const C* text, int32_t* out) {
  std::string n;
  const size_t used = scan(text, false, n);
  if (!used) return 0;
  const bool negative = n[0] == '-';
  int64_t v = 0;
  for (char c : n) {
    // Skips the sign, the only other character scan can have stored here.
    if (!is_digit(c)) continue;
    v = v * 10 + (c - '0');
    // Stopping early keeps v from overflowing however long the text is: 99999999999 stops at
    // 9999999999 and is then clamped to 2147483647.
    if (v > int64_t(1) << 32) break;  // saturated either way
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) v = std::numeric_limits<int32_t>::min();
  *out = int32_t(v);
  return used;
}

template <class C>
size_t read_double(const C* text, double* out) {
  std::string n;
  const size_t used = scan(text, true, n);
  if (!used) return 0;
  // from_chars does not accept a leading plus sign.
  const char* first = n.data() + (n[0] == '+' ? 1 : 0);
  double v = 0;
  const auto r = std::from_chars(first, n.data() + n.size(), v);
  // from_chars leaves v unchanged in this case, so the result has to be set here.
  if (r.ec == std::errc::result_out_of_range) {
    // Too large is an infinity, too small a zero, each with its sign.
    const bool negative = n[0] == '-';
    const size_t e = n.find('e');
    const bool tiny = e != std::string::npos && n[e + 1] == '-';
    v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    if (negative) v = -v;
  }
  *out = v;
  return used;
}

}  // namespace

size_t u_read_decimal_long(const char* text, int32_t* out) { return read_long(text, out); }
size_t u_read_decimal_double(const char* text, double* out) { return read_double(text, out); }
size_t u_read_decimal_long16(const char16_t* text, int32_t* out) { return read_long(text, out); }
size_t u_read_decimal_double16(const char16_t* text, double* out) { return read_double(text, out); }

namespace {
// Steps over the byte-order mark, one UTF-16 unit; null tells the callers to read the text as
// narrow.
const char16_t* wide_body(const char* text) {
  return u_text_is_wide(text) ? reinterpret_cast<const char16_t*>(text) + 1 : nullptr;
}
}  // namespace

int32_t u_text_as_long(const char* text) {
  int32_t v = std::numeric_limits<int32_t>::max();
  if (const char16_t* w = wide_body(text))
    u_read_decimal_long16(w, &v);
  else
    u_read_decimal_long(text, &v);
  return v;
}

int32_t u_text_as_int(const char* text) {
  const int32_t v = u_text_as_long(text);
  return v == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : v;
}

double u_text_as_double(const char* text) {
  double v = std::numeric_limits<double>::infinity();
  if (const char16_t* w = wide_body(text))
    u_read_decimal_double16(w, &v);
  else
    u_read_decimal_double(text, &v);
  return v;
}
