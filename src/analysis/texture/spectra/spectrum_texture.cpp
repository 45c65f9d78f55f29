/*
 * Measures surface texture through the Fourier spectrum of a map. Spectra become integer log or
 * power maps with zero frequency moved to the centre, and polar samplings of such maps give
 * directions, peak widths, wavelength and energy shares. The way back turns a spectrum into an
 * autocorrelation or a directionally filtered map, through row callbacks handed to the half-row
 * transform. Float spectra stay in transform order while the integer maps are centred, and
 * swapped() converts between the two. Passes over large maps run in row bands, so each band must
 * write only rows of its own.
 */
#include "analysis/texture/spectra/spectrum_texture.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

#include "analysis/texture/spectra/fft2d.h"
#include "analysis/texture/maps/polar_sampling.h"
#include "core/map/data_window.h"
#include "analysis/kernels/work_records.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_rotate.h"
#include "core/numeric/fft.h"
#include "core/fit/normal_solve.h"
#include "core/phase_connect/phase_connect.h"
#include "core/record_alloc.h"
#include "core/phase_connect/region_list.h"
#include "core/region/region_ops.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"

namespace {

// The first factor is widened before the multiplication, so the product is formed in size_t.
size_t texture_area(const windowInfo& w) { return size_t(w.width) * w.height; }

// Gives the map the window (allocating when its storage is too small).
int shape(datamat* m, const windowInfo& w) { return dm_resize_data(m, &w, 1); }
int shape(floatmat* m, const windowInfo& w) { return dm_resize_float(m, &w, 1); }

// Directions over a half circle, both ends included: a step of 1 degree gives 360 / 2 + 1 = 181, a
// step of 3 gives 120 / 2 + 1 = 61.
int profile_points(float step) { return int(360.0 / step + 0.5) / 2 + 1; }

// From this many points the passes over a whole spectrum are spread over the shared workers.
constexpr size_t kTextureSpreadPoints = size_t(1) << 18;

// Calls body with half-open row ranges, either in bands on the workers or once for 0 .. rows.
// Since bands may run at the same time, a body may share only read-only data and must keep its
// results per row.
template <typename F>
void over_rows(int32_t rows, size_t points, F& body) {
  if (points >= kTextureSpreadPoints)
    u_parallel_bands(rows, 16, body);
  else
    body(0, rows);
}

// Where mt_swap_quadrants puts index i of n.
inline int swapped(int i, int n) {
  // Swaps the two halves and is its own inverse for even and odd n. With n = 5 the indices 0 1 2 3
  // 4 go to 2 3 0 1 4: the last one of an odd length stays where it is.
  const int h = n / 2;
  return i < h ? i + h : i < 2 * h ? i - h : i;
}

// The passes' loops are written in vectors of four: the compiler's cost model at -O2 vectorises
// no loop whose length is known only at run time. Each lane computes what the scalar expression
// does.
using Floats4 = float __attribute__((vector_size(16)));
using Ints4 = int32_t __attribute__((vector_size(16)));
using Doubles4 = double __attribute__((vector_size(32)));

inline Floats4 load4(const float* p) {
  // Copied through memcpy because rows start at any float, not on a 16-byte boundary.
  Floats4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The largest re^2 + im^2 of n values (0 for none; NaNs are passed over, as by std::max).
float largest_power(const float* re, const float* im, int n) {
  Floats4 t4 = {0, 0, 0, 0};
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    const Floats4 r = load4(re + x), i = load4(im + x);
    const Floats4 p = r * r + i * i;
    // A NaN lane compares false and keeps the old maximum, which is also what std::max(t, value)
    // does in the tail below.
    t4 = t4 < p ? p : t4;
  }
  float t = std::max(std::max(t4[0], t4[1]), std::max(t4[2], t4[3]));
  for (; x < n; ++x) t = std::max(t, re[x] * re[x] + im[x] * im[x]);
  return t;
}

}  // namespace

