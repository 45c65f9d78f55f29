/*
 * Converts text between Windows-1252 bytes, UTF-16 and UTF-8, and formats printf-style text whose
 * string arguments may be wide. u_fmt_has_wide_arg counts the conversions of a format and looks
 * for a marked argument; u_wide_sprintf takes such a count and builds the wide result. It cuts the
 * format into pieces of one conversion each, fetches an argument for each and lets u_swprintf1
 * format the piece. Both work on a copy of the caller's va_list. The three whole-text converters
 * answer the length with its zero, or 0 when they produce nothing.
 */
#include "core/text/wide_text.h"

#include <cstdio>
#include <cstring>

#include "core/text/wide_mark.h"

namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned bytes map to the C1 controls of the same
// value, as the system's own conversion does.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes outside 0x80 to 0x9F have the same number in Unicode, so only those 32 need the table:
// 0x80 gives kHigh[0], which is 0x20AC.
char16_t ansi_to_unit(unsigned char c) { return c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c; }

// The reverse of ansi_to_unit, by searching the table: 0x20AC is found at index 0 and becomes
// 0x80. A unit without a Windows-1252 byte becomes a question mark.
char unit_to_ansi(char16_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return char(u);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == u) return char(0x80 + i);
  return '?';
}

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

enum class ConvClass { None, Text, Int, Double };

// The class of the conversion whose "%" is at fmt[0]: by the first letter after it.
template <typename Ch>
ConvClass conversion_class(const Ch* p) {
  ++p;
  while (*p && !((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))) ++p;
  switch (*p) {
    case 's': case 'S': return ConvClass::Text;
    case 'c': case 'C': case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
      return ConvClass::Int;
    case 'e': case 'E': case 'f': case 'g': case 'G': return ConvClass::Double;
    // Of the l forms only "lf" has a class here; "ld" answers None, and u_fmt_has_wide_arg sorts
    // it out by itself.
    case 'l': return p[1] == 'f' ? ConvClass::Double : ConvClass::None;
    default: return ConvClass::None;
  }
}

// The positions of the conversions of a wide format: each "%" not part of a "%%".
size_t find_conversions(const char16_t* fmt, size_t* pos, size_t max) {
  size_t n = 0;
  for (size_t i = 0; fmt[i]; ++i) {
    if (fmt[i] != '%') continue;
    // Both signs of a "%%" are passed over, or the second would be taken for a conversion. In
    // "a%%b%d" the one position recorded is 4.
    if (fmt[i + 1] == '%') {
      ++i;
      continue;
    }
    if (n < max) pos[n] = i;
    ++n;
  }
  return n < max ? n : max;
}

// Appends to a bounded wide buffer.
struct WideOut {
  char16_t* buf;
  size_t size;
  size_t len = 0;
  void put(char16_t c) {
    // Keeps one unit free for the zero that finish writes. What does not fit is dropped silently,
    // and a size of 0 stores nothing.
    if (len + 1 < size) buf[len++] = c;
  }
  void put_ascii(const char* s) {
    while (*s) put(char16_t(static_cast<unsigned char>(*s++)));
  }
  void finish() {
    if (size) buf[len < size ? len : size - 1] = 0;
  }
};

