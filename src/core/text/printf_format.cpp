#include "core/text/printf_format.h"

#include <cstring>

namespace {

constexpr int kMaxFieldDigits = 3;  // widths and precisions stay below 1000

// Skips a run of digits; false when it is longer than kMaxFieldDigits.
bool skipField(const char*& p) {
  for (int digits = 0; *p >= '0' && *p <= '9'; ++p)
    if (++digits > kMaxFieldDigits) return false;
  return true;
}

}  // namespace

bool u_check_single_conversion(const char* format, const char* modifiers, const char* letters, char* conv) {
  int conversions = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    if (*++p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    if (!skipField(p)) return false;
    if (*p == '.' && !skipField(++p)) return false;
    for (const char* m = modifiers; *m; ++m)
      if (*p == *m) ++p;
    if (!*p || !std::strchr(letters, *p)) return false;
    if (conv) *conv = *p;
    ++conversions;
  }
  return conversions == 1;
}