// Stores int(100 ln(|F|^2 + 1)) minus the smallest such value, which is returned in offset, so the
// map starts at 0 and adding offset restores the logs. The + 1 keeps a zero bin finite: power 0
// gives 0, power 99 gives 460.
int mt_fft_log_power(const floatmat* re, const floatmat* im, datamat* out, int* offset) {
  if (int err = shape(out, re->window)) return err;
  const int rows = re->window.height, cols = re->window.width;
  const size_t n = texture_area(re->window);
  // Each value goes straight to where the quadrant swap puts it; rows in bands, each with its
  // smallest value.
  std::vector<int32_t> row_low(size_t(rows), 0x3FFFFFF);
  auto logs = [&](int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) {
      const float* r = re->matrix + size_t(y) * cols;
      const float* i = im->matrix + size_t(y) * cols;
      // Different y give different target rows, so bands never write the same row although the
      // rows are moved.
      int32_t* o = out->matrix + size_t(swapped(y, rows)) * cols;
      int32_t low = 0x3FFFFFF;
      for (int x = 0; x < cols; ++x) {
        const float p = r[x] * r[x] + i[x] * i[x];
        const int32_t v = int32_t(100.0 * std::log(double(p) + 1.0));
        o[swapped(x, cols)] = v;
        low = std::min(low, v);
      }
      row_low[size_t(y)] = low;
    }
  };
  over_rows(rows, n, logs);
  // The smallest value is known only when every band is done, hence the separate subtracting pass.
  // The test on rows keeps an empty vector's end iterator from being dereferenced.
  const int32_t low = rows ? *std::min_element(row_low.begin(), row_low.end()) : 0x3FFFFFF;
  auto less_low = [&](int32_t first, int32_t end) {
    for (size_t k = size_t(first) * cols; k < size_t(end) * cols; ++k) out->matrix[k] -= low;
  };
  over_rows(rows, n, less_low);
  *offset = low;
  return 0;
}

// Scales the powers so that the largest becomes 100000, and returns in scale the factor that leads
// from a stored value back to 4 |F|^2 / n^2, n being the number of points.
int mt_fft_power_map(const floatmat* re, const floatmat* im, datamat* out, float* scale) {
  if (int err = shape(out, re->window)) return err;
  const int rows = re->window.height, cols = re->window.width;
  const size_t n = texture_area(re->window);
  std::vector<float> row_top(size_t(rows), 0.0f);
  auto tops = [&](int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y)
      row_top[size_t(y)] = largest_power(re->matrix + size_t(y) * cols, im->matrix + size_t(y) * cols, cols);
  };
  over_rows(rows, n, tops);
  float top = 0;
  for (float t : row_top) top = std::max(top, t);
  // An all-zero spectrum stays zero rather than dividing by its peak.
  const double e = top > 0 ? 100000.0 / top : 0.0;
  // Held as double so that its square cannot overflow. For a largest power of 400 on 64 x 64
  // points, e is 250 and scale is 4 / (4096^2 * 250), about 9.5e-10; the stored 100000 then stands
  // for 9.5e-5, which is 4 * 400 / 4096^2.
  const double points = double(n);
  *scale = e > 0 ? float(1.0 / (points * e * points * 0.25)) : 0.0f;
  // Each value goes straight to where the quadrant swap puts it.
  auto scaled = [&](int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) {
      const float* r = re->matrix + size_t(y) * cols;
      const float* i = im->matrix + size_t(y) * cols;
      int32_t* o = out->matrix + size_t(swapped(y, rows)) * cols;
      for (int x = 0; x < cols; ++x) o[swapped(x, cols)] = int32_t(e * (r[x] * r[x] + i[x] * i[x]));
    }
  };
  over_rows(rows, n, scaled);
  return 0;
}

// Fits c0 + c1 x + c2 x^2 by least squares of the relative error, each point weighted by 1 / y^2,
// and writes the curve at the same x. Without a solution the curve is all zeros and the result is
// still 0, so callers cannot tell from the status. At most out->count entries are written, and
// out->count is left as it was.
int fi_quadratic_rel(const flt_pnt2_ary* points, flt_pnt2_ary* out) {
  double s[5] = {}, t[3] = {};
  for (int i = 0; i < points->count; ++i) {
    const double x = points->items[i].x, y = points->items[i].y;
    if (y == 0) continue;  // no weight can be given to a zero
    const double w = 1.0 / (y * y);
    double xp = 1;
    for (int k = 0; k < 5; ++k, xp *= x) s[k] += xp * w;
    // Right-hand side: the weight times y is y / y^2 = 1 / y.
    t[0] += 1.0 / y, t[1] += x / y, t[2] += x * x / y;
  }
  const double norm = std::sqrt(s[2] + s[0] + s[4]);
  double a[9] = {s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]};
  // Dividing both sides by the same norm leaves the solution unchanged and only brings the sums to
  // a moderate size. If norm is 0, because no point had a nonzero y, the quotients are unusable,
  // and the test of norm below skips the solver.
  for (double& v : a) v /= norm;
  for (double& v : t) v /= norm;
  double c[3] = {0, 0, 0};
  if (norm == 0 || fi_solve_normal(3, 3, a, c, t)) {
    std::fputs(" NO UNIQUE SOLUTION \n", stdout);
    c[0] = c[1] = c[2] = 0;
  }
  for (int i = 0; i < points->count && i < out->count; ++i) {
    const double x = points->items[i].x;
    out->items[i] = {float(x), float(c[0] + c[1] * x + c[2] * x * x)};
  }
  return 0;
}

