/*
 * Each fit makes one pass over the valid points to collect sums (sums_of), solves the normal
 * equations in closed form (line_of or parabola_of), then evaluates the curve per index. Because
 * the sums are complete before any output is written, the output may be the input array. When the
 * determinant is 0 the fit returns before it writes any array element.
 */
#include "analysis/kernels/least_squares.h"

#include <cmath>

#include "core/errors.h"
#include "core/numeric/numeric_util.h"

namespace {

// A rounded fitted value, or no-data when it reaches the no-data magnitude.
int32_t limited(double v) {
  const double q = v < 0 ? v - 0.5 : v + 0.5;
  // Written as a negated test so that a NaN, which fails both comparisons, also becomes kNoData.
  if (!(q < double(kNoData) && q > -double(kNoData))) return kNoData;
  return int32_t(q);
}

// Running sums of a fit over the valid values of [first, end). Index sums are kept in 64 bits:
// in 32 bits the sum of squared indices overflows beyond about 1800 points.
struct Sums {
  int64_t n = 0, s1 = 0, s2 = 0;
  double s3 = 0, s4 = 0, sv = 0, siv = 0, si2v = 0, svv = 0;
};

// A negative first is raised to 0, but end is taken as given and must lie within the array. s3, s4
// and si2v stay 0 unless parabola is set, so parabola_of needs sums made with it.
Sums sums_of(const int32_t* v, int32_t first, int32_t end, bool parabola) {
  Sums s;
  for (int32_t i = first < 0 ? 0 : first; i < end; ++i) {
    if (v[i] >= kNoDataMin) continue;
    const double z = v[i], di = i;
    s.n += 1;
    s.s1 += i;
    // The cast comes before the product, which would otherwise overflow in 32 bits from i = 46341.
    s.s2 += int64_t(i) * i;
    s.sv += z;
    s.siv += di * z;
    s.svv += z * z;
    if (parabola) {
      s.s3 += di * di * di;
      s.s4 += di * di * di * di;
      s.si2v += di * di * z;
    }
  }
  return s;
}

// For the values 1, 3, 5 at 0, 1, 2: n = 3, s1 = 3, s2 = 5, sv = 9, siv = 13, so d = 6, the slope
// is (39 - 27) / 6 = 2 and the intercept (45 - 39) / 6 = 1. The outputs are not written when d is
// 0.
bool line_of(const Sums& s, double* slope, double* intercept) {
  const double n = double(s.n), s1 = double(s.s1), s2 = double(s.s2);
  const double d = n * s2 - s1 * s1;
  if (d == 0) return false;
  *slope = (n * s.siv - s1 * s.sv) / d;
  *intercept = (s.sv * s2 - s1 * s.siv) / d;
  return true;
}

double det3(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
  return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// v = a i^2 + b i + c by Cramer's rule.
bool parabola_of(const Sums& s, double* a, double* b, double* c) {
  const double n = double(s.n), s1 = double(s.s1), s2 = double(s.s2), s3 = s.s3, s4 = s.s4;
  // Unknowns in the order (a, b, c): rows are the normal equations of i^2, i and 1.
  const double d = det3(s4, s3, s2, s3, s2, s1, s2, s1, n);
  if (d == 0) return false;
  *a = det3(s.si2v, s3, s2, s.siv, s2, s1, s.sv, s1, n) / d;
  *b = det3(s4, s.si2v, s2, s3, s.siv, s1, s2, s.sv, n) / d;
  *c = det3(s4, s3, s.si2v, s3, s2, s.siv, s2, s1, s.sv) / d;
  return true;
}

}  // namespace

// The range only selects the points fitted: residuals start at index 0, so the line is also
// extrapolated to values before first. Entries at invalid values are left untouched.
int u_fit_line(const int32_t* values, int32_t* residuals, int32_t first, int32_t end, int32_t* n,
               double* slope, double* intercept) {
  if (n) *n = 0;
  const Sums s = sums_of(values, first, end, false);
  double b, c;
  if (!line_of(s, &b, &c)) return ERR_NOT_ENOUGH_DATA;
  if (residuals)
    for (int32_t i = 0; i < end; ++i)
      if (values[i] < kNoDataMin) residuals[i] = int32_t(values[i] - u_round_half_away(b * i + c));
  if (n) *n = int32_t(s.n);
  if (slope) *slope = b;
  if (intercept) *intercept = c;
  return 0;
}

int u_fit_line_values(const int32_t* values, int32_t* line, int32_t count, int32_t* n) {
  *n = 0;
  const Sums s = sums_of(values, 0, count, false);
  double b, c;
  if (!line_of(s, &b, &c)) return ERR_NOT_ENOUGH_DATA;
  *n = int32_t(s.n);
  // Invalid points get a fitted value too, so line has no gaps.
  for (int32_t i = 0; i < count; ++i) line[i] = u_round_half_away<int32_t>(b * i + c);
  return 0;
}

int u_fit_line_sigma(const int32_t* values, int32_t* line, int32_t count, double* slope, double* intercept,
                     double* sigma, int32_t* n) {
  *n = 0;
  const Sums s = sums_of(values, 0, count, false);
  double b, c;
  if (!line_of(s, &b, &c)) return ERR_NOT_ENOUGH_DATA;
  *slope = b;
  *intercept = c;
  *n = int32_t(s.n);
  // Mean square minus squared mean; rounding can push this slightly below 0 for nearly constant
  // data, hence the test before the root.
  const double mean = s.sv / double(s.n), var = s.svv / double(s.n) - mean * mean;
  *sigma = var > 0 ? std::sqrt(var) : 0;
  for (int32_t i = 0; i < count; ++i) line[i] = u_round_half_away<int32_t>(b * i + c);
  return 0;
}

int u_remove_parabola(const int32_t* values, int32_t* residuals, int32_t first, int32_t end) {
  const Sums s = sums_of(values, first, end, true);
  double a, b, c;
  if (!parabola_of(s, &a, &b, &c)) return ERR_NOT_ENOUGH_DATA;
  for (int32_t i = 0; i < end; ++i)
    if (values[i] < kNoDataMin)
      residuals[i] = int32_t(values[i] - u_round_half_away(a * double(i) * i + b * i + c));
  return 0;
}

int u_remove_line_rms(const int32_t* values, int32_t* residuals, int32_t first, int32_t last, int32_t length,
                      int32_t* n, double* rms) {
  *n = 0;
  // last is inclusive here, while sums_of wants an exclusive end.
  const Sums s = sums_of(values, first, last + 1, false);
  double b, c;
  if (s.n == 0 || !line_of(s, &b, &c)) return ERR_NOT_ENOUGH_DATA;
  *n = int32_t(s.n);
  // The normal equations give the residual sum of squares without a second pass, before any
  // rounding. For the values 0, 0, 3 the line is 1.5 i - 0.5 and ms = (9 - 1.5 x 6 + 0.5 x 3) / 3
  // = 0.5, matching residuals 0.5, -1, 0.5.
  const double ms = (s.svv - b * s.siv - c * s.sv) / double(s.n);
  *rms = ms > 0 ? std::sqrt(ms) : 0;
  // The difference is rounded once, unlike u_fit_line, which rounds the fitted value first: value
  // 3 with fit 2.5 gives 1 here and 0 there.
  for (int32_t j = 0; j < length; ++j)
    if (values[j] < kNoDataMin) residuals[j] = limited(values[j] - (b * j + c));
  return 0;
}

int u_fit_parabola_array(const int32_t* src, int32_t* fitted, int32_t first, int32_t last, double* a,
                         double* b, double* c) {
  const Sums s = sums_of(src, first, last + 1, true);
  if (!parabola_of(s, a, b, c)) return ERR_NOT_ENOUGH_DATA;
  // Only first .. last is written; fitted keeps its old content elsewhere. a, b and c are read
  // back here, so they may not be null.
  for (int32_t i = first < 0 ? 0 : first; i <= last; ++i)
    if (src[i] < kNoDataMin) fitted[i] = limited(*a * double(i) * i + *b * i + *c);
  return 0;
}