// Formats one conversion spec (from "%" to the conversion letter, inclusive) with the argument.
void format_conversion(WideOut& out, const char16_t* spec, size_t spec_len, const u_fmt_arg& arg) {
  char narrow[64];
  size_t n = 0;
  bool left = false;
  // A precision of -1 means none was given, which differs from an explicit 0: "%.0s" prints no
  // text at all.
  int width = 0, precision = -1;
  size_t i = 1;
  narrow[n++] = '%';
  for (; i < spec_len && spec[i] < 0x80 && std::strchr("-+ #0", char(spec[i])); ++i) {
    if (spec[i] == '-') left = true;
    // Surplus flags are dropped so that width, precision, letter and zero still fit into narrow.
    if (n < 20) narrow[n++] = char(spec[i]);
  }
  for (; i < spec_len && spec[i] >= '0' && spec[i] <= '9'; ++i) {
    // Digits stop counting once the value reaches 10000, which keeps a long run of them from
    // overflowing int.
    width = width < 10000 ? width * 10 + (spec[i] - '0') : width;
  }
  if (i < spec_len && spec[i] == '.') {
    precision = 0;
    for (++i; i < spec_len && spec[i] >= '0' && spec[i] <= '9'; ++i)
      precision = precision < 10000 ? precision * 10 + (spec[i] - '0') : precision;
  }
  if (width > int(kWideArgUnits)) width = int(kWideArgUnits);
  if (precision > int(kWideArgUnits)) precision = int(kWideArgUnits);
  char conv = char(spec[spec_len - 1]);
  // Strings are laid out by hand because the narrow snprintf cannot take UTF-16. Width and
  // precision count 16-bit units: a width of 8 with three units of text gives five blanks, in
  // front or behind depending on the minus flag. An argument of another kind prints as an empty
  // text.
  if (conv == 's' || conv == 'S') {
    const char16_t* text = arg.kind == u_fmt_arg::Text && arg.text ? arg.text : u"";
    size_t len = u_wcslen(text);
    if (precision >= 0 && size_t(precision) < len) len = size_t(precision);
    size_t pad = size_t(width) > len ? size_t(width) - len : 0;
    if (!left)
      for (size_t k = 0; k < pad; ++k) out.put(' ');
    for (size_t k = 0; k < len; ++k) out.put(text[k]);
    if (left)
      for (size_t k = 0; k < pad; ++k) out.put(' ');
    return;
  }
  if (conv == 'c' || conv == 'C') {
    char16_t c = char16_t(arg.kind == u_fmt_arg::Int ? arg.i : 0);
    size_t pad = width > 1 ? size_t(width) - 1 : 0;
    if (!left)
      for (size_t k = 0; k < pad; ++k) out.put(' ');
    out.put(c);
    if (left)
      for (size_t k = 0; k < pad; ++k) out.put(' ');
    return;
  }
  if (width > 0) n += size_t(std::snprintf(narrow + n, sizeof narrow - n, "%d", width));
  if (precision >= 0) n += size_t(std::snprintf(narrow + n, sizeof narrow - n, ".%d", precision));
  // The length letters l, h and L are left out of the rebuilt spec, since the value is passed
  // below as a plain int, unsigned or double.
  narrow[n++] = conv == 'F' ? 'f' : conv;
  narrow[n] = 0;
  // The largest double has 309 digits before the point under %f. With a sign, the point, a
  // precision of at most kWideArgUnits and the zero, it still fits.
  char text[kWideArgUnits + 400];
  if (conv == 'e' || conv == 'E' || conv == 'f' || conv == 'g' || conv == 'G')
    std::snprintf(text, sizeof text, narrow,
                  arg.kind == u_fmt_arg::Double ? arg.d : double(arg.i));
  else if (conv == 'd' || conv == 'i')
    std::snprintf(text, sizeof text, narrow, arg.kind == u_fmt_arg::Int ? arg.i : 0);
  else
    std::snprintf(text, sizeof text, narrow, uint32_t(arg.kind == u_fmt_arg::Int ? arg.i : 0));
  out.put_ascii(text);
}

// The length of the conversion spec at p ("%", flags, width, precision, length, letter).
size_t spec_length(const char16_t* p) {
  size_t i = 1;
  while (p[i] && p[i] < 0x80 && std::strchr("-+ #0123456789.", char(p[i]))) ++i;
  while (p[i] == 'l' || p[i] == 'h' || p[i] == 'L') ++i;
  // At the end of the text the zero is not counted, so the caller's index cannot step past it.
  return p[i] ? i + 1 : i;
}

}  // namespace