int u_excess_energy(const flt_pnt2_ary* profile, const flt_pnt2_ary* background, double* k1, double* k2,
                    double* ksum) {
  // The last point is left out of both sums: a profile of profile_points() entries includes both
  // ends of the half circle, which are the same direction. For y = 10, 30, 10 over a background of
  // 12, 20 the total is 40, the excess 0 + 10, and k2 = 0.25. Points below the background count 0
  // rather than negative.
  double total = 0, excess = 0;
  for (int i = 0; i + 1 < profile->count; ++i) {
    total += profile->items[i].y;
    excess += std::max(0.0, double(profile->items[i].y) - background->items[i].y);
  }
  *k1 = total / 120000;
  // With a zero total the outputs are still filled (k2 = 1) although an error is returned.
  if (total != 0) {
    *k2 = excess / total;
    *ksum = *k1 + *k2;
    return 0;
  }
  *k2 = 1;
  *ksum = *k1 + 1;
  return ERR_CANT_CALCULATE;
}

int mt_spectral_energy(const datamat* p, float step, float scale, double* k1, double* k2, double* ksum) {
  const int n = profile_points(step);
  CurveOwner largest, sums, background;
  if (int err = mt_polar_max_sum(p, step, &largest.a, &sums.a, n, 0, p->window.width / 2, scale)) return err;
  // The allocation takes its size from count, so count has to be set first. The fit also uses it
  // as its limit.
  background.a.count = n;
  if (int err = dm_alloc_flt_pnt2_ary(&background.a)) return err;
  fi_quadratic_rel(&sums.a, &background.a);
  return u_excess_energy(&sums.a, &background.a, k1, k2, ksum);
}

namespace {

// Scratch for the peak searches: y is a copy in which used points are overwritten with -0.5, while
// d keeps the backward differences of the untouched values. The slopes therefore stay valid after
// points are erased. d is 0 at both ends, so the end points pass the slope tests in either
// direction.
struct PeakWork {
  std::vector<float> y, d;
  PeakWork(const float* v, int n) : y(v, v + n), d(n, 0.0f) {
    for (int i = 1; i < n - 1; ++i) d[i] = v[i] - v[i - 1];
  }
};

}  // namespace

// Takes the highest remaining point again and again, erasing the slopes around each, so peaks come
// out in falling order of height. Peaks after the first must exceed fraction times the first one's
// height. With fewer than most peaks the result is ERR_CANT_CALCULATE, yet found and the entries
// filled so far are valid.
int u_find_peaks(const float* y, const float* x, int n, float* heights, float* positions, int most, int* found,
                 double fraction) {
  *found = 0;
  if (n <= 0) return most > 0 ? ERR_CANT_CALCULATE : 0;
  PeakWork w(y, n);
  double threshold = 0;
  while (*found < most) {
    int e = -1;
    // The strict comparison picks the leftmost of equal maxima, which the plateau search to the
    // right relies on.
    for (int i = 0; i < n; ++i)
      if (w.y[i] > 0 && (e < 0 || w.y[i] > w.y[e])) e = i;
    if (e < 0 || w.y[e] <= threshold) break;
    const float g = w.y[e];
    int h = e + 1;
    while (h < n && !(w.y[h] < 0.999999f * g)) ++h;
    // Middle of the flat top e .. h - 1: for 1 5 5 5 2, e = 1 and h = 4 give c = 2.
    const int c = (e + h - 1) / 2;
    heights[*found] = g;
    positions[*found] = x[c];
    // Stays 0 until the first peak is stored, so that one only has to be positive.
    threshold = fraction * heights[0];
    ++*found;
    // Erases downhill on both sides until the curve rises again or an erased point is met. Without
    // this the shoulder next to a peak would be reported as the next peak.
    for (int j = c - 1; j >= 0 && w.d[j] >= 0 && w.y[j] > 0; --j) w.y[j] = -0.5f;
    for (int j = c + 1; j < n && w.d[j] <= 0 && w.y[j] > 0; ++j) w.y[j] = -0.5f;
    w.y[c] = -0.5f;
  }
  return *found < most ? ERR_CANT_CALCULATE : 0;
}

// Measures each peak between the first samples on either side that no longer exceed fraction times
// its height, or where the curve turns up again. Points passed over are erased, so peaks measured
// later cannot run into them, and the order of the peaks matters. For 0 2 6 10 6 2 0 at unit
// spacing and fraction 0.5 the walk stops at samples 1 and 5, a width of 4.
int u_peak_widths(const float* y, const float* x, int n, const float* heights, const float* positions, int count,
                  double fraction, float* widths) {
  PeakWork w(y, n);
  for (int i = 0; i < count; ++i) {
    int j = 0;
    while (j < n && x[j] != positions[i]) ++j;
    // Positions are matched by exact equality, which holds when they were copied from this same x,
    // as u_find_peaks does. An unmatched one gets width 0.
    if (j == n) {
      widths[i] = 0;
      continue;
    }
    const double h = fraction * heights[i];
    int k = j - 1;
    while (k >= 0 && w.d[k] >= 0 && w.y[k] > h) w.y[k--] = -0.5f;
    // k is -1 when the slope ran off the start, and n below when it ran off the end, so both are
    // clamped to a real sample.
    const int left = std::max(k, 0);
    k = j + 1;
    while (k < n && w.d[k] <= 0 && w.y[k] > h) w.y[k++] = -0.5f;
    const int right = std::min(k, n - 1);
    w.y[j] = -0.5f;
    widths[i] = x[right] - x[left];
  }
  return 0;
}

