#include "analysis/texture/fits/synthetic_surface.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/system/timer.h"

namespace {

double fracAbs(double t) {
  const double a = std::fabs(t);
  return a - std::floor(a);
}

void seedFrom(int32_t seed) { u_srand(seed != 0 ? seed : int32_t(u_time_sec())); }

// One axis: the sum of the terms at each of n pixels.
void axisSum(gen_wave_fn wave, double scale, const double* period, const double* phase, const double* amp, int nt,
             int n, std::vector<double>& out) {
  out.assign(size_t(n), 0.0);
  for (int t = 0; t < nt; ++t) {
    if (period[t] == 0 || amp[t] == 0) continue;
    const double start = scale * std::fmod(phase[t], period[t]) / period[t];
    const double step = scale / period[t];
    for (int i = 0; i < n; ++i) out[size_t(i)] += amp[t] * wave(start + step * i);
  }
}

}  // namespace

double gen_triangle_wave(double t) {
  const double f = fracAbs(t);
  const double v = f <= 0.25 ? 4 * f : f <= 0.75 ? 2 - 4 * f : 4 * f - 4;
  return t < 0 ? -v : v;
}

double gen_square_wave(double t) {
  const double v = fracAbs(t) < 0.5 ? 1.0 : -1.0;
  return t < 0 ? -v : v;
}

double gen_sine_wave(double t) { return std::sin(t); }

int gen_periodic_surface(datamat* m, gen_wave_fn wave, double scale, const double* x_period, const double* x_phase,
                         const double* x_amp, int nx, const double* y_period, const double* y_phase,
                         const double* y_amp, int ny, int32_t lo, int32_t hi) {
  if (!m || !m->matrix || !wave) return ERR_INVALID_PARAM;
  double total = 0;
  for (int i = 0; i < nx; ++i) {
    if (x_period[i] < 0 || x_phase[i] < 0 || x_amp[i] < 0) return ERR_PARAM_OUT_OF_RANGE;
    total += x_amp[i];
  }
  for (int i = 0; i < ny; ++i) {
    if (y_period[i] < 0 || y_phase[i] < 0 || y_amp[i] < 0) return ERR_PARAM_OUT_OF_RANGE;
    total += y_amp[i];
  }
  const double rounded = std::round(total);
  if (rounded < lo || rounded > hi) return ERR_PARAM_OUT_OF_RANGE;
  const int w = m->window.width, h = m->window.height;
  std::vector<double> xs, ys;
  axisSum(wave, scale, x_period, x_phase, x_amp, nx, w, xs);
  axisSum(wave, scale, y_period, y_phase, y_amp, ny, h, ys);
  for (int r = 0; r < h; ++r) {
    // The y terms run up the window from its bottom row.
    const double yv = ys[size_t(h - 1 - r)];
    int32_t* row = m->matrix + size_t(r) * w;
    for (int c = 0; c < w; ++c) row[c] = int32_t(std::round(xs[size_t(c)] + yv));
  }
  return 0;
}

void gen_noise_uniform(datamat* m, int32_t seed, double a) {
  if (!m || !m->matrix) return;
  seedFrom(seed);
  const double amp = std::fabs(a);
  for (int32_t i = 0; i < m->size; ++i)
    if (dm_valid(m->matrix[i])) m->matrix[i] += int32_t(u_rand() * amp - amp / 2);
}

void gen_noise_gauss(datamat* m, int32_t seed, double a) {
  if (!m || !m->matrix) return;
  seedFrom(seed);
  const double amp = std::fabs(a);
  int32_t lowest = 0, highest = 0;
  bool any = false;
  for (int32_t i = 0; i < m->size; ++i) {
    if (!dm_valid(m->matrix[i])) continue;
    double s = 0;
    for (int k = 0; k < 6; ++k) s += u_rand();
    const auto v = int32_t(s * (amp / 2) / 6);
    m->matrix[i] += v;
    lowest = any ? std::min(lowest, v) : v;
    highest = any ? std::max(highest, v) : v;
    any = true;
  }
  if (!any || highest == 0) return;
  const auto mid = int32_t((double(lowest) + double(highest)) / 2);
  for (int32_t i = 0; i < m->size; ++i)
    if (dm_valid(m->matrix[i])) m->matrix[i] -= mid;
}
