/*
 * The map operations change valid values in place through one shared loop, so invalid values pass
 * through untouched. The noise functions seed the generator once per call, then draw in storage
 * order. A spline takes two calls: u_spline_natural fills y2, and u_spline_eval needs that y2 with
 * the same x and y.
 */
#include "analysis/kernels/map_curve_ops.h"

#include <cmath>
#include <ctime>
#include <vector>

#include "analysis/kernels/material_curve.h"
#include "core/errors.h"
#include "core/system/timer.h"

namespace {
template <typename F>
void for_valid(datamat* m, F f) {
  const int32_t n = int32_t(m->window.width) * m->window.height;
  for (int32_t i = 0; i < n; ++i)
    if (dm_valid(m->matrix[i])) f(m->matrix[i]);
}

void seed_generator(int32_t seed) { u_srand(seed ? seed : int32_t(std::time(nullptr))); }
}  // namespace

void mt_sqrt(datamat* m) {
  for_valid(m, [](int32_t& v) { v = v <= 0 ? 0 : int32_t(std::sqrt(double(v)) + 0.5); });
}

void mt_abs(datamat* m) {
  for_valid(m, [](int32_t& v) { v = v < 0 ? -v : v; });
}

void mt_add_uniform_noise(datamat* m, int32_t seed, double amplitude) {
  seed_generator(seed);
  const double A = std::fabs(amplitude);
  // The cast truncates toward zero, so 0 comes up about twice as often as its neighbours, and an
  // amplitude below 2 changes nothing.
  for_valid(m, [A](int32_t& v) { v += int32_t(u_rand() * A - A / 2); });
}

void mt_add_gauss_noise(datamat* m, int32_t seed, double amplitude) {
  seed_generator(seed);
  const double h = std::fabs(amplitude) / 2;
  // d stays below h, so the first draw replaces this start value; largest stays 0 when nothing was
  // drawn or the amplitude is 0, and the shift is skipped.
  double largest = 0, smallest = h;
  for_valid(m, [&](int32_t& v) {
    double sum = 0;
    for (int k = 0; k < 6; ++k) sum += u_rand();
    const double d = sum * h / 6;
    v += int32_t(d);
    if (d > largest) largest = d;
    if (d < smallest) smallest = d;
  });
  if (largest != 0) {
    const int32_t middle = int32_t((largest - smallest) / 2 + smallest);
    for_valid(m, [middle](int32_t& v) { v -= middle; });
  }
}

int afc_area_between_f(const flt_pnt2_ary* curve, int32_t n, double a, double b, double* area) {
  return afc_area_between_t(curve->items, n, a, b, area);
}

int u_spline_natural(const double* x, const double* y, int32_t n, double* y2) {
  if (n < 2) return ERR_NOT_ENOUGH_DATA;
  std::vector<double> u(size_t(n), 0.0);
  y2[0] = 0;
  // Forward elimination of the tridiagonal system: until the back substitution, y2 holds the
  // factors and u the right-hand side.
  for (int32_t i = 1; i < n - 1; ++i) {
    const double s = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    const double p = s * y2[i - 1] + 2;
    y2[i] = (s - 1) / p;
    u[i] = (6 * ((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1])) /
                (x[i + 1] - x[i - 1]) -
            s * u[i - 1]) /
           p;
  }
  y2[n - 1] = 0;
  for (int32_t k = n - 2; k >= 0; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
  return 0;
}

int u_spline_eval(const double* x, const double* y, const double* y2, int32_t n, double xv, double* yv) {
  int32_t lo = 0, hi = n - 1;
  // Bisection ends on neighbouring points; an xv outside the table ends in the first or last
  // interval.
  while (hi - lo > 1) {
    const int32_t k = (hi + lo) / 2;
    if (x[k] > xv)
      hi = k;
    else
      lo = k;
  }
  const double h = x[hi] - x[lo];
  if (h == 0) return 1;
  const double a = (x[hi] - xv) / h, b = (xv - x[lo]) / h;
  *yv = a * y[lo] + b * y[hi] + ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * h * h / 6;
  return 0;
}