// Builds the largest and the mean value per direction, searches one of them for peaks (the mean
// when choice is 1) and returns their angles with their widths as ranges. fraction sets only the
// height at which widths are measured; the peak threshold is fixed at 0.001 of the highest. angles
// and ranges need room for most entries.
int mt_texture_angles(const datamat* p, float step, int first, int end, double* angles, int most, int* found,
                      float* largest, int choice, double fraction, angleProfile* largest_profile,
                      angleProfile* mean_profile, double* ranges) {
  const int n = profile_points(step);
  *found = 0;
  largest_profile->spacing = mean_profile->spacing = step;
  float top = 0;
  if (int err = mt_polar_max_mean(p, step, &largest_profile->curve, &mean_profile->curve, n, first, end, &top))
    return err;
  *largest = largest_profile->largest = mean_profile->largest = top;
  const flt_pnt2_ary& chosen = choice == 1 ? mean_profile->curve : largest_profile->curve;
  std::vector<float> y(n), x(n), heights(std::max(most, 1)), positions(std::max(most, 1)), widths(std::max(most, 1));
  for (int i = 0; i < n; ++i) x[i] = chosen.items[i].x, y[i] = chosen.items[i].y;
  // Fewer peaks than asked for is not an error here: found says how many there are.
  (void)u_find_peaks(y.data(), x.data(), n, heights.data(), positions.data(), most, found, 0.001);
  u_peak_widths(y.data(), x.data(), n, heights.data(), positions.data(), *found, fraction, widths.data());
  for (int i = 0; i < *found; ++i) angles[i] = positions[i], ranges[i] = widths[i];
  return 0;
}

// Looks along a ray from the map's centre at the given angle for the radius where radius times
// power is largest. The outputs are written only on success.
int mt_texture_wavelength(const datamat* p, double angle, int first, int end, float* radius, float* power) {
  // Half the diagonal of a square map, so the ray can reach a corner: 256 wide gives 181 samples,
  // about one per pixel, which lets the sample index serve as the radius.
  const double len = p->window.width * 0.70711;
  slice s;
  dm_init_slice(&s);
  s.count = int32_t(len + 0.5);
  if (int err = dm_alloc_slice(&s)) return err;
  const double theta = angle * 2 * std::numbers::pi / 360;
  const double x0 = p->window.x + p->window.width / 2, y0 = p->window.y + p->window.height / 2;
  int in_first = -1, in_last = -1;
  mt_line_samples(p, x0, y0, x0 + len * std::cos(theta), y0 + len * std::sin(theta), &s, &in_first, &in_last);
  // The range searched is a .. b - 1, clipped to the part of the ray inside the map. The sample
  // in_last itself is not read.
  const int a = std::max(in_first, first), b = std::min(end, in_last);
  int err = ERR_CANT_CALCULATE;
  if (in_first >= 0 && b > a) {
    std::vector<float> x(size_t(b - a)), y(size_t(b - a));
    for (int j = a; j < b; ++j) {
      const int32_t v = s.items[j].z;
      x[j - a] = float(j);
      // Weighting by the radius lets an outer peak win over the strong centre: 50 at radius 10
      // gives 500 and beats 200 at radius 2, which gives 400. The weight is divided out again for
      // power.
      y[j - a] = float(j) * (v < kNoDataMin ? float(v) : 0.0f);
    }
    float height = 0, position = 0;
    int found = 0;
    err = u_find_peaks(y.data(), x.data(), b - a, &height, &position, 1, &found, 0);
    if (!err) {
      *radius = position;
      *power = position != 0 ? height / position : height;
    }
  }
  dm_free_slice(&s);
  return err;
}

// Divides the power by the square root of its maximum, so the largest output equals that root: a
// top of 400 leaves 20. An all-zero spectrum fails after out has already been overwritten with
// zeros.
int mt_power_norm(const floatmat* re, const floatmat* im, floatmat* out) {
  if (int err = shape(out, re->window)) return err;
  const size_t n = texture_area(re->window);
  float top = 0;
  for (size_t k = 0; k < n; ++k) {
    out->matrix[k] = re->matrix[k] * re->matrix[k] + im->matrix[k] * im->matrix[k];
    top = std::max(top, out->matrix[k]);
  }
  if (top == 0) return ERR_CANT_CALCULATE;
  const float root = std::sqrt(top);
  for (size_t k = 0; k < n; ++k) out->matrix[k] /= root;
  return 0;
}