size_t u_wcslen(const char16_t* text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

// An empty text answers 1 for its zero, so 0 stands for null input, no room or a bad size. When
// the room runs out the result is emptied, not cut.
int u_wide_to_ansi(const char16_t* wide, char* out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  if (!wide) return 0;
  int n = 0;
  for (size_t i = 0; wide[i]; ++i) {
    if (n + 1 >= size) {
      out[0] = 0;
      return 0;
    }
    // Steps to the second half of a surrogate pair, which has no byte, so that a pair becomes one
    // question mark and not two.
    if (is_high_surrogate(wide[i]) && is_low_surrogate(wide[i + 1])) ++i;
    out[n++] = unit_to_ansi(wide[i]);
  }
  out[n] = 0;
  return n + 1;
}

// size counts 16-bit units, not bytes. As in the opposite direction, a text that does not fit
// leaves out empty and answers 0.
int u_ansi_to_wide(const char* text, char16_t* out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  if (!text) return 0;
  int n = 0;
  for (; text[n]; ++n) {
    if (n + 1 >= size) {
      out[0] = 0;
      return 0;
    }
    out[n] = ansi_to_unit(static_cast<unsigned char>(text[n]));
  }
  out[n] = 0;
  return n + 1;
}

char16_t u_cp1252_to_unicode(unsigned char c) { return ansi_to_unit(c); }

// Writes no zero, and out must have room for up to four bytes. 0x20AC takes the three-byte form:
// E2, 82, AC. Surrogates are not looked at here; u_wide_to_utf8 replaces lone ones before calling.
int u_utf8_encode(uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = char(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = char(0xC0 | (cp >> 6));
    out[1] = char(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = char(0xE0 | (cp >> 12));
    out[1] = char(0x80 | ((cp >> 6) & 0x3F));
    out[2] = char(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | (cp >> 18));
  out[1] = char(0x80 | ((cp >> 12) & 0x3F));
  out[2] = char(0x80 | ((cp >> 6) & 0x3F));
  out[3] = char(0x80 | (cp & 0x3F));
  return 4;
}

int u_wide_to_utf8(const char16_t* wide, char* out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  if (!wide) return 0;
  int n = 0;
  for (size_t i = 0; wide[i]; ++i) {
    uint32_t cp = wide[i];
    // Reading one unit ahead stays within the text, as it is at worst the terminator. The pair
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (is_high_surrogate(wide[i]) && is_low_surrogate(wide[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    } else if (is_high_surrogate(wide[i]) || is_low_surrogate(wide[i])) {
      // Half a pair has no valid UTF-8 form, so it becomes the replacement character.
      cp = 0xFFFD;
    }
    char bytes[4];
    int k = u_utf8_encode(cp, bytes);
    // Checked for the whole sequence and the zero together, so a character is never written in
    // part.
    if (n + k + 1 > size) {
      out[0] = 0;
      return 0;
    }
    std::memcpy(out + n, bytes, size_t(k));
    n += k;
  }
  out[n] = 0;
  return n + 1;
}

// The buffer must have room for one unit more than the text and its zero; the n + 1 units moved
// include that zero.
int u_wcs_insert_char(char16_t* text, char16_t c) {
  size_t n = u_wcslen(text);
  std::memmove(text + 1, text, (n + 1) * sizeof(char16_t));
  text[0] = c;
  return 0;
}

void u_wcs_remove_first(char16_t* text) {
  size_t n = u_wcslen(text);
  // The n units moved are the remaining n - 1 and the zero. An empty text has nothing to remove
  // and stays as it is.
  if (n) std::memmove(text, text + 1, n * sizeof(char16_t));
}

// There is one argument, so just the first conversion can be formatted; later ones are skipped
// without output. The answer is the number of units stored, not the number a larger buffer would
// have taken.
int u_swprintf1(char16_t* out, size_t size, const char16_t* format, u_fmt_arg arg) {
  WideOut w{out, size};
  bool used = false;
  for (size_t i = 0; format && format[i];) {
    if (format[i] != '%') {
      w.put(format[i++]);
      continue;
    }
    if (format[i + 1] == '%') {
      w.put('%');
      i += 2;
      continue;
    }
    size_t len = spec_length(format + i);
    if (!used && conversion_class(format + i) != ConvClass::None)
      format_conversion(w, format + i, len, arg);
    // Set even when the conversion had no usable class, so the argument does not slide on to a
    // later one.
    used = true;
    i += len;
  }
  w.finish();
  return int(w.len);
}

void u_fmt_has_wide_arg(va_list ap, const char* format, int* count, int* flag) {
  int n = 0;
  if (flag) *flag = 0;
  if (!format) {
    if (count) *count = 0;
    return;
  }
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    if (p[1] != ' ' && p[1] != 0) ++n;
  }
  if (count) *count = n;
  // Without a flag to fill, the arguments are not touched and only the count is answered.
  if (!flag) return;
  va_list args;
  // Walking the arguments uses up a list, so the copy keeps ap at its start for the caller's own
  // formatting.
  va_copy(args, ap);
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    if (p[1] == ' ' || p[1] == 0) continue;
    const char* q = p + 1;
    // A "*" width or precision is an int argument that comes before the converted one.
    for (; *q && std::strchr("-+#0123456789.*", *q); ++q)
      if (*q == '*') (void)va_arg(args, int);
    bool is_long = *q == 'l' && q[1] != 'f';
    switch (conversion_class(p)) {
      case ConvClass::Text: {
        const char* text = va_arg(args, const char*);
        if (u_text_is_wide(text)) {
          *flag = 1;
          va_end(args);
          return;
        }
        break;
      }
      // Each argument has to be taken with its promoted type even though its value is not wanted:
      // a float arrives as double, and a char or short as int.
      case ConvClass::Double: (void)va_arg(args, double); break;
      case ConvClass::Int: (void)va_arg(args, int); break;
      case ConvClass::None:
        if (is_long)
          (void)va_arg(args, long);
        else if (*q == 'p' || *q == 'n')
          (void)va_arg(args, void*);
        else
          (void)va_arg(args, int);
        break;
    }
  }
  va_end(args);
}

int u_wide_sprintf(va_list ap, int count, const char* format, char16_t* out, size_t size) {
  if (!out || size < 2) return 0;
  out[0] = 0;
  char16_t fmt[kWideFormatUnits];
  if (!format || u_ansi_to_wide(format, fmt, int(kWideFormatUnits)) == 0) fmt[0] = 0;
  // A conversion takes at least a percent sign and a letter, so half the units of the format are
  // enough positions.
  size_t pos[kWideFormatUnits / 2];
  size_t nconv = find_conversions(fmt, pos, kWideFormatUnits / 2);
  size_t fmt_len = u_wcslen(fmt);

  WideOut w{out, size - 1};  // one unit kept for the marker
  va_list args;
  va_copy(args, ap);
  size_t piece = 0;
  for (int a = 0; a < count && piece < nconv; ++piece) {
    // A piece runs from its conversion to just before the next, and the first also takes the text
    // in front. "x=%d y=%d" has positions 2 and 7 and splits into "x=%d y=" and "%d".
    size_t begin = piece == 0 ? 0 : pos[piece];
    size_t end = piece + 1 < nconv ? pos[piece + 1] : fmt_len;
    char16_t text[kWideFormatUnits];
    size_t n = end - begin;
    std::memcpy(text, fmt + begin, n * sizeof(char16_t));
    text[n] = 0;
    u_fmt_arg arg{u_fmt_arg::Int, nullptr, 0, 0.0};
    char16_t converted[kWideArgUnits];
    switch (conversion_class(fmt + pos[piece])) {
      case ConvClass::None: continue;
      case ConvClass::Text: {
        const char* s = va_arg(args, const char*);
        arg.kind = u_fmt_arg::Text;
        if (u_text_is_wide(s)) {
          // Copied unit by unit: a marked text handed over as char* need not be aligned.
          size_t k = 0;
          // Starts two bytes in, behind the marker, and stops early enough to leave a unit for the
          // zero.
          for (const char* p = s + 2; k + 1 < kWideArgUnits; p += 2, ++k) {
            std::memcpy(&converted[k], p, sizeof(char16_t));
            if (!converted[k]) break;
          }
          converted[k < kWideArgUnits ? k : kWideArgUnits - 1] = 0;
        } else if (!s || u_ansi_to_wide(s, converted, int(kWideArgUnits)) == 0) {
          if (s && *s) {  // too long: keep what fits
            size_t k = 0;
            for (; s[k] && k + 1 < kWideArgUnits; ++k)
              converted[k] = ansi_to_unit(static_cast<unsigned char>(s[k]));
            converted[k] = 0;
          } else {
            converted[0] = 0;
          }
        }
        arg.text = converted;
        break;
      }
      case ConvClass::Int:
        arg.kind = u_fmt_arg::Int;
        arg.i = va_arg(args, int);
        break;
      case ConvClass::Double:
        arg.kind = u_fmt_arg::Double;
        arg.d = va_arg(args, double);
        break;
    }
    // Counts arguments used, while piece counts conversions passed; the loop ends at whichever
    // limit comes first.
    ++a;
    char16_t formatted[kWideFormatUnits];
    int len = u_swprintf1(formatted, kWideFormatUnits, text, arg);
    for (int k = 0; k < len; ++k) w.put(formatted[k]);
  }
  va_end(args);
  w.finish();
  // Inserting moves the finished text up by one unit, into the one held back from WideOut. A text
  // that already begins with a marker is left alone, and the length answered includes the marker.
  if (!u_is_wide_mark(out[0])) u_wcs_insert_char(out, kWideMark);
  return int(u_wcslen(out));
}
