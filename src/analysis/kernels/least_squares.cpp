#include "analysis/kernels/least_squares.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "core/errors.h"

namespace {

constexpr int64_t kLine = 32768;  // longest line of the grid resampling

int64_t round_half_away(double v) { return int64_t(v < 0 ? v - 0.5 : v + 0.5); }

// A rounded fitted value, or no-data when it reaches the no-data magnitude.
int32_t limited(double v) {
  const double q = v < 0 ? v - 0.5 : v + 0.5;
  if (!(q < double(kNoData) && q > -double(kNoData))) return kNoData;
  return int32_t(q);
}

// Running sums of a fit over the valid values of [first, end). Index sums are kept in 64 bits:
// in 32 bits the sum of squared indices overflows beyond about 1800 points.
struct Sums {
  int64_t n = 0, s1 = 0, s2 = 0;
  double s3 = 0, s4 = 0, sv = 0, siv = 0, si2v = 0, svv = 0;
};

Sums sums_of(const int32_t* v, int32_t first, int32_t end, bool parabola) {
  Sums s;
  for (int32_t i = first < 0 ? 0 : first; i < end; ++i) {
    if (v[i] >= kNoDataMin) continue;
    const double z = v[i], di = i;
    s.n += 1;
    s.s1 += i;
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

// Steps a resampling position i + f / q by (n - 1) / q, keeping 0 <= f < q: a position that falls
// on a source point is that point with no fraction, so equal sizes copy the grid and a point next
// to a hole keeps its value on every side alike.
inline void step_position(int64_t n, int64_t q, int64_t& i, int64_t& f) {
  f += n - 1;
  while (f >= q) {
    f -= q;
    ++i;
  }
}

// One resampled edge line of n source points to m points: ends copied, the interior truncated.
void resample_edge(const int32_t* src, int32_t n, int32_t* dst, int32_t m) {
  if (m <= 0) return;
  if (n < 2 || m < 2) {
    for (int32_t k = 0; k < m; ++k) dst[k] = src[0];
    if (m >= 2) dst[m - 1] = src[n - 1];
    return;
  }
  dst[0] = src[0];
  dst[m - 1] = src[n - 1];
  int64_t i = 0, f = 0;
  for (int32_t k = 1; k < m - 1; ++k) {
    step_position(n, m - 1, i, f);
    const int32_t a = src[i];
    if (f == 0) {
      dst[k] = a;
      continue;
    }
    const int32_t b = src[i + 1];
    dst[k] = (a >= kNoDataMin || b >= kNoDataMin) ? kNoData : int32_t(a + (int64_t(b) - a) * f / (m - 1));
  }
}

// p / q rounded half away from zero, q > 0.
int64_t div_round(int64_t p, int64_t q) { return p >= 0 ? (p + q / 2) / q : (p - q / 2) / q; }

struct UnitRow {
  int32_t code;
  const char* name;
  const char* abbrev;
};

constexpr UnitRow kLengthUnits[] = {
    {11, "Angstroms", "A"},    {13, "Feet", "ft"},         {12, "Centimeters", "cm"},
    {14, "Inches", "in"},      {15, "Meters", "m"},        {16, "Microinches", "uin"},
    {17, "Micrometers", "um"}, {18, "Microns", "um"},      {19, "Millimeters", "mm"},
    {20, "Mils", "mils"},      {21, "Nanoinches", "nin"},  {22, "Nanometers", "nm"},
};
constexpr UnitRow kAngleUnits[] = {
    {31, "Arcminutes", "min"},  {32, "Arcseconds", "sec"}, {33, "Degrees", "deg"},
    {34, "Microradians", "ur"}, {35, "Milliradians", "mr"}, {36, "Radians", "rad"},
};

template <size_t N>
const char* abbrev_of(const UnitRow (&table)[N], int32_t code) {
  for (const UnitRow& r : table)
    if (r.code == code) return r.abbrev;
  return "unknown";
}

template <size_t N>
int32_t code_of(const UnitRow (&table)[N], const char* text) {
  if (!text) return 0;
  const size_t len = std::strlen(text);
  for (const UnitRow& r : table)
    if (strncasecmp(text, r.name, len) == 0 || strncasecmp(text, r.abbrev, len) == 0) return r.code;
  return 0;
}

}  // namespace

int u_fit_line(const int32_t* values, int32_t* residuals, int32_t first, int32_t end, int32_t* n,
               double* slope, double* intercept) {
  if (n) *n = 0;
  const Sums s = sums_of(values, first, end, false);
  double b, c;
  if (!line_of(s, &b, &c)) return ERR_NOT_ENOUGH_DATA;
  if (residuals)
    for (int32_t i = 0; i < end; ++i)
      if (values[i] < kNoDataMin) residuals[i] = int32_t(values[i] - round_half_away(b * i + c));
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
  for (int32_t i = 0; i < count; ++i) line[i] = int32_t(round_half_away(b * i + c));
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
  const double mean = s.sv / double(s.n), var = s.svv / double(s.n) - mean * mean;
  *sigma = var > 0 ? std::sqrt(var) : 0;
  for (int32_t i = 0; i < count; ++i) line[i] = int32_t(round_half_away(b * i + c));
  return 0;
}

int u_remove_parabola(const int32_t* values, int32_t* residuals, int32_t first, int32_t end) {
  const Sums s = sums_of(values, first, end, true);
  double a, b, c;
  if (!parabola_of(s, &a, &b, &c)) return ERR_NOT_ENOUGH_DATA;
  for (int32_t i = 0; i < end; ++i)
    if (values[i] < kNoDataMin)
      residuals[i] = int32_t(values[i] - round_half_away(a * double(i) * i + b * i + c));
  return 0;
}

int u_remove_line_rms(const int32_t* values, int32_t* residuals, int32_t first, int32_t last, int32_t length,
                      int32_t* n, double* rms) {
  *n = 0;
  const Sums s = sums_of(values, first, last + 1, false);
  double b, c;
  if (s.n == 0 || !line_of(s, &b, &c)) return ERR_NOT_ENOUGH_DATA;
  *n = int32_t(s.n);
  const double ms = (s.svv - b * s.siv - c * s.sv) / double(s.n);
  *rms = ms > 0 ? std::sqrt(ms) : 0;
  for (int32_t j = 0; j < length; ++j)
    if (values[j] < kNoDataMin) residuals[j] = limited(values[j] - (b * j + c));
  return 0;
}

int u_fit_parabola_array(const int32_t* src, int32_t* fitted, int32_t first, int32_t last, double* a,
                         double* b, double* c) {
  const Sums s = sums_of(src, first, last + 1, true);
  if (!parabola_of(s, a, b, c)) return ERR_NOT_ENOUGH_DATA;
  for (int32_t i = first < 0 ? 0 : first; i <= last; ++i)
    if (src[i] < kNoDataMin) fitted[i] = limited(*a * double(i) * i + *b * i + *c);
  return 0;
}

void u_resample_linear(const int32_t* src, int32_t* dst, int32_t s, int32_t m) {
  if (m <= 0) return;
  if (m == 1 || s < 2) {  // a single destination point takes the first source point
    for (int32_t k = 0; k < m; ++k) dst[k] = src[0];
    return;
  }
  const int64_t den = m - 1;
  int64_t i = 0, r = 0;
  for (int32_t k = 0; k < m; ++k) {
    dst[k] = r == 0 ? src[i] : int32_t(src[i] + (int64_t(src[i + 1]) - src[i]) * r / den);
    r += s - 1;
    if (r > den) {
      i += r / den;
      r %= den;
    }
  }
}

int32_t u_resample_2d(int32_t src_rows, int32_t src_cols, int32_t dst_rows, int32_t dst_cols,
                      const int32_t* const* src, int32_t* const* dst) {
  if (src_rows <= 0 || src_cols <= 0 || dst_rows <= 0 || dst_cols <= 0) return 0;
  if (src_rows > kLine || src_cols > kLine || dst_rows > kLine || dst_cols > kLine) return 0;
  static_assert(kLine * 4 * 2 <= 1 << 20, "line buffers stay small");
  int32_t in[kLine], out[kLine];
  int32_t count = 4;
  auto valid_interior = [](const int32_t* line, int32_t m) {
    int32_t k = 0;
    for (int32_t i = 1; i < m - 1; ++i) k += line[i] < kNoDataMin;
    return k;
  };
  resample_edge(src[0], src_cols, dst[0], dst_cols);
  count += valid_interior(dst[0], dst_cols);
  resample_edge(src[src_rows - 1], src_cols, dst[dst_rows - 1], dst_cols);
  count += valid_interior(dst[dst_rows - 1], dst_cols);
  for (int side = 0; side < 2; ++side) {
    const int32_t sc = side ? src_cols - 1 : 0, dc = side ? dst_cols - 1 : 0;
    for (int32_t r = 0; r < src_rows; ++r) in[r] = src[r][sc];
    resample_edge(in, src_rows, out, dst_rows);
    for (int32_t r = 0; r < dst_rows; ++r) dst[r][dc] = out[r];
    count += valid_interior(out, dst_rows);
  }
  if (dst_rows <= 2 || dst_cols <= 2) return count;
  int64_t i = 0, fy = 0;
  const int64_t qy = dst_rows - 1, qx = dst_cols - 1;
  for (int32_t r = 1; r < dst_rows - 1; ++r) {
    step_position(src_rows, qy, i, fy);
    int64_t j = 0, fx = 0;
    for (int32_t c = 1; c < dst_cols - 1; ++c) {
      step_position(src_cols, qx, j, fx);
      // Neighbours of weight 0 (a position on a source row or column) are neither read nor needed.
      const int32_t i1 = int32_t(fy && i + 1 < src_rows ? i + 1 : i), j1 = int32_t(fx && j + 1 < src_cols ? j + 1 : j);
      const int64_t a = src[i][j], b = src[i][j1], d = src[i1][j], e = src[i1][j1];
      if (a >= kNoDataMin || b >= kNoDataMin || d >= kNoDataMin || e >= kNoDataMin) {
        dst[r][c] = kNoData;
        continue;
      }
      const int64_t top = a + div_round((b - a) * fx, qx);
      const int64_t bottom = d + div_round((e - d) * fx, qx);
      dst[r][c] = int32_t(top + div_round((bottom - top) * fy, qy));
      ++count;
    }
  }
  return count;
}

void mt_bilinear_at(const int32_t* const* rows, double x, double y, const windowInfo* w, int32_t* out) {
  *out = kNoData;
  if (!(x >= 0 && y >= 0 && std::ceil(x) < w->width && std::ceil(y) < w->height)) return;
  const int32_t x0 = int32_t(x), x1 = int32_t(std::ceil(x)), y0 = int32_t(y), y1 = int32_t(std::ceil(y));
  const int64_t f00 = rows[y0][x0], f01 = rows[y0][x1], f10 = rows[y1][x0], f11 = rows[y1][x1];
  if (f00 >= kNoDataMin || f01 >= kNoDataMin || f10 >= kNoDataMin || f11 >= kNoDataMin) return;
  const double dx = x - x0 - 0.5, dy = y - y0 - 0.5;
  const double v = (double(f11 + f10 - f01 - f00) * dy + double(f11 + f01 - f10 - f00) * dx) * 0.5 +
                   double(f00 + f01 + f10 + f11) / 4;
  *out = int32_t(round_half_away(v));
}

int log2_pow2(int32_t n) {
  for (int k = 0; k <= 18; ++k)
    if (n == (int32_t(1) << k)) return k;
  return -1;
}

int32_t u_next_pow2(int32_t n) {
  if (n < 0 || n > 524288) return -1;
  int32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

void u_swap_rows(int32_t* const* rows, int32_t i, int32_t j, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    const int32_t t = rows[i][k];
    rows[i][k] = rows[j][k];
    rows[j][k] = t;
  }
}

void u_swap_cols(int32_t* const* rows, int32_t i, int32_t j, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    const int32_t t = rows[k][i];
    rows[k][i] = rows[k][j];
    rows[k][j] = t;
  }
}

void u_fill_ints(int32_t* values, int32_t n, int32_t value) {
  for (int32_t i = 0; i < n; ++i) values[i] = value;
}

void u_copy_ints(const int32_t* src, int32_t* dst, int32_t n) {
  if (n > 0) std::memmove(dst, src, sizeof(int32_t) * size_t(n));
}

int is_scan_type_20_22(int32_t value) { return value >= 20 && value <= 22; }

void u_unit_abbrevs(int32_t length_code, int32_t angle_code, char* length, char* angle) {
  std::strcpy(length, abbrev_of(kLengthUnits, length_code));
  std::strcpy(angle, abbrev_of(kAngleUnits, angle_code));
}

int32_t u_length_unit_code(const char* text) { return code_of(kLengthUnits, text); }
int32_t u_angle_unit_code(const char* text) { return code_of(kAngleUnits, text); }