int mt_scale_to_first(datamat* m, int level) {
  if (m->matrix[0] == 0) return ERR_CANT_CALCULATE;
  // Taken before the loop, which overwrites the first value as well. With a first value of 2000
  // and level 1000, x is 2 and a 500 becomes 250.
  const float x = float(m->matrix[0]) / float(level);
  const size_t n = texture_area(m->window);
  for (size_t k = 0; k < n; ++k) m->matrix[k] = int32_t(m->matrix[k] / x);
  return 0;
}

// Values equal to level are removed too. Finding nothing to remove is reported as an error, so
// success means that at least one point lost its data.
int mt_invalidate_below(datamat* m, int level) {
  if (level < 1 || level > 999) return ERR_CANT_CALCULATE;
  bool any = false;
  const size_t n = texture_area(m->window);
  for (size_t k = 0; k < n; ++k)
    if (m->matrix[k] <= level) m->matrix[k] = kNoData, any = true;
  return any ? 0 : ERR_CANT_CALCULATE;
}

namespace {

// (re^2 + im^2) / root of n values, as mt_power_norm forms them.
void normalised_power(const float* re, const float* im, float root, int n, float* out) {
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    const Floats4 r = load4(re + x), i = load4(im + x);
    const Floats4 p = (r * r + i * i) / root;
    std::memcpy(out + x, &p, sizeof p);
  }
  for (; x < n; ++x) out[x] = (re[x] * re[x] + im[x] * im[x]) / root;
}

// float(v * scale) truncated as mt_fft2d writes the inverse back (no data outside int32_t), of n
// values.
void truncated(const double* v, double scale, int n, int32_t* out) {
  auto one = [scale](double d) {
    // Rounded to float before the range test, and a NaN fails both comparisons and so becomes no
    // data.
    const double f = float(d * scale);
    return f > -2147483648.0 && f < 2147483648.0 ? int32_t(f) : kNoData;
  };
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    Doubles4 d;
    std::memcpy(&d, v + x, sizeof d);
    // The bounds are floats exactly, so the tests and the truncation may take the floats.
    const Floats4 f = __builtin_convertvector(d * scale, Floats4);
    const Ints4 ok = (f > -2147483648.0f) & (f < 2147483648.0f);
    // Lanes out of range are set to 0 before the conversion, because converting them to int is
    // undefined; the next line replaces them with no data.
    const Ints4 whole = __builtin_convertvector(ok ? f : 0.0f, Ints4);
    const Ints4 r = ok ? whole : kNoData;
    std::memcpy(out + x, &r, sizeof r);
  }
  for (; x < n; ++x) out[x] = one(v[x]);
}

// int32_t(m / x) of n values, as mt_scale_to_first scales them.
void scaled_by(int32_t* m, size_t n, float x) {
  size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    Ints4 v;
    std::memcpy(&v, m + k, sizeof v);
    const Ints4 r = __builtin_convertvector(__builtin_convertvector(v, Floats4) / x, Ints4);
    std::memcpy(m + k, &r, sizeof r);
  }
  for (; k < n; ++k) m[k] = int32_t(m[k] / x);
}

// The power normalised by the root of its largest value, made symmetric through the origin (the
// real part of its inverse is the inverse of that part), into the half rows of the transform;
// each row of the transform then scaled, truncated and put where the quadrant swap puts it.
struct AutocorrRows final : FftHalfRows {
  const float *re, *im;
  int32_t* out;
  int rows, cols;
  float root;
  double scale;
  void half(int32_t y, double* bins) override {
    // One buffer per thread, kept between rows: rows may be prepared on several workers at once,
    // and this avoids an allocation for each.
    thread_local std::vector<float> power;
    power.resize(2 * size_t(cols));
    float* p0 = power.data();
    float* p1 = p0 + cols;  // the mirrored row's
    const size_t r0 = size_t(y) * cols, r1 = size_t((rows - y) % rows) * cols;
    const int h = cols / 2;
    normalised_power(re + r0, im + r0, root, h + 1, p0);
    normalised_power(re + r1, im + r1, root, 1, p1);
    // Only the mirrored bins read below are computed: index 0 and the last h. With cols = 8 these
    // are 0 and 4 .. 7, the partners of x = 0 and x = 4 .. 1.
    normalised_power(re + r1 + (cols - h), im + r1 + (cols - h), root, h, p1 + (cols - h));
    for (int x = 0; x <= h; ++x) {
      bins[2 * x] = 0.5 * (double(p0[x]) + p1[(cols - x) % cols]);
      bins[2 * x + 1] = 0.0;
    }
  }
  void row(int32_t y, const double* values) override {
    int32_t* o = out + size_t(swapped(y, rows)) * cols;
    const int h = cols / 2;
    // The quadrant swap of a whole row as two block moves: the first h values go to the right
    // half, the next h to the left. An odd last column stays in place, as in swapped().
    truncated(values, scale, h, o + h);
    truncated(values + h, scale, h, o);
    if (cols % 2) truncated(values + cols - 1, scale, 1, o + cols - 1);
  }
};

}  // namespace

