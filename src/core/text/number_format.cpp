/*
 * Chooses one printf format for a whole set of values by counting digits before and after the
 * point. A first pass finds the extremes and the signs; zeros, oversized and tiny sets are settled
 * early, and the rest get fixed point with the decimals that fit.
 */
#include "core/text/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/errors.h"

namespace {

// Integer digits of |v| for |v| >= 1; for |v| < 1 minus the number of times it must be
// multiplied by 10 to reach 1; 1 for 0.
int digit_count(double v) {
  // For example 250 gives 3 and 0.05 gives -2. Values that are not finite give 400, more than
  // ordinary widths hold.
  double a = std::fabs(v);
  if (a == 0.0 || !std::isfinite(a)) return a == 0.0 ? 1 : 400;
  int d = 0;
  if (a >= 1.0) {
    while (a >= 1.0 && d < 400) {
      a /= 10.0;
      ++d;
    }
    return d;
  }
  while (a < 1.0 && d < 400) {
    a *= 10.0;
    ++d;
  }
  return -d;
}

}  // namespace

int u_number_format(const double* values, int32_t count, int32_t width, int32_t field_width,
                    int32_t decimals, char* format) {
  format[0] = 0;
  const int w = width, f = field_width, c = std::max(decimals, 0);
  if (w < 9 || w < f) return ERR_PARAM_OUT_OF_RANGE;
  auto fixed = [&](bool sign, int d) {
    std::snprintf(format, kNumberFormatBytes, sign ? "%%+%d.%df" : "%%%d.%df", f, d);
  };
  auto exponent = [&] { std::snprintf(format, kNumberFormatBytes, "%%+%d.%de", f, 1); };

  bool all_zero = true, negative = false;
  int dmax = 0, dmin = 0;
  for (int32_t i = 0; i < count; ++i) {
    int d = digit_count(values[i]);
    if (values[i] != 0.0) all_zero = false;
    if (values[i] < 0.0) negative = true;
    dmax = i == 0 ? d : std::max(dmax, d);
    dmin = i == 0 ? d : std::min(dmin, d);
  }
  // An empty set also ends here, since no value cleared the flag.
  if (all_zero) {
    fixed(false, std::min(c, w - 1));
    return 0;
  }
  // A minus sign costs one place: width 10 then holds 9 integer digits.
  if (dmax > (negative ? w - 1 : w)) {
    exponent();
    return 0;
  }
  int found = 0;
  bool have = false;
  for (int32_t i = 0; i < count && !have; ++i) {
    int d = digit_count(values[i]);
    if (-d <= w - 2) {
      found = d;
      have = true;
    }
  }
  if (!have) {
    exponent();
    return 0;
  }
  int d;
  // Two places are kept for sign and point. With width and field 10, 6 decimals asked and values
  // 250 and 0.5, the last branch gives 10 - 3 - 2 = 5, so "%10.5f".
  if (dmax >= 1 && dmin >= 1)
    d = dmax > w - 3 ? 0 : std::min(c, w - found - 2);
  else if (dmax < 0 && dmin < 0)
    d = std::min(c, w - 3);
  else
    d = dmax > w - 3 ? 0 : std::min(c, w - dmax - 2);
  fixed(negative, std::max(d, 0));
  return 0;
}
