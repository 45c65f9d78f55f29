/*
 * Builds a map from two one-dimensional profiles: the waves of an axis become running phases,
 * sampled once per column or row, and a point gets the rounded sum of its column and row values.
 * The shape is thus called for columns plus rows, not for every point. The parameter checks come
 * before the first write, so a refused call leaves the map alone.
 */
#include "analysis/kernels/wave_surfaces.h"

#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/numeric/numeric_util.h"

namespace {

struct Wave {
  double arg, step, amp;
};

// Prepares the waves of one axis and adds their amplitudes to the total; false on a bad parameter.
bool prepare(const double* p, const double* o, const double* a, int n, double cycle, std::vector<Wave>* out,
             double* total) {
  if (n < 0 || n > kMaxWavesPerAxis) return false;
  for (int k = 0; k < n; ++k) {
    // The negated comparisons also refuse NaN, which p[k] < 0 would let through.
    if (!(p[k] >= 0) || !(o[k] >= 0) || !(a[k] >= 0)) return false;
    if (p[k] == 0 || a[k] == 0) continue;
    // With cycle 1, period 10 and offset 25, the wave starts at 0.5 and advances 0.1 per pixel.
    out->push_back({cycle * std::fmod(o[k], p[k]) / p[k], cycle / p[k], a[k]});
    *total += a[k];
  }
  return true;
}

// Advances every phase by one pixel, so call it exactly once per position, in order.
double next_value(std::vector<Wave>& waves, wave_shape_fn shape) {
  double v = 0;
  for (Wave& w : waves) {
    v += w.amp * shape(w.arg);
    w.arg += w.step;
  }
  return v;
}

}  // namespace

double u_wave_square(double t) {
  double a = std::fabs(t) - std::floor(std::fabs(t));
  double v = a < 0.5 ? 1.0 : -1.0;
  return t < 0 ? -v : v;
}

double u_wave_triangle(double t) {
  double a = std::fabs(t) - std::floor(std::fabs(t));
  double v = a <= 0.25 ? 4 * a : a <= 0.75 ? 2 - 4 * a : 4 * a - 4;
  return t < 0 ? -v : v;
}

double u_wave_sine_abs(double t) { return 2 * std::fabs(std::sin(t)) - 1; }

double u_wave_sine_half(double t) {
  double s = std::sin(t);
  return s > 0 ? 2 * s - 1 : -1;
}

int mt_generate_waves(datamat* m, wave_shape_fn shape, double cycle, const double* xp, const double* xo,
                      const double* xa, int nx, const double* yp, const double* yo, const double* ya, int ny,
                      int32_t lowest, int32_t highest) {
  if (!m || !m->matrix || !shape) return ERR_INVALID_PARAM;
  std::vector<Wave> xw, yw;
  double total = 0;
  if (!prepare(xp, xo, xa, nx, cycle, &xw, &total) || !prepare(yp, yo, ya, ny, cycle, &yw, &total))
    return ERR_PARAM_OUT_OF_RANGE;
  // Bounds the sum for shapes within -1..1: amplitudes 3 and 2.5 total 5.5, which needs highest to
  // be at least 6.
  if (u_round_half_away(-total) < lowest || u_round_half_away(total) > highest) return ERR_PARAM_OUT_OF_RANGE;
  const int32_t w = m->window.width, h = m->window.height;
  std::vector<double> x(size_t(w > 0 ? w : 0)), y(size_t(h > 0 ? h : 0));
  for (int32_t c = 0; c < w; ++c) x[size_t(c)] = next_value(xw, shape);
  for (int32_t r = h - 1; r >= 0; --r) y[size_t(r)] = next_value(yw, shape);
  for (int32_t r = 0; r < h; ++r) {
    int32_t* row = m->matrix + int64_t(r) * w;
    for (int32_t c = 0; c < w; ++c) row[c] = u_round_half_away<int32_t>(x[size_t(c)] + y[size_t(r)]);
  }
  return 0;
}