// The steps of mt_power_norm, mt_fft2d's inverse write-back, mt_scale_to_first and the quadrant
// swap in three passes over the map instead of nine, with no zero imaginary plane: the largest
// power, the transform (whose rows arrive scaled, truncated and swapped), the scaling to the
// first value. All of them spread over the shared workers on large maps.
int mt_autocorr_map(const floatmat* re, const floatmat* im, datamat* out, int level) {
  const int rows = re->window.height, cols = re->window.width;
  const size_t n = texture_area(re->window);
  // Also protects max_element below, which must not be dereferenced for an empty vector.
  if (n == 0) return ERR_CANT_CALCULATE;
  std::vector<float> row_top(size_t(rows), 0.0f);
  auto tops = [&](int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y)
      row_top[size_t(y)] = largest_power(re->matrix + size_t(y) * cols, im->matrix + size_t(y) * cols, cols);
  };
  over_rows(rows, n, tops);
  const float top = *std::max_element(row_top.begin(), row_top.end());
  if (top == 0) return ERR_CANT_CALCULATE;
  if (int err = shape(out, re->window)) return err;
  AutocorrRows io;
  io.re = re->matrix;
  io.im = im->matrix;
  io.out = out->matrix;
  io.rows = rows;
  io.cols = cols;
  io.root = std::sqrt(top);
  io.scale = 1.0 / double(n);
  if (int err = u_fft_half_rows_2d(rows, cols, io)) return err;
  // The zero-shift value, moved by the swap to row rows / 2, column cols / 2 (32, 32 on a 64 x 64
  // map). It must be read before the scaling pass, which brings it to level. If it was truncated
  // to 0 there is nothing to scale by.
  const int32_t first = out->matrix[size_t(swapped(0, rows)) * cols + swapped(0, cols)];
  if (first == 0) return ERR_CANT_CALCULATE;
  const float x = float(first) / float(level);
  auto scaled = [&](int32_t first_row, int32_t end) {
    scaled_by(out->matrix + size_t(first_row) * cols, size_t(end - first_row) * cols, x);
  };
  over_rows(rows, n, scaled);
  return 0;
}

// Cuts the autocorrelation map at fraction of level, keeps only the connected region around the
// centre and measures its extent over all directions. length is the shortest extent and aspect the
// shortest over the longest: 12 and 48 give 0.25. The cut level * fraction, rounded, has to lie in
// 1 .. 999, and acf itself is not changed.
int mt_autocorr_aspect(const datamat* acf, int level, int side, double fraction, double* aspect, double* length) {
  const int t = int(level * fraction + 0.5);
  DataOwner q, r;
  q.m.window = r.m.window = acf->window;
  if (int err = dm_alloc_data(&q.m)) return err;
  if (int err = dm_alloc_data(&r.m)) return err;
  std::copy(acf->matrix, acf->matrix + texture_area(acf->window), q.m.matrix);
  if (mt_invalidate_below(&q.m, t)) {
    std::printf("no data at %f in aurocorrelation \n", double(t) / level);
    return ERR_CANT_CALCULATE;
  }
  regionList list{0, nullptr};
  shortmat ids;
  dm_init_short(&ids);
  ids.window = acf->window;
  int err = dm_alloc_short(&ids);
  if (!err) err = cn_find_regions_min7(&q.m, 1, &list, &ids);
  int32_t id = -1;
  // side / 2 from the window's corner is where the centred map has its main peak. A negative id
  // means that this point belongs to no region.
  if (!err) err = mt_region_id_at(acf->window.x + side / 2, acf->window.y + side / 2, &list, &ids, &id);
  if (!err && id < 0) err = ERR_CANT_CALCULATE;
  if (!err) {
    // Starting from an empty map, only the central region is copied in, so side peaks cannot
    // lengthen the measured extent.
    std::fill(r.m.matrix, r.m.matrix + texture_area(r.m.window), kNoData);
    err = mt_copy_region_data(&q.m, nullptr, &ids, int16_t(id), 1, &r.m);
  }
  if (!err) err = mt_shrink_to_data(&r.m);
  int shortest = 0, longest = 0;
  if (!err) err = mt_polar_extent(&r.m, side, 1.0f, &shortest, &longest);
  if (!err) {
    *length = shortest;
    *aspect = longest > 0 ? double(shortest) / longest : 0.0;
  }
  // Reached by every path once list and ids exist, which is why the steps above chain on err
  // instead of returning.
  region_list_empty(&list);
  dm_free_short(&ids);
  return err;
}

