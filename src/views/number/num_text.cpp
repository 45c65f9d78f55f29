/*
 * Turns numbers into text of a set width and judges a value against its limits. num_value_text and
 * num_row_text deal with invalid values first, then use field_text, which tries the chosen form,
 * the exponent form and at last asterisks. The width functions predict what these forms take up,
 * so a change to a form must be matched there. No state is kept between calls.
 */
#include "views/number/num_text.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "units/no_value.h"

namespace {

// The format must take a width and a precision as star arguments. Text beyond 511 characters is
// cut.
std::string printf_text(const char* fmt, int width, int prec, double x) {
  char b[512];
  std::snprintf(b, sizeof b, fmt, width, prec, x);
  return b;
}

// The exponent form with at least three exponent digits, padded to the width (left or right).
std::string exp_text(double x, int width, int prec, bool left) {
  std::string t = printf_text("%*.*E", 0, prec, x);
  const size_t e = t.find('E');
  if (e != std::string::npos && e + 2 <= t.size()) {
    // Counts the digits after the E and its sign: 1.000E+12 has two, so one zero goes in and gives
    // 1.000E+012. Padding comes afterwards because this lengthens the text.
    const size_t digits = t.size() - (e + 2);
    if (digits < 3) t.insert(e + 2, 3 - digits, '0');
  }
  if (int(t.size()) < width) t.insert(left ? t.size() : 0, size_t(width) - t.size(), ' ');
  return t;
}

std::string fixed_text(double x, int width, int prec, char fmt, bool left) {
  // Leading zeros apply only to right-aligned text; left-aligned 'z' is written like 'f'.
  if (fmt == 'z' && !left) return printf_text("%0*.*f", width, prec, x);
  return printf_text(left ? "%-*.*f" : "%*.*f", width, prec, x);
}

// Formats in the field; too long and not 'E': the exponent form; still too long: asterisks.
std::string field_text(double x, int field, int limit, int prec, char fmt, bool left) {
  // field is the width padded to, limit the width that must not be exceeded; they differ for
  // alignment 2.
  std::string t = fmt == 'f' || fmt == 'z' ? fixed_text(x, field, prec, fmt, left) : exp_text(x, field, prec, left);
  if (int(t.size()) > limit && (fmt == 'f' || fmt == 'z')) t = exp_text(x, field, prec, left);
  // With limit 4 and one decimal, 123456 gives 123456.0, then 1.2E+005, both 8 long, so the result
  // is four asterisks.
  if (int(t.size()) > limit) t.assign(size_t(std::max(limit, 0)), '*');
  return t;
}

}  // namespace

std::string num_value_text(double x, bool valid, int width, int prec, char fmt) {
  if (width < 0) width = 0;
  if (!valid) return std::string(size_t(width), ' ');
  std::string t = field_text(x, width, width, prec, fmt, false);
  if (x == 0 && t.find('*') == std::string::npos) {
    const size_t dot = t.find('.');
    // Blanks replace the decimals one for one to keep the width: "  0.00" becomes "  0   ".
    if (dot != std::string::npos) t.replace(dot, std::string::npos, t.size() - dot, ' ');
  }
  return t;
}

std::string num_row_text(double x, bool valid, int align, int prec, char fmt, int width, int colWidth) {
  if (width < 0) width = 0;
  if (!valid) return std::string(size_t(width), ' ');
  return field_text(x, align == 2 ? colWidth : width, width, prec, fmt, align == 0);
}

std::string num_int_text(int64_t v, bool valid, int align, int width, int colWidth) {
  if (width < 0) width = 0;
  if (!valid) return std::string(size_t(width), ' ');
  char b[128];
  std::snprintf(b, sizeof b, align == 0 ? "%-*lld" : "%*lld", align == 2 ? colWidth : width, static_cast<long long>(v));
  std::string t = b;
  // Integers have no exponent form to fall back on.
  if (int(t.size()) > width) t.assign(size_t(width), '*');
  return t;
}

std::string num_dash_text(int width) {
  if (width <= 0) return "";
  std::string t(size_t(width), ' ');
  t[size_t(width / 2)] = '-';
  return t;
}

int num_fixed_width(double x, int prec) {
  if (is_no_value(x)) return 0;
  int w = 1 + (prec > 0 ? prec + 1 : 0);
  if (x == 0) return w;
  if (x < 0) ++w;
  // For -123.4 with one decimal: 1 digit, 2 for point and decimal, 1 for the sign, 2 from the
  // logarithm, 6 in all.
  if (std::fabs(x) >= 10) w += int(std::log10(std::fabs(x)));
  return w;
}

int num_col_width(const double* values, int count, int prec, char fmt) {
  if (fmt != 'f' && fmt != 'z') {
    int w = prec + 7;
    for (int i = 0; i < count; ++i)
      if (!is_no_value(values[i]) && values[i] < 0) return w + 1;
    return w;
  }
  int w = 0;
  for (int i = 0; i < count; ++i) w = std::max(w, num_fixed_width(values[i], prec));
  return w;
}

num_judgement num_judge(double value, bool valid, const limits_values& l) {
  double hi = DBL_MAX, lo = -DBL_MAX;
  const bool has = effective_limits(l, &hi, &lo);
  if (!valid || !has) return {" ", NumColor::kBlack, NumColor::kBlack, NumColor::kBlack};
  // The mark tests each valid limit by itself, while the colours below use the effective bounds.
  // The lower allowance is added, so it is normally negative: nominal 10 with -0.5 fails below
  // 9.5. A value equal to a limit passes.
  const bool fail = (l.hiLimitValid && value > l.hiLimit) || (l.loLimitValid && l.loLimit > value) ||
                    (l.nominalValid && l.hiAllowanceValid && value > l.nominal + l.hiAllowance) ||
                    (l.nominalValid && l.loAllowanceValid && value < l.nominal + l.loAllowance);
  num_judgement j{fail ? "F" : "P", NumColor::kBlack, NumColor::kBlack, NumColor::kBlack};
  if (hi != DBL_MAX) j.hi = value > hi ? NumColor::kRed : NumColor::kGreen;
  j.item = j.hi;
  if (lo != -DBL_MAX) {
    if (lo > value) {
      j.lo = NumColor::kRed;
      j.item = NumColor::kRed;
    } else {
      j.lo = NumColor::kGreen;
      // A red from the upper bound stays, so either violated bound turns the item red.
      if (j.item != NumColor::kRed) j.item = NumColor::kGreen;
    }
  }
  return j;
}