// Averages the map's columns after turning it by each angle, one output slice and one status per
// angle. A bad angle fails alone, while a map without a data window fails every angle that is in
// range.
void mt_radon_projections(slice* const* outs, const datamat* m, const double* angles, int n, bool fast, int* errs) {
  windowInfo w{};
  const int found = mt_find_data_window(m, nullptr, &w);
  double cx = 0, cy = 0;
  wn_center_d(&w, &cx, &cy);
  // Size of the turned window along one axis: the spread of its four corners, rounded, plus 1. A
  // 100 x 50 window at 90 degrees becomes 51 wide and 101 high.
  auto extent = [](double a, double b) {
    const double v[4] = {0, a, b, a + b};
    return int(*std::max_element(v, v + 4) - *std::min_element(v, v + 4) + 0.5) + 1;
  };
  // The column means of each turned map, summed without making it; the turns far enough from none
  // together in one pass.
  struct Projection {
    std::vector<int64_t> sums;
    std::vector<int32_t> counts;
  };
  // Sized once for all angles: turns keeps raw pointers into these vectors, so neither work nor a
  // sums or counts vector may be resized before the rotation pass has run.
  std::vector<Projection> work(size_t(std::max(n, 0)));
  std::vector<mtTurnedColumns> turns;
  std::vector<int> turned_index;
  for (int i = 0; i < n; ++i) {
    const double angle = angles[i];
    errs[i] = angle < -90 || angle > 90 ? ERR_ANGLE_IS_OUT_OF_RANGE : found;
    if (errs[i]) continue;
    const double th = angle / 57.2957795131;
    const int width = extent(w.width * std::cos(th), w.height * std::sin(th));
    const int height = extent(w.width * std::sin(th), -w.height * std::cos(th));
    // Shifted by half the growth on each side, so the turned window keeps the data window's
    // centre.
    const windowInfo turned{int16_t(w.x - (width - w.width) / 2), int16_t(w.y - (height - w.height) / 2),
                           int16_t(width), int16_t(height)};
    Projection& p = work[size_t(i)];
    p.sums.assign(size_t(width), 0);
    p.counts.assign(size_t(width), 0);
    if (std::fabs(angle) > 0.1) {
      turns.push_back({turned, angle, p.sums.data(), p.counts.data()});
      turned_index.push_back(i);
      continue;
    }
    // Near no turn the map's own columns, as they overlap the turned window.
    windowInfo both{};
    // Without an overlap the counts stay 0 and the whole projection becomes no data.
    if (wn_intersect(&m->window, &turned, &both) == 0)
      for (int y = both.y; y < both.y + both.height; ++y) {
        const int32_t* v = m->matrix + size_t(y - m->window.y) * m->window.width + (both.x - m->window.x);
        for (int k = 0; k < both.width; ++k) {
          const size_t j = size_t(both.x - turned.x + k);
          if (v[k] < kNoDataMin) p.sums[j] += v[k], ++p.counts[j];
        }
      }
  }
  if (int err = mt_rotated_column_sums(m, cx, cy, fast, turns.data(), int(turns.size())))
    for (int i : turned_index) errs[i] = err;
  for (int i = 0; i < n; ++i) {
    if (errs[i]) continue;
    const Projection& p = work[size_t(i)];
    const int width = int(p.sums.size());
    if ((errs[i] = dm_resize_slice(outs[i], width, 1))) continue;
    for (int j = 0; j < width; ++j) {
      const int32_t count = p.counts[size_t(j)];
      // The mean is truncated toward zero (a sum of 7 over 2 points gives 3), and a column without
      // valid points is marked as no data.
      outs[i]->items[j] = {j, 0, count ? int32_t(double(p.sums[size_t(j)]) / count) : kNoData};
    }
  }
}

int mt_radon_projection(slice* out, const datamat* m, double angle, bool fast) {
  int err = 0;
  mt_radon_projections(&out, m, &angle, 1, fast, &err);
  return err;
}

// Sets f to value where mask holds exactly kNoData, within the overlap of the two windows. Points
// outside the overlap keep their values, and windows that do not intersect return the status of
// wn_intersect.
int mt_float_mask_fill(floatmat* f, const datamat* mask, float value) {
  windowInfo both{};
  if (int err = wn_intersect(&f->window, &mask->window, &both)) return err;
  for (int r = 0; r < both.height; ++r)
    for (int c = 0; c < both.width; ++c) {
      // Map coordinates, from which each matrix subtracts its own window origin, as the two may
      // differ in position and size.
      const int x = both.x + c, y = both.y + r;
      if (mask->matrix[size_t(y - mask->window.y) * mask->window.width + (x - mask->window.x)] == kNoData)
        f->matrix[size_t(y - f->window.y) * f->window.width + (x - f->window.x)] = value;
    }
  return 0;
}

namespace {

// The spectrum kept where keep (in the Cartesian order of the polar sampling, swapped into the
// transform's) holds 1, made symmetric through the origin (the real part of its inverse is the
// inverse of that part), in FFTW's sign; each row of the transform then scaled to the inverse and
// truncated as mt_fft2d writes it back.
struct BandRows final : FftHalfRows {
  const float *re, *im;
  const uint8_t* keep;
  int32_t* out;
  int rows, cols;
  double scale;
  void half(int32_t y, double* bins) override {
    const int my = (rows - y) % rows;
    const size_t r0 = size_t(y) * cols, r1 = size_t(my) * cols;
    // The mask is centred while re and im are in transform order, so only the mask is looked up
    // through swapped().
    const uint8_t* k0 = keep + size_t(swapped(y, rows)) * cols;
    const uint8_t* k1 = keep + size_t(swapped(my, rows)) * cols;
    for (int x = 0; x <= cols / 2; ++x) {
      const int mx = (cols - x) % cols;
      // A bin and its mirror are tested separately. If only one is kept, the average halves it: a
      // real part of 4 with its partner masked gives 2.
      const bool a = k0[swapped(x, cols)], b = k1[swapped(mx, cols)];
      const float ra = a ? re[r0 + x] : 0.0f, ia = a ? im[r0 + x] : 0.0f;
      const float rb = b ? re[r1 + mx] : 0.0f, ib = b ? im[r1 + mx] : 0.0f;
      bins[2 * x] = 0.5 * (double(ra) + rb);
      bins[2 * x + 1] = 0.5 * (-double(ia) + ib);
    }
  }
  void row(int32_t y, const double* values) override { truncated(values, scale, cols, out + size_t(y) * cols); }
};

}  // namespace

// Keeps only the spectrum within width / 2 of a direction and of its opposite, then transforms
// back into out. The window must be square, since its width is used for both rows and columns.
int mt_directional_filter(datamat* out, const floatmat* re, const floatmat* im, double angle, double width,
                          double radius, double half_width, float step) {
  if (angle < 0 || angle > 180) return ERR_ANGLE_IS_OUT_OF_RANGE;
  const int side = re->window.width;
  if (side > kMaxFft2dSize) return ERR_MATRIX_TOO_LARGE_FOR_FFT;
  // The band in a polar image of k directions and side / 2 radii: the directions within width / 2
  // of the angle and of its opposite, over the radii asked for; the spectrum is kept where the
  // image sampled back onto the transform's points has data.
  const int k = int(360.0 / step + 0.5);
  // A negative half_width selects all radii 0 .. side / 2 - 1. Otherwise radius 20 with half_width
  // 5 selects 15 .. 25, clipped to that range.
  int r0 = 0, r1 = side / 2 - 1;
  if (half_width >= 0) {
    r0 = std::max(r0, int(radius - half_width + 0.5));
    r1 = std::min(r1, int(radius + half_width + 0.5));
  }
  const int lower = int((angle - width / 2) / step + 0.5), upper = int((angle + width / 2) / step + 0.5);
  std::vector<uint8_t> columns(size_t(std::max(k, 1)), 0);
  // Marks the band and its opposite half a turn away: angle 45, width 20 and step 1 give columns
  // 35 .. 55 and 215 .. 235. The double modulo wraps at both ends, so 365 becomes 5 and -4 becomes
  // 356.
  for (int base : {0, k / 2})
    for (int c = lower + base; c <= upper + base; ++c) columns[size_t(((c % k) + k) % k)] = 1;
  WorkArray<uint8_t> keep(texture_area(re->window));
  if (!keep.p) return ERR_NO_MEM;
  mt_polar_band_mask(columns.data(), k, side / 2, r0, r1, &re->window, re->window.x + side / 2,
                     re->window.y + side / 2, keep.p);
  if (int err = shape(out, re->window)) return err;
  BandRows io;
  io.re = re->matrix;
  io.im = im->matrix;
  io.keep = keep.p;
  io.out = out->matrix;
  io.rows = io.cols = side;
  io.scale = 1.0 / double(texture_area(re->window));
  return u_fft_half_rows_2d(side, side, io);
}

// Sort callback for an array of pointers to records that begin with an int32_t count, largest
// first. INT_MAX counts as 0, so 5, INT_MAX, 9 is ordered 9, 5, INT_MAX. Comparing instead of
// subtracting avoids overflow.
int u_cmp_count_desc(const void* a, const void* b) {
  auto count = [](const void* p) {
    const int32_t v = **static_cast<const int32_t* const*>(p);
    return v == INT_MAX ? 0 : v;
  };
  const int32_t x = count(a), y = count(b);
  return x > y ? -1 : x < y ? 1 : 0;
}
